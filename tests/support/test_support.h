#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under %TEMP%, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

std::string readFile(const std::wstring& path);
bool writeFile(const std::wstring& path, const std::string& bytes);

// Runs the calling thread's message loop until `done` or the time-out.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
void pumpFor(DWORD ms);

// Captures writeLog lines in memory while alive (restores the standard sink).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::wstring> lines() const;
    bool contains(const std::wstring& text) const;
};

// Windows path of a file in the build's bin folder.
std::wstring binPath(const std::wstring& name);

}  // namespace testing_support
