#pragma once
#include <filesystem>

namespace qx::bench {

// The folder the benchmark's databases go into: the one chosen, kept afterwards, or a temporary one
// that goes with everything in it, whatever way the benchmark ends.
class WorkFolder {
public:
    explicit WorkFolder(const std::filesystem::path& chosen);  // empty: a temporary one
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    bool temporary_;
    std::filesystem::path path_;
};

}  // namespace qx::bench
