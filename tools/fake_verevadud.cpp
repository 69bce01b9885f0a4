// Stand-in for the emulator's console tool. Understands
//   modify --index 0 --resolution <value>
//   installapk --index 0 --filename "<path>" --wait --hide
// and exits with "exit" of fake_console_control.txt (0 by default); any other
// command exits with 87.
#include <cwchar>

#include "fake_tool_common.h"

namespace {

bool startsWith(const wchar_t* text, const wchar_t* prefix) {
    return wcsncmp(text, prefix, wcslen(prefix)) == 0;
}

// The arguments after the program's (quoted) name.
const wchar_t* arguments(const wchar_t* line) {
    if (*line == L'"') {
        line = wcschr(line + 1, L'"');
        line = line ? line + 1 : L"";
    } else {
        while (*line && *line != L' ') ++line;
    }
    while (*line == L' ') ++line;
    return line;
}

bool understood(const wchar_t* args) {
    if (startsWith(args, L"modify --index 0 --resolution ")) return true;
    if (!startsWith(args, L"installapk --index 0 --filename \"")) return false;
    const wchar_t* name = args + wcslen(L"installapk --index 0 --filename \"");
    const wchar_t* end = wcschr(name, L'"');
    return end && end > name && wcscmp(end + 1, L" --wait --hide") == 0;
}

}  // namespace

int main() {
    fake::recordCall("verevadud");
    if (!understood(arguments(GetCommandLineW()))) return 87;
    auto control = fake::readControl(L"fake_console_control.txt");
    Sleep(static_cast<DWORD>(fake::controlInt(control, "sleep_ms", 0)));
    return fake::controlInt(control, "exit", 0);
}
