#pragma once
// wParam of the WM_CLOSE that ends the main window once the user has
// answered (or nothing is left to ask); any other WM_CLOSE asks first. The
// windows that answer for the user send it.
#include <windows.h>

constexpr WPARAM kOwnClose = 1;
