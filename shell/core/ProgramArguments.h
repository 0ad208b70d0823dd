#pragma once
#include <string>
#include <vector>

namespace qx {

// The program's arguments after its own name, as UTF-8. Throws Error when the system cannot give them:
// without them the program would not know which folder it was asked to convert.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace qx
