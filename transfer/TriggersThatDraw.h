#pragma once
#include <string>

namespace qx {

struct RunContext;

// A refused block of rows is undone by the engine whole, but for what its rows' triggers drew from
// generators: sent again, they would draw anew, and a site's own numbering would end other than one
// row at a time ends it. So the rows of a table of the new database whose active triggers may draw (a
// generator named, another procedure or statement run, other rows written, whose triggers may draw in
// turn) or whose trigger source cannot be read go one at a time. The reason, naming the triggers
// (Windows-1251), or empty when the table's rows may wait for batches. Asked once a run per table;
// the report names every table so written.
std::string WhyRowsGoOneAtATime(RunContext& run, const std::string& targetTable);

// The same test on one trigger's source: empty when it draws nothing, else what it does that may draw.
std::string WhatMayDraw(const std::string& triggerSource);

}  // namespace qx
