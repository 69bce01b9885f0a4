#pragma once
// Names from the remote configuration become file names; they must never
// leave the folder they are put in.
#include <string>

namespace app {

// Drops bidirectional control characters (U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069), then a drive prefix, turns path separators, characters Windows refuses
// in file names and control characters into "_", trims dots and spaces at
// both ends (so ".." vanishes) and guards device names (CON, NUL, COM1...)
// with a leading "_". An empty result means: skip this file.
std::wstring safeFileName(const std::wstring& name);

}  // namespace app
