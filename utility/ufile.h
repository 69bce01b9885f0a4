#pragma once
// File and folder functions. All paths are wide.
#include <windows.h>

#include <cstdint>
#include <string>

namespace utility::ufile {

bool makeDir(const std::wstring& path);
bool moveFile(const std::wstring& from, const std::wstring& to, DWORD flags);
bool removeFile(const std::wstring& path);
bool fileExists(const std::wstring& path);
bool getFileSize(const std::wstring& path, std::uint64_t& size);
// Text after the last "\" (else the last "/"); empty without a separator.
std::wstring getFileName(const std::wstring& path, bool keepExtension);
// Up to and including the last separator, after dropping one trailing one.
std::wstring getParentDir(const std::wstring& path);
std::wstring getExePath();
std::wstring getExeDir();
std::wstring getAppDataDir();

}  // namespace utility::ufile
