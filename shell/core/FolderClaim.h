#pragma once
#include <filesystem>
#include <memory>

namespace qx {

namespace os {
class FileLock;
}

// A run takes the new database's folder for itself by a lock on a file beside its working copy
// ("QX.converting.lock"), so that a second run there is refused before it touches anything. The
// system lets the lock go when the process ends, however it ends.
class FolderClaim {
public:
    // Throws Error naming the folder when another run holds it, or when the lock cannot be taken.
    explicit FolderClaim(const std::filesystem::path& target);
    ~FolderClaim();
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

private:
    std::unique_ptr<os::FileLock> lock_;
};

}  // namespace qx
