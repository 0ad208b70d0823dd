#pragma once
#include <filesystem>
#include <map>
#include <utility>

namespace qx::bench {

// Copies of the sample's databases as first made, so that every timed run starts from identical files.
class PristineCopies {
public:
    explicit PristineCopies(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Keeps a copy of the file as it is now, found again by the file's path.
    void Keep(const std::filesystem::path& file);
    // Puts a copy of the kept file at `destination`, replacing whatever is there.
    void CopyTo(const std::filesystem::path& file, const std::filesystem::path& destination) const;
    // The file as it was when kept.
    void Restore(const std::filesystem::path& file) const { CopyTo(file, file); }

private:
    std::filesystem::path folder_;
    std::map<std::filesystem::path, std::filesystem::path> copies_;  // by the original's path
};

}  // namespace qx::bench
