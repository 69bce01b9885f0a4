/*
 * Wraps Win32 file and folder calls in functions on wide paths that report success as a bool and
 * log most failures. Every handle is held by UniqueFileHandle or UniqueAny owners, so each early
 * return closes what was opened. isLinkFree walks each prefix of a path below a base, opening the
 * name itself to refuse links. FileHandle and MappedFile each call close() before opening, which
 * releases any earlier file and resets the size.
 */
#include "utility/ufile.h"

#include <algorithm>

#include <shlobj.h>
#include <shlwapi.h>

#include "utility/log.h"
#include "utility/unique_any.h"

namespace utility::ufile {

bool makeDir(const std::wstring& path) {
    // SHCreateDirectory also creates missing intermediate folders.
    int result = SHCreateDirectory(nullptr, path.c_str());
    if (result == ERROR_SUCCESS) return true;
    // The shell (Wine's too) reports an existing file as an existing folder,
    // and an existing folder under more than one code: what is there decides.
    DWORD attributes = GetFileAttributesW(path.c_str());
    // An existing folder counts as success, while an existing plain file at the path still fails.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    writeLog("utility::ufile::makeDir", __LINE__, L"make dir failed! error = %d.", result);
    return false;
}

bool moveFile(const std::wstring& from, const std::wstring& to, DWORD flags) {
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
    writeLog("utility::ufile::moveFile", __LINE__,
             L"move file from [ %s ] to [ %s ] flag = %d failed! error = %d.", from.c_str(),
             to.c_str(), static_cast<int>(flags), static_cast<int>(GetLastError()));
    return false;
}

bool removeFile(const std::wstring& path) {
    if (DeleteFileW(path.c_str())) return true;
    writeLog("utility::ufile::removeFile", __LINE__, L"removeFile file from [ %s ] error = %d.",
             path.c_str(), static_cast<int>(GetLastError()));
    return false;
}

bool fileExists(const std::wstring& path) { return PathFileExistsW(path.c_str()) != FALSE; }

bool isLinkFree(const std::wstring& base, const std::wstring& path) {
    // The path must start with base, compared case-sensitively, and be longer than it. Otherwise
    // the answer is false.
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return false;
    for (std::size_t end = base.size(); end != std::wstring::npos && end < path.size();) {
        // Each loop turn checks one more prefix. For base "C:\Users\a" and path
        // "C:\Users\a\x\y.txt", it checks "C:\Users\a\x" and then the whole path.
        std::size_t next = path.find_first_of(L"\\/", end + 1);
        const std::wstring part = path.substr(0, next == std::wstring::npos ? path.size() : next);
        end = next;
        // Prefixes ending in a separator, from doubled or trailing separators, are skipped because
        // the same name without the separator is checked.
        if (part.size() <= base.size() || part.back() == L'\\' || part.back() == L'/') continue;
        // The reparse point itself is opened, never what it leads to.
        UniqueFileHandle handle(CreateFileW(part.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!handle) {
            DWORD error = GetLastError();
            // A part that does not exist ends the walk with true, since nothing below it can exist
            // either.
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
            writeLog("utility::ufile::isLinkFree", __LINE__, L"cannot open %s, error %d", part.c_str(),
                     static_cast<int>(error));
            return false;
        }
        // A second name of a file elsewhere (a hard link) leads there just
        // as well: reading it reads that file, writing it writes that file.
        // Whether the name is a reparse point is asked of the name: under
        // Wine a handle's information follows a Unix symbolic link.
        BY_HANDLE_FILE_INFORMATION info = {};
        const DWORD attributes = GetFileAttributesW(part.c_str());
        // The hard-link count is only checked for files, not folders.
        if (!GetFileInformationByHandle(handle.get(), &info) || attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && info.nNumberOfLinks > 1)) {
            writeLog("utility::ufile::isLinkFree", __LINE__, L"refused, a link: %s", part.c_str());
            return false;
        }
    }
    return true;
}

// On any failure size is left untouched.
bool getFileSize(const std::wstring& path, std::uint64_t& size) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER value;
    if (!GetFileSizeEx(file.get(), &value)) return false;
    size = static_cast<std::uint64_t>(value.QuadPart);
    return true;
}

std::string readStart(const std::wstring& path, std::size_t maxBytes) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    // maxBytes above MAXDWORD is refused, since a single ReadFile takes a DWORD count.
    if (!file || maxBytes > MAXDWORD || !GetFileSizeEx(file.get(), &size)) return "";
    // A buffer of the file's size, not of the limit: callers pass generous
    // limits for files that are usually small.
    std::string text(static_cast<std::size_t>(std::min<LONGLONG>(size.QuadPart, static_cast<LONGLONG>(maxBytes))),
                     '\0');
    // An empty file, or a limit of 0, gives an empty string without reading.
    if (text.empty()) return "";
    DWORD got = 0;
    // One ReadFile call; got can be smaller when the file shrank meanwhile, and the string is cut
    // to it.
    if (!ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) return "";
    text.resize(got);
    return text;
}

