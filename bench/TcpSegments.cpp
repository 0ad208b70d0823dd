#include "bench/TcpSegments.h"

#include <fstream>
#include <sstream>
#include <string>

namespace qx::bench {

int64_t TcpSegmentsSent() {
    // Two lines per protocol: the field names, then the values.
    std::ifstream snmp("/proc/net/snmp");
    std::string header, values;
    while (std::getline(snmp, header) && std::getline(snmp, values)) {
        if (header.rfind("Tcp:", 0) != 0) continue;
        std::istringstream names(header), numbers(values);
        std::string name, number;
        while (names >> name && numbers >> number)
            if (name == "OutSegs") return std::stoll(number);
    }
    return 0;
}

}  // namespace qx::bench
