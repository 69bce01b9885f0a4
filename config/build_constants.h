#pragma once
// Fixed names and limits of the installer build, shared by every room.
#include <windows.h>

#include "config/version.h"

namespace config {

// Name of the single-instance mutex and class name of the IPC window.
inline constexpr wchar_t kInstanceName[] = L"{2266E930-7040-4A6B-B7C8-E44663785cdd}";
inline constexpr UINT WM_IPC_ACTIVATE = 11123;
inline constexpr wchar_t kInstallerVersion[] = ZV_VERSION_WTEXT;
inline constexpr wchar_t kLogFolder[] = L"\\downloader\\";
inline constexpr wchar_t kLogFile[] = L"downloader.log";
inline constexpr int kSkinResourceId = 129;
inline constexpr wchar_t kLanguageTable[] = L"multi_language.tsv";
inline constexpr wchar_t kToolkitLanguage[] = L"zh_CN";
inline constexpr int kMainIconId = 108;
// Largest picture taken from a configuration address (background, launch
// pictures, shortcut icon): larger ones are refused on the way.
inline constexpr unsigned long long kMaxPictureBytes = 8ull * 1024 * 1024;

}  // namespace config
