#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace qx {

// The run writes into a copy of the fresh target made beside it, and the copy takes the target's
// name only once the run has succeeded. So a failed, interrupted or killed run leaves the fresh
// target as it was, and the next run needs no new one.
class WorkingCopy {
public:
    explicit WorkingCopy(std::filesystem::path target);

    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& Copy() const { return copy_; }        // "QX.converting.GDB"
    const std::filesystem::path& KeptFresh() const { return fresh_; }  // "QX.fresh.GDB"
    const std::filesystem::path& Converted() const { return converted_; }  // "QX.converted.GDB"

    // Throws Error naming the folder when it has no room for the copy and `expectedGrowth` more bytes.
    void CheckRoom(std::uintmax_t expectedGrowth) const;
    // Replaces any copy left by an earlier run that was killed; the target must have no attachment.
    void Make();
    // The completed copy, closed by every attachment, goes to disk and takes the target's name in one
    // rename; the fresh target stays beside it as KeptFresh(). When that cannot be done (the target held
    // open by another program, no permission), the target stays fresh, the converted database is kept
    // as Converted() (or, failing that too, as Copy()), and the Error says which file holds it and how
    // to finish by hand.
    void PutInPlace();
    // Instead of PutInPlace, when the target must keep its name (another program has it open): the
    // converted database is kept as Converted() and Error says why (`why`, Windows-1251, a sentence),
    // which file holds it and how to finish by hand.
    [[noreturn]] void KeepConverted(const std::string& why);
    // The file that holds the converted database after PutInPlace failed; empty otherwise.
    const std::filesystem::path& KeptConverted() const { return keptConverted_; }
    // Removes the copy unless it is kept as the converted database; never throws.
    void Discard() noexcept;

private:
    [[noreturn]] void KeepConverted(const std::string& whyUtf8, const std::filesystem::path& file,
                                    const std::error_code& ec);
    // Keeps the converted database under its own name; the operator's text of why and where.
    std::string Keep(const std::string& why);

    std::filesystem::path target_, copy_, fresh_, converted_;
    std::filesystem::path keptConverted_;
};

// The sentence a message about a failure in the working copy ends with: `target`, the new database's
// own file, is as it was.
std::string UntouchedTargetNote(const std::filesystem::path& target);

// The room check as a plain rule, for the tests: throws Error naming `folder` when `available` is less
// than `needed`.
void CheckFolderRoom(const std::filesystem::path& folder, std::uintmax_t needed, std::uintmax_t available);

}  // namespace qx
