#pragma once
// Whole-drive questions and the desktop shortcut.
#include <string>

namespace helper::disk {

// Saves desktop + "\" + linkName + ".lnk". The calling thread must have COM
// initialised. Failures are only logged.
void createShortcut(const std::wstring& linkName, const std::wstring& iconPath, const std::wstring& workingDir,
                    const std::wstring& target, const std::wstring& arguments);

}  // namespace helper::disk
