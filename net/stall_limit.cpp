/*
 * Holds the stall limit in one atomic shared by all threads, starting at the default.
 */
#include "net/stall_limit.h"

#include <atomic>

namespace net {

namespace {
std::atomic<std::uint32_t> g_stallLimitMs{kDefaultStallLimitMs};
}

std::uint32_t stallLimitMs() { return g_stallLimitMs.load(); }
void setStallLimitMs(std::uint32_t ms) { g_stallLimitMs.store(ms); }

}  // namespace net
