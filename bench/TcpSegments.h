#pragma once
#include <cstdint>

namespace qx::bench {

// TCP segments the whole machine has sent so far (Tcp OutSegs of /proc/net/snmp; 0 when unreadable).
// Both ends of a loopback connection count, and so does every other program's traffic meanwhile.
int64_t TcpSegmentsSent();

}  // namespace qx::bench
