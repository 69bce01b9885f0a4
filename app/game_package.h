#pragma once
// The game-package step: how the first entry starts the game, where each
// package is stored, and the console tool's argument lines.
#include <string>

#include "app/GamePackageEntry.h"

namespace app {

struct FirstEntryLaunch {
    bool downloadHere = false;  // the installer downloads and installs the packages itself
    std::wstring parameter;     // otherwise the emulator's launch parameter
};

// Only the first entry decides how the game reaches the emulator.
FirstEntryLaunch firstEntryLaunch(const GamePackageEntry& e);

// installPath + "\" + the game name made safe + ".xapk" or ".apk"; empty
// when nothing of the name survives (the caller skips that entry). Game
// names come from the network and end up in a path and a command line.
std::wstring packageFilePath(const std::wstring& installPath, const GamePackageEntry& e);

// Arguments of the console tool. Empty when the value is refused: a
// resolution may hold only digits, "x", "X", "*", "," and spaces; a path
// must not be empty, hold a double quote or end in "\" (none of these names
// a package file).
std::wstring resolutionArguments(const std::wstring& resolution);
std::wstring installApkArguments(const std::wstring& packagePath);

}  // namespace app
