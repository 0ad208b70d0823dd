#pragma once
#include <string>

#include "transfer/CopyRules.h"

namespace qx {

// The rules of the old schema's conventions that a copy into the object's table applies.
CopyRules RulesFor(int objectNumber, const std::string& targetTable);

}  // namespace qx
