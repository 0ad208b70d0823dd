/*
 * Wraps a copy's select in an outer one that splits a text blob column in two: the blob itself
 * when it is long, a varchar when it is short. SetCopySelect sets the plain select first, because
 * its column names and types shape the wrapper, then prepares the wrapped text and goes back to
 * the plain one if the server refuses it.
 */
#include "transfer/ShortTextInRows.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "db/AsciiCase.h"
#include "db/Error.h"
#include "db/FailureCause.h"
#include "db/Statement.h"
#include "run/RunContext.h"

namespace qx {

namespace {

struct Wrapped {
    std::string text;
    TextOptions options;
};

// Nothing when the select has no text blob, or a column's name cannot be used outside it.
std::optional<Wrapped> WithShortTextInRows(const std::string& select, Statement& plain, int bytes) {
    const std::vector<std::string> names = plain.ColumnNames();
    std::vector<int> blobs;
    for (size_t i = 0; i < names.size(); ++i) {
        // Names go into the wrapper unquoted, as a dialect 1 database takes them.
        if (!IsPlainUpperName(names[i]) || std::find(names.begin(), names.begin() + i, names[i]) != names.begin() + i)
            return std::nullopt;
        if (plain.IsTextBlobColumn(static_cast<int>(i))) blobs.push_back(static_cast<int>(i));
    }
    if (blobs.empty()) return std::nullopt;
    std::string own, added;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        const bool blob = std::find(blobs.begin(), blobs.end(), static_cast<int>(i)) != blobs.end();
        // With bytes = 100 and columns A, B, C, where B is a text blob, the list becomes q.A, B if
        // over 100 bytes, q.C, and last QX$T1, B cast if 100 or less. A null B satisfies neither
        // comparison, so both come out null.
        own += fmt::format("{}{}", i == 0 ? "" : ", ",
                           blob ? fmt::format("case when octet_length(q.{0}) > {1} then q.{0} end as {0}", n, bytes)
                                : "q." + n);
        if (blob)
            added += fmt::format(", case when octet_length(q.{0}) <= {1} then cast(q.{0} as varchar({1})) end as QX$T{2}",
                                 n, bytes, i);
    }
    return Wrapped{"select " + own + added + "\rfrom (\r" + select + "\r) q",
                   {.ownColumns = static_cast<int>(names.size()), .carriedBlobOf = blobs}};
}

}  // namespace

void SetCopySelect(RunContext& run, Statement& source, const std::string& select, int bytes) {
    // Must come first: the wrapper is built from this select's columns, and the returns below
    // leave it in place.
    source.SetText(select);
    if (bytes <= 0 || run.plainSelects.count(select) || !source.Database().Profile().CastsBlobsToText()) return;
    if (!source.IsSelect()) return;
    std::optional<Wrapped> wrapped = WithShortTextInRows(select, source, bytes);
    if (!wrapped) return;
    source.SetText(std::move(wrapped->text), std::move(wrapped->options));
    try {
        // Prepared now, while the plain select can still be put back.
        source.Prepare();
    } catch (const Error& e) {
        // An environment failure says nothing about the wrapper, so the select is not marked as
        // one to read plainly.
        if (CauseOf(e) == FailureCause::Environment) throw;
        run.plainSelects.insert(select);
        source.SetText(select);
    }
}

}  // namespace qx
