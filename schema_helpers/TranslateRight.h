#pragma once
#include <vector>

namespace qx {

// Replaces the list with the new grant identifiers of one old right code; returns their count.
int TranslateRight(int oldCode, std::vector<int>& grants);

}  // namespace qx
