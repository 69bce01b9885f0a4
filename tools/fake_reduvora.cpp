// Stand-in for the emulator program: records how it was started.
#include "fake_tool_common.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    fake::recordCall("reduvora");
    return 0;
}
