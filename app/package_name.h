#pragma once
// Game package names reach the emulator's settings file and the command
// lines of the emulator and its console tool; only real Android package
// names may.
#include <cstddef>
#include <string>

namespace app {

constexpr std::size_t kMaxPackageName = 255;

// Letters, digits, "_" and "." only (ASCII), 1 to kMaxPackageName
// characters: nothing that could end a value, quote an argument or separate
// the emulator's "|" and ";" launch options.
bool isAndroidPackageName(const std::wstring& name);

}  // namespace app
