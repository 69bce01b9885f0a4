#pragma once
// Lets a repeated action (a progress report, a repaint) through at most once
// per interval. Times are GetTickCount() values; their difference is taken
// unsigned, so the counter's wrap after 49.7 days changes nothing.
#include <cstdint>

namespace utility {

class Throttle {
public:
    explicit Throttle(std::uint32_t intervalMs) : interval_(intervalMs) {}

    // True, and `now` becomes the last time, on the first call and once the
    // interval has passed since the last time.
    bool due(std::uint32_t now) {
        if (started_ && static_cast<std::uint32_t>(now - last_) < interval_) return false;
        started_ = true;
        last_ = now;
        return true;
    }

private:
    std::uint32_t interval_;
    std::uint32_t last_ = 0;
    bool started_ = false;
};

}  // namespace utility
