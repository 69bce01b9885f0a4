#pragma once
// Texts and bar values of the progress pages. Pure arithmetic and
// formatting, so the main window only sets what these return.
#include <cstdint>
#include <string>

#include "app/BuildVariant.h"

namespace ui {

// downloaded / total * 100, truncated; 0 when total is 0.
int downloadPercent(std::uint64_t downloaded, std::uint64_t total);

// "12.50M/286.10M": the downloaded part in B (no number), KB or M, the total
// in M; a total of 0 (the server sent no length) leaves "/total" out. The
// caller skips the update when nothing was downloaded.
std::wstring downloadSizeText(std::uint64_t downloaded, std::uint64_t total);

// The download line: `downloadingPercent` with the percent in its blank, or
// `downloading` for a negative percent (no length known).
std::wstring downloadStatusText(const std::wstring& downloading, const std::wstring& downloadingPercent, int percent);

// The download fills the installer bar from 3 to 63; installing continues.
int downloadBarValue(int percent);

// One tick of the creeping install bar: 63, 64, ... up to 99 and no further.
// creepStep is the window's counter, advanced here.
int creepTick(int& creepStep);

// The next install tip for the build type, advancing tipIndex; nullptr (and
// tipIndex untouched) for types that show no tips. Static text, not owned.
const wchar_t* nextInstallTip(BuildType buildType, int& tipIndex);

// Game-package download line: downloadingText2, the game name, "(n/m)" when
// there are several packages, the language's colon (a full-width one in
// Chinese), sizes and the percentage in the label's colour mark-up.
std::wstring apkProgressText(const std::wstring& downloadingText2, const std::wstring& colon,
                             const std::wstring& gameName, int doneCount,
                             int entryCount, std::uint64_t downloaded, std::uint64_t total);
// Game-package bar during the download: never below 3 once started, never
// full before the install stage.
int apkBarValue(int percent);

// One tick of the game-package install bar: 3, 4, ... 98. finished is set
// true once the bar stands at 98 (the caller then kills its timer), false
// before. Returns the bar value.
int apkInstallTick(int& step, bool& finished);

}  // namespace ui
