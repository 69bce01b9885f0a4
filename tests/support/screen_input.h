#pragma once
// A user's hands and eyes for window tests: real input through SendInput
// and colours read back from the screen.
#include <windows.h>

#include <vector>

namespace testing_support {

// Sends the input; on the thread of `window` it is also delivered (the
// thread's messages are pumped for a moment).
void sendInput(INPUT* inputs, UINT count, HWND window);
void mouseMoveTo(POINT screen, HWND window);
void mouseButton(bool down, HWND window);
void mouseClickAt(POINT screen, HWND window);
void keyPress(WORD vk, HWND window);
// `vk` pressed while `modifier` (VK_MENU, VK_SHIFT, ...) is held.
void keyChord(WORD modifier, WORD vk, HWND window);

// The centre of a client rectangle of `window`, in screen coordinates.
POINT screenCentre(HWND window, const RECT& client);

// A rectangle of the screen, top down, 0x00RRGGBB.
std::vector<DWORD> captureScreen(const RECT& screen);
// One screen pixel as 0xFFRRGGBB.
DWORD screenPixel(POINT screen);

}  // namespace testing_support
