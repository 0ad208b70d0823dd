#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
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
    // What the swap asks of the databases, each the reason (Windows-1251, a sentence) the converted
    // database must not keep the target's name, or empty when all is well.
    struct SwapChecks {
        std::function<std::string()> beforeRename;  // nobody holds the target, right before it is replaced
        std::function<std::string()> afterRename;   // the target's name now gives the converted database
    };
    // The completed copy, closed by every attachment, goes to disk and takes the target's name in one
    // rename; the fresh target stays beside it as KeptFresh(). When that cannot be done (the target held
    // open by another program, no permission) or a check fails, the target is (again) fresh, the
    // converted database is kept as Converted() (or, failing that too, as Copy()), and the Error says
    // why, which file holds it and how to finish by hand.
    void PutInPlace(const SwapChecks& checks = {});
    // The file that holds the converted database after PutInPlace failed; empty otherwise.
    const std::filesystem::path& KeptConverted() const { return keptConverted_; }
    // Removes the copy unless it is kept as the converted database; never throws.
    void Discard() noexcept;

private:
    // Instead of the rename, when the target must keep its name: the converted database is kept as
    // Converted() and Error says why (`why`, Windows-1251, a sentence), which file holds it and how to
    // finish by hand.
    [[noreturn]] void KeepConverted(const std::string& why);
    [[noreturn]] void KeepConverted(const std::string& whyUtf8, const std::filesystem::path& file,
                                    const std::error_code& ec);
    // Keeps the converted database under its own name; the operator's text of why and where.
    std::string Keep(const std::string& why);
    // Where the converted database is kept and what to do, after `why`.
    std::string KeptText() const;
    // The rename happened but must not stand: the fresh database takes the target's name again.
    [[noreturn]] void UndoSwap(const std::string& why);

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
