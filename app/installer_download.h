#pragma once
// The pieces of the installer download that need neither thread nor network.
#include <windows.h>

#include <cstdint>
#include <string>

namespace app {

// The whole cache note, from the ANSI code page; empty when missing.
std::wstring readInstallerCacheNote();
// The noted installer when its file name (with extension) is exactly that of
// `file`; empty otherwise.
std::wstring cachedInstallerFor(const std::wstring& file, const std::wstring& note);
// A transfer whose server sent no length.
constexpr std::uint64_t kUnknownLength = static_cast<std::uint64_t>(-1);
// A server without a length (-1): 300000000, or received + 1024 once
// received passes 299999999.
std::uint64_t progressTotal(std::uint64_t received, std::uint64_t total);
// Seconds rounded up to a multiple of 30.
DWORD roundedElapsedSeconds(DWORD startTick, DWORD endTick);
// A ".curl" file from the external download tool must exceed this size.
constexpr std::uint64_t kSmallestToolDownload = 0x3FFFFF;
// At most one WinInet progress report per this many ms.
constexpr DWORD kProgressIntervalMs = 1000;

}  // namespace app
