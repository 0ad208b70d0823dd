/*
 * Finds which database file a failure came from and chooses the message for it. FileOf compares
 * connection strings, CauseOf sorts the failure, and together they lead to EnvironmentFailure,
 * PrivilegeFailure or StepFailure. AtCheck tries OpenFailure first and falls back to Told.
 * SetWorkingCopy has to be called before the copy's failures are told, or they are tied to no
 * file.
 */
#include "shell/core/RunFiles.h"

#include "db/FailureCause.h"
#include "shell/core/EnvironmentFailure.h"
#include "shell/core/PrivilegeFailure.h"
#include "shell/core/RunDatabases.h"
#include "shell/core/StepFailure.h"
#include "shell/core/WorkingCopy.h"

namespace qx {

RunFiles::RunFiles(RunSettings settings, std::filesystem::path source, std::filesystem::path target)
    : settings_(std::move(settings)), source_(std::move(source)), target_(std::move(target)) {}

// The target's parameters stand in for the source's as well, so the match holds as long as the
// connection string does not depend on character set or dialect. The test for an empty path keeps
// an unset working copy from matching.
bool RunFiles::OpenedBy(const Error& failure, const std::filesystem::path& file) const {
    // The connection string the error carries is the one the run opened the database by.
    return !file.empty() && failure.Database() == TargetConnection(settings_, file).ConnectionString();
}

RunFiles::Which RunFiles::FileOf(const Error& failure) const {
    if (failure.Database().empty()) return Which::None;
    if (OpenedBy(failure, source_)) return Which::Source;
    if (OpenedBy(failure, workingCopy_)) return Which::WorkingCopy;
    if (OpenedBy(failure, target_)) return Which::Target;
    return Which::None;
}

Error RunFiles::AtCheck(const Error& failure, const std::string& step, const std::filesystem::path& report) const {
    const Which which = FileOf(failure);
    if (which != Which::None) {
        // The working copy is the new database to the operator: a copy of it made a moment ago.
        const OpenedDatabase opened =
            which == Which::Source ? Opened(settings_, source_, 1) : Opened(settings_, target_, 2);
        const Error told = OpenFailure(failure, opened);
        // OpenFailure signals that no case fitted by returning the same text, so the texts are
        // compared, as strings and not as pointers.
        if (told.what() != std::string(failure.what())) return told;
    }
    return Told(failure, step, report);
}

Error RunFiles::Told(const Error& failure, const std::string& step, const std::filesystem::path& report) const {
    const FailureCause cause = CauseOf(failure);
    if (cause == FailureCause::RowValues || failure.EngineCodes().empty()) return failure;
    const Which which = FileOf(failure);
    const OpenedDatabase source = Opened(settings_, source_, 1), target = Opened(settings_, target_, 2);
    const OpenedDatabase* opened = which == Which::Source ? &source : which == Which::None ? nullptr : &target;
    if (cause == FailureCause::Environment) {
        // Here the message is given the working copy's own path, with the target beside it, unlike
        // the other messages, which name the target in its place.
        if (which == Which::WorkingCopy)
            return EnvironmentFailure(failure, Opened(settings_, workingCopy_, 2), target_);
        return opened ? EnvironmentFailure(failure, *opened) : failure;
    }
    Error told = failure;
    // A missing right without a known file stays as it is, while StepFailure is also called with a
    // null file.
    if (cause == FailureCause::Privilege && opened)
        told = PrivilegeFailure(failure, *opened);
    else if (cause == FailureCause::Other)
        told = StepFailure(failure, step, opened, report);
    if (which != Which::WorkingCopy || told.what() == std::string(failure.what())) return told;
    // Our sentences come first, the engine's lines after them.
    const std::string text = told.what();
    // The first line feed ends our sentences, so "A\nE" becomes "A\rnote\nE". A message maker used
    // above must put one in: without it the second substr would throw std::out_of_range.
    const size_t engine = text.find('\n');
    return told.Retold(text.substr(0, engine) + "\r" + UntouchedTargetNote(target_) + text.substr(engine));
}

}  // namespace qx