std::wstring getFileName(const std::wstring& path, bool keepExtension) {
    // A backslash is looked for first, and "/" only when there is none.
    std::size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) slash = path.rfind(L'/');
    if (slash == std::wstring::npos) return L"";
    std::wstring name = path.substr(slash + 1);
    if (!keepExtension) {
        // Only the last extension is dropped: "C:\a\b.tar.gz" gives "b.tar".
        std::size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos) name.erase(dot);
    }
    return name;
}

std::wstring getParentDir(const std::wstring& path) {
    // Paths of at most one character have no parent.
    if (path.size() <= 1) return L"";
    std::wstring p = path;
    // "C:\a\b\" becomes "C:\a\b", which gives "C:\a\".
    if (p.back() == L'\\' || p.back() == L'/') p.pop_back();
    std::size_t slash = p.rfind(L'\\');
    if (slash == std::wstring::npos) slash = p.rfind(L'/');
    if (slash == std::wstring::npos) return L"";
    return p.substr(0, slash + 1);
}

std::wstring getModulePath(HMODULE module) {
    // A cut path just fills the buffer (unterminated on XP), so the buffer
    // grows until the path fits: a cut name would silently change the
    // channel the executable names.
    constexpr std::size_t kLongestPath = 32768;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            writeLog("utility::ufile::getModulePath", __LINE__, L"GetModuleFileNameW failed! error = %d.",
                     static_cast<int>(GetLastError()));
            return L"";
        }
        // Only n below the buffer size means the whole path fit.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        // Sizes go 260, 520, ... 33280; a path still cut at 33280 gives up.
        if (path.size() > kLongestPath) {
            writeLog("utility::ufile::getModulePath", __LINE__, L"module path longer than %d.",
                     static_cast<int>(kLongestPath));
            return L"";
        }
        path.resize(path.size() * 2);
    }
}

std::wstring getExePath() { return getModulePath(nullptr); }

std::wstring getExeDir() { return getParentDir(getExePath()); }

std::wstring getAppDataDir() {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, buffer))) return L"";
    std::wstring dir = buffer;
    while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
    return dir;
}

bool FileHandle::openRead(const std::wstring& path) {
    close();
    file_.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return false;
    size_ = GetFileSize(file_.get(), nullptr);
    // On failure the object is left closed with size 0.
    if (size_ == INVALID_FILE_SIZE) {
        close();
        return false;
    }
    return true;
}

// The write modes leave size() at 0 because only openRead fills it.
bool FileHandle::openWith(const std::wstring& path, DWORD disposition) {
    close();
    file_.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file_);
}

bool FileHandle::openWrite(const std::wstring& path, bool createIfMissing) {
    return openWith(path, createIfMissing ? OPEN_ALWAYS : OPEN_EXISTING);
}

bool FileHandle::create(const std::wstring& path) { return openWith(path, CREATE_ALWAYS); }

bool FileHandle::openAppend(const std::wstring& path) {
    LARGE_INTEGER end{};
    // A zero distance from FILE_END puts the position at the end. When either step fails the
    // handle is closed, so the object is never left half open.
    if (openWith(path, OPEN_EXISTING) && SetFilePointerEx(file_.get(), end, nullptr, FILE_END)) return true;
    close();
    return false;
}

DWORD FileHandle::read(void* buffer, DWORD count) {
    DWORD done = 0;
    // End of file and failure both give 0.
    if (!file_ || !ReadFile(file_.get(), buffer, count, &done, nullptr)) return 0;
    return done;
}

bool FileHandle::write(const void* buffer, DWORD count) {
    DWORD done = 0;
    return file_ && WriteFile(file_.get(), buffer, count, &done, nullptr) && done == count;
}

void FileHandle::close() {
    file_.reset();
    size_ = 0;
}

bool MappedFile::open(const std::wstring& path) {
    close();
    file_.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return false;
    LARGE_INTEGER size;
    // The note files read this way are small; a file past 4 GiB is refused.
    if (!GetFileSizeEx(file_.get(), &size) || size.HighPart != 0) {
        close();
        return false;
    }
    // An empty file opens with no mapping, a null data() and size 0. A mapping of a zero-length
    // file cannot be created.
    if (size.QuadPart == 0) return true;
    mapping_.reset(CreateFileMappingW(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (mapping_) view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view_) {
        close();
        return false;
    }
    // size_ is set only once the view exists, so a failed open leaves 0.
    size_ = size.LowPart;
    return true;
}

void MappedFile::close() {
    // Released in reverse of the order they were made.
    view_.reset();
    mapping_.reset();
    file_.reset();
    size_ = 0;
}

}  // namespace utility::ufile
