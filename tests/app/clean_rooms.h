#pragma once
// The clean rooms present now, by folder name: a test compares the lists
// before and after to see that none was left behind.
#include <windows.h>

#include <string>
#include <vector>

#include "app/clean_room.h"

inline std::vector<std::wstring> cleanRooms() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((app::cleanRoomParent() + L"\\zv_*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.emplace_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}
