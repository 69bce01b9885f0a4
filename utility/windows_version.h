#pragma once
// The one place that asks which Windows this is. GetVersionEx answers as the
// manifest allows: Windows 8.1 and later give their own number only to a
// program whose manifest lists them, and 6.2 otherwise.
#include <windows.h>

namespace utility::windows_version {

struct Version {
    DWORD major = 0;  // 0: the system did not say
    DWORD minor = 0;
    DWORD build = 0;
    DWORD platform = 0;  // VER_PLATFORM_WIN32_NT on every system that runs this
};

// The extended structure first, the basic one when a system refuses it.
Version reported();

}  // namespace utility::windows_version
