#pragma once
// File and folder functions. All paths are wide.
#include <windows.h>

#include <cstdint>
#include <string>

#include "utility/unique_any.h"

namespace utility::ufile {

bool makeDir(const std::wstring& path);
bool moveFile(const std::wstring& from, const std::wstring& to, DWORD flags);
bool removeFile(const std::wstring& path);
bool fileExists(const std::wstring& path);
// Whether `path` and each folder between `base` and it (not `base` itself)
// is a plain file or folder, not a link, junction or file of several names
// (hard links) leading elsewhere; parts that do not exist yet pass. An elevated run writes the user's folders only
// where this holds. Refusals are logged.
bool isLinkFree(const std::wstring& base, const std::wstring& path);
bool getFileSize(const std::wstring& path, std::uint64_t& size);
// The first `maxBytes` bytes of the file (all of a shorter one); empty when
// it cannot be read. Others may keep writing it meanwhile.
std::string readStart(const std::wstring& path, std::size_t maxBytes);
// Text after the last "\" (else the last "/"); empty without a separator.
std::wstring getFileName(const std::wstring& path, bool keepExtension);
// Up to and including the last separator, after dropping one trailing one.
std::wstring getParentDir(const std::wstring& path);
// The full path of `module` (null: this executable), however long; empty
// on failure.
std::wstring getModulePath(HMODULE module);
std::wstring getExePath();
std::wstring getExeDir();
std::wstring getAppDataDir();

// One open file; closes it when destroyed.
class FileHandle {
public:
    // Read access with read sharing; fills size(). False for a file whose
    // size does not fit 32 bits.
    bool openRead(const std::wstring& path);
    // Read and write access, read and write sharing; OPEN_ALWAYS or OPEN_EXISTING.
    bool openWrite(const std::wstring& path, bool createIfMissing);
    // As openWrite, but an existing file is emptied.
    bool create(const std::wstring& path);
    // An existing file, written on at its end.
    bool openAppend(const std::wstring& path);
    // Bytes read, 0 on failure.
    DWORD read(void* buffer, DWORD count);
    // True only when all `count` bytes were written.
    bool write(const void* buffer, DWORD count);
    void close();
    bool isOpen() const { return static_cast<bool>(file_); }
    DWORD size() const { return size_; }

private:
    bool openWith(const std::wstring& path, DWORD disposition);
    UniqueFileHandle file_;
    DWORD size_ = 0;
};

// A whole file mapped read-only; an empty file opens with no view.
class MappedFile {
public:
    bool open(const std::wstring& path);
    void close();
    const char* data() const { return static_cast<const char*>(view_.get()); }
    DWORD size() const { return size_; }

private:
    UniqueFileHandle file_;
    UniqueHandle mapping_;
    UniqueMapView view_;
    DWORD size_ = 0;
};

}  // namespace utility::ufile
