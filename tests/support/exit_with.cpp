// exit_with CODE [SLEEP_MS]: the stand-in program of the process tests.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc > 2) Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
