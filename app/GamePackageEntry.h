#pragma once
#include <string>

// One game to put into the emulator after installing it.
struct GamePackageEntry {
    std::wstring downloadUrl;
    std::wstring packageName;
    std::wstring gameName;
    std::wstring iconUrl;
    std::wstring resolution;
    std::wstring apkValue;
    std::wstring gameId;
    bool fromAppStore = false;
    bool xapk = false;
};
