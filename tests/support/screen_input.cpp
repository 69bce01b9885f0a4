/*
 * Drives window tests through real input and screen readback. Each input helper fills INPUT
 * records and passes them to sendInput, which calls SendInput and, when the caller's thread owns
 * the window, pumps its messages for 60 ms so the window has handled the input before the helper
 * returns. captureScreen copies a screen rectangle into a top-down 32-bit DIB section with BitBlt
 * and returns a copy of its pixels; screenPixel is a one-pixel capture.
 */
#include "support/screen_input.h"

#include "support/test_support.h"
#include "utility/unique_any.h"

namespace testing_support {

void sendInput(INPUT* inputs, UINT count, HWND window) {
    ::SendInput(count, inputs, sizeof(INPUT));
    // Only the owning thread needs to pump; another thread's window takes the input on its own
    // thread.
    if (window && ::GetCurrentThreadId() == ::GetWindowThreadProcessId(window, nullptr)) pumpFor(60);
}

void mouseMoveTo(POINT screen, HWND window) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute moves use a 0..65535 scale; on a 1024-wide screen x = 512 gives (33554432 + 65535)
    // / 1024 = 32831, which maps back inside pixel 512.
    input.mi.dx = static_cast<LONG>((screen.x * 65536 + 65535) / ::GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = static_cast<LONG>((screen.y * 65536 + 65535) / ::GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    sendInput(&input, 1, window);
}

void mouseButton(bool down, HWND window) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    sendInput(&input, 1, window);
}

void mouseClickAt(POINT screen, HWND window) {
    mouseMoveTo(screen, window);
    // Press and release go out together: a press on a caption starts the
    // system's move loop on this thread, which then waits for the release.
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    sendInput(inputs, 2, window);
}

void keyPress(WORD vk, HWND window) {
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = vk;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    sendInput(inputs, 2, window);
}

// Modifier down, key down and up, then modifier up: three separate sends, each pumped.
void keyChord(WORD modifier, WORD vk, HWND window) {
    INPUT held{};
    held.type = INPUT_KEYBOARD;
    held.ki.wVk = modifier;
    sendInput(&held, 1, window);
    keyPress(vk, window);
    held.ki.dwFlags = KEYEVENTF_KEYUP;
    sendInput(&held, 1, window);
}

POINT screenCentre(HWND window, const RECT& client) {
    POINT pt{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ::ClientToScreen(window, &pt);
    return pt;
}

std::vector<DWORD> captureScreen(const RECT& screen) {
    SIZE size{screen.right - screen.left, screen.bottom - screen.top};
    if (size.cx <= 0 || size.cy <= 0) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size.cx;
    // A negative height makes the DIB top down, so row 0 of the result is the top of the
    // rectangle.
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // `bits` points into memory owned by `bitmap`, so the pixels are copied out before the bitmap
    // is destroyed.
    utility::UniqueHBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap.get()) return {};
    HDC desktop = ::GetDC(nullptr);
    utility::UniqueMemDC memory(::CreateCompatibleDC(desktop));
    {
        // The guard restores the DC's selection before the DC and bitmap are destroyed; GdiFlush
        // makes sure the BitBlt has finished before `bits` is read.
        utility::SelectGuard select(memory.get(), bitmap.get());
        ::BitBlt(memory.get(), 0, 0, size.cx, size.cy, desktop, screen.left, screen.top, SRCCOPY);
        ::GdiFlush();
    }
    ::ReleaseDC(nullptr, desktop);
    const auto* pixels = static_cast<const DWORD*>(bits);
    std::vector<DWORD> out(pixels, pixels + static_cast<size_t>(size.cx) * size.cy);
    // The top byte is cleared so results compare as plain 0x00RRGGBB.
    for (DWORD& p : out) p &= 0x00FFFFFF;
    return out;
}

DWORD screenPixel(POINT screen) {
    std::vector<DWORD> one = captureScreen(RECT{screen.x, screen.y, screen.x + 1, screen.y + 1});
    // Setting the top byte keeps black (0xFF000000) distinct from a failed capture (0).
    return one.empty() ? 0 : 0xFF000000 | one[0];
}

}  // namespace testing_support
