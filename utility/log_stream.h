#pragma once
// The line builder of common::log. Its users compile with -Wno-deprecated:
// strstream is the fixed-array stream that fails instead of growing.
#include <strstream>

#include "utility/log.h"

namespace common {

struct LogStreamArea {
    char area[kLineCapacity];
};

// One line in a fixed 10240-byte array; a line that does not fit fails the
// stream and is dropped whole.
class LogStream : private LogStreamArea, public std::ostrstream {
public:
    LogStream(const char* function, int line, LogWriter* writer = LogWriter::instance());
    ~LogStream();

private:
    LogWriter* writer_;
};

}  // namespace common
