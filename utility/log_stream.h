#pragma once
// The line builder of common::log: one line in a fixed array that refuses,
// instead of growing, what does not fit. (A standard string stream would
// do the same but brings iostreams and locales, most of the executable.)
#include <cstddef>
#include <string_view>

#include "utility/log.h"

namespace common {

// One line in a fixed 10240-byte array; a line that does not fit fails and
// is dropped whole.
class LogStream {
public:
    LogStream(const char* function, int line, LogWriter* writer = LogWriter::instance());
    ~LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    LogStream& write(const char* data, std::size_t size);
    LogStream& operator<<(std::string_view text) { return write(text.data(), text.size()); }
    // Bytes written so far (the header included).
    std::size_t pcount() const { return used_; }
    bool fail() const { return failed_; }

private:
    char area_[kLineCapacity];
    std::size_t used_ = 0;
    bool failed_ = false;
    LogWriter* writer_;
};

}  // namespace common
