#include "bench/ResidentMemory.h"

#include <fstream>
#include <string>

namespace qx::bench {

namespace {

double StatusFieldMB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        // "VmHWM:     12345 kB"
        const double kb = std::stod(line.substr(field.size() + 1));
        return kb / 1024.0;
    }
    return 0;
}

}  // namespace

double CurrentResidentMB() { return StatusFieldMB("VmRSS"); }
double PeakResidentMB() { return StatusFieldMB("VmHWM"); }

bool ResetPeakResident() {
    // Writing 5 to clear_refs resets VmHWM to the current VmRSS (Linux 4.0 and later).
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace qx::bench
