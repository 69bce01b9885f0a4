#pragma once
// wParam of the WM_CLOSE that ends the main window once the user has
// answered (or nothing is left to ask); any other WM_CLOSE asks first. The
// windows that answer for the user send it. A value drawn once per process,
// so that no other program sends it by chance: WM_CLOSE's wParam is
// normally 0, but senders put 1 or other small numbers there too.
#include <windows.h>

#include <cstdint>

inline WPARAM ownCloseMarker() {
    static const WPARAM marker = [] {
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        std::uint64_t x = static_cast<std::uint64_t>(now.QuadPart) ^
                          (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount();
        // splitmix64's finaliser: every input bit reaches every output bit.
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        return static_cast<WPARAM>(x) | 0x10000;  // never a small number
    }();
    return marker;
}
