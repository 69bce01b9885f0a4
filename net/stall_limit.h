#pragma once
// How long a transfer may receive nothing before it is given up. A stalled
// server must move the caller on to its next fallback (or its failure page)
// instead of holding it for ever; both HTTP clients apply it to connecting,
// waiting for the answer and reading the body.
#include <cstdint>

namespace net {

constexpr std::uint32_t kDefaultStallLimitMs = 30000;

std::uint32_t stallLimitMs();
// Tests shorten it; transfers already running keep the limit they started with.
void setStallLimitMs(std::uint32_t ms);

}  // namespace net
