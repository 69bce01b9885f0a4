/*
 * Answers drive questions with Win32 calls: free space, file system, TRIM support and hot-plug
 * state per drive root, plus path checks and a desktop shortcut. getBestDrive lists fixed,
 * non-hot-pluggable roots through getFixedDrives and turns each into a DriveFacts with
 * gatherFacts. It then hands the list to chooseBestDrive, which scores each drive with scoreDrive,
 * so the scoring itself does no I/O. isSafeInstallFolder layers isValidPath, normalizePath and
 * resolvedPath so that a path is judged by where it really leads. Volume queries go through
 * openVolume, so callers pass the two-character drive name "C:", not the root "C:\".
 */
#include "utility/disk.h"

#include <objbase.h>
#include <shlobj.h>
#include <winioctl.h>

#include <algorithm>

#include "utility/log.h"
#include "utility/text.h"
#include "utility/unique_any.h"
#include "utility/usystem.h"

namespace helper::disk {

namespace {

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool isSuitableFileSystem(const std::wstring& name) { return name == L"FAT32" || name == L"NTFS"; }

// Only the first three characters are asked, so "C:\Games\x" is measured as "C:\". The result is
// the space available to the calling user, not the disk's total free space.
bool queryFreeBytes(const std::wstring& path, std::uint64_t& bytes) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(path.substr(0, 3).c_str(), &available, nullptr, nullptr)) return false;
    bytes = available.QuadPart;
    return true;
}

// GetVolumeInformationW accepts only a root, so a longer path reports no name.
bool queryFileSystem(const std::wstring& path, std::wstring& name) {
    wchar_t buffer[1024] = {};
    if (!GetVolumeInformationW(path.c_str(), nullptr, 0, nullptr, nullptr, nullptr, buffer, 1024)) return false;
    name = buffer;
    return true;
}

utility::UniqueFileHandle openVolume(const std::wstring& driveName) {
    // The two-character drive name becomes "\\.\C:", the volume device that the storage IOCTLs
    // below are sent to.
    std::wstring device = L"\\\\.\\" + driveName;
    return utility::UniqueFileHandle(CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                 nullptr));
}

// The storage query layouts, spelled out: not every SDK has the TRIM ones.
struct TrimQuery {
    DWORD propertyId;  // StorageDeviceTrimProperty
    DWORD queryType;   // PropertyStandardQuery
    BYTE additional[4];
};
struct TrimDescriptor {
    DWORD version;
    DWORD size;
    BYTE trimEnabled;
    BYTE padding[3];
};
struct HotplugInfo {
    DWORD size;
    BYTE mediaRemovable;
    BYTE mediaHotplug;
    BYTE deviceHotplug;
    BYTE writeCacheEnableOverride;
};
static_assert(sizeof(TrimQuery) == 12 && sizeof(TrimDescriptor) == 12 && sizeof(HotplugInfo) == 8,
              "storage query layouts");
constexpr DWORD kStorageDeviceTrimProperty = 8;

// Free space and file system of a root, and TRIM only where it matters.
DriveFacts gatherFacts(const std::wstring& root) {
    DriveFacts facts;
    facts.root = root;
    facts.freeKnown = queryFreeBytes(root, facts.freeBytes);
    // Without free space the drive scores 0 anyway, so the slower file-system and TRIM queries are
    // skipped.
    if (!facts.freeKnown) return facts;
    facts.fileSystemKnown = queryFileSystem(root, facts.fileSystem);
    // A known but unsuitable file system also scores 0; an unknown one still goes on to the TRIM
    // test.
    if (facts.fileSystemKnown && !isSuitableFileSystem(facts.fileSystem)) return facts;
    // isSSD opens the volume by "C:", so the root's trailing separator is cut.
    facts.trim = isSSD(root.substr(0, 2));
    return facts;
}

}  // namespace

bool isCandidate(const DriveFacts& facts) { return facts.type == DRIVE_FIXED && !facts.hotplug; }

double scoreDrive(const DriveFacts& facts, bool& ssd) {
    ssd = false;
    if (!facts.freeKnown) return 0;
    if (facts.fileSystemKnown && !isSuitableFileSystem(facts.fileSystem)) return 0;
    // Bytes to MiB: 20 GiB free is 21474836480 bytes, and times 2^-20 that gives 20480.
    double score = static_cast<double>(facts.freeBytes) * kBytesToMiB;
    ssd = facts.trim;
    // The weight applies only above 17408 MiB. An SSD with 20480 MiB free scores 20480000 and
    // beats a disk with 512000 MiB free, while an SSD with 10240 MiB free keeps 10240.
    if (ssd && static_cast<long long>(score) > kSsdWeightAboveMiB) score *= kSsdWeight;
    return score;
}

std::wstring chooseBestDrive(const std::vector<DriveFacts>& drives, bool& ssd) {
    // Starting below 0 lets a candidate scoring 0 still be chosen. The strict > keeps the earlier
    // drive on a tie, and ssd is left untouched when nothing is a candidate.
    double best = -1;
    std::wstring result;
    for (const DriveFacts& facts : drives) {
        if (!isCandidate(facts)) continue;
        bool driveSsd = false;
        double score = scoreDrive(facts, driveSsd);
        if (score > best) {
            best = score;
            result = facts.root;
            ssd = driveSsd;
        }
    }
    return result;
}

bool isSSD(const std::wstring& driveName) {
    utility::UniqueFileHandle volume = openVolume(driveName);
    if (!volume) return false;
    TrimQuery query = {kStorageDeviceTrimProperty, 0, {}};
    // Zeroed first, so a query that fills nothing reads trimEnabled as 0 and reports no TRIM.
    TrimDescriptor answer = {};
    DWORD returned = 0;
    DeviceIoControl(volume.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), &answer, sizeof(answer),
                    &returned, nullptr);
    if (answer.trimEnabled == 1) {
        writeLog("helper::disk::isSSD", __LINE__, L"It is suport trim");
        return true;
    }
    writeLog("helper::disk::isSSD", __LINE__, L"It is not suport trim");
    return false;
}

bool isHotplugDevice(const std::wstring& driveName) {
    utility::UniqueFileHandle volume = openVolume(driveName);
    // A volume that cannot be opened counts as not hot-pluggable here.
    if (!volume) return false;
    HotplugInfo info = {};
    DWORD returned = 0;
    // Only a successful query showing neither removable media nor a hot-plug device clears the
    // drive; a failed query counts as hot-pluggable.
    if (DeviceIoControl(volume.get(), IOCTL_STORAGE_GET_HOTPLUG_INFO, nullptr, 0, &info, sizeof(info), &returned,
                        nullptr) &&
        info.mediaRemovable == 0 && info.deviceHotplug == 0)
        return false;
    return true;
}

std::vector<std::wstring> getFixedDrives() {
    std::vector<std::wstring> roots;
    // A first call without a buffer returns the size needed. The list holds null-terminated roots
    // such as "C:\" and ends with an empty string.
    DWORD length = GetLogicalDriveStringsW(0, nullptr);
    if (length == 0) return roots;
    std::wstring buffer(length + 1, L'\0');
    DWORD got = GetLogicalDriveStringsW(length, buffer.data());
    // A result above length means the buffer became too small between the two calls; the extra
    // zeroed character keeps the list terminated.
    if (got == 0 || got > length) return roots;
    for (const wchar_t* root = buffer.c_str(); *root; root += wcslen(root) + 1) {
        std::wstring name(root);
        // isHotplugDevice wants "C:", so the root's trailing separator is cut.
        if (GetDriveTypeW(root) == DRIVE_FIXED && !isHotplugDevice(name.substr(0, 2))) roots.push_back(name);
    }
    return roots;
}

double getDriveScore(const std::wstring& root, bool& ssd) { return scoreDrive(gatherFacts(root), ssd); }

std::wstring getBestDrive(bool& ssd) {
    std::vector<DriveFacts> drives;
    // The facts keep DriveFacts' defaults, DRIVE_FIXED and not hot-plug, which isCandidate
    // accepts; getFixedDrives has already filtered on both.
    for (const std::wstring& root : getFixedDrives()) drives.push_back(gatherFacts(root));
    return chooseBestDrive(drives, ssd);
}

double getFreeSpaceMB(const std::wstring& path) {
    std::uint64_t bytes = 0;
    // A failed query gives 0, the same as a full drive.
    return queryFreeBytes(path, bytes) ? static_cast<double>(bytes) * kBytesToMiB : 0;
}

double getUsableFreeSpaceMB(const std::wstring& path) {
    std::uint64_t bytes = 0;
    if (!queryFreeBytes(path, bytes)) return 0;
    std::wstring fileSystem;
    // queryFileSystem fails for a path below the root, so such a path is never refused for its
    // file system.
    if (queryFileSystem(path, fileSystem) && !isSuitableFileSystem(fileSystem)) return 0;
    return static_cast<double>(bytes) * kBytesToMiB;
}

std::wstring normalizePath(const std::wstring& path) {
    // For example, "C:/Games//Emu/" becomes "c:\games\emu", and "\\server\share" loses its leading
    // separators to become "server\share".
    std::wstring result = utility::text::toLower(path);
    for (wchar_t& c : result) {
        if (c == L'/') c = L'\\';
    }
    // One character is erased per match until no pair is left, so a run of three or more
    // separators also shrinks to one.
    for (std::size_t at; (at = result.find(L"\\\\")) != std::wstring::npos;) result.erase(at, 1);
    std::size_t first = result.find_first_not_of(L'\\');
    // An empty path, or one of only separators, yields the empty string.
    if (first == std::wstring::npos) return L"";
    result.erase(0, first);
    result.erase(result.find_last_not_of(L'\\') + 1);
    return result;
}

bool isValidPath(const std::wstring& path) {
    std::wstring normal = utility::text::trimSpaces(normalizePath(path));
    // At least a root such as "c:\" is needed. Its first three characters are queried as the
    // drive, and a missing drive or one with no free space rejects the path.
    if (normal.size() < 3) return false;
    std::uint64_t free = 0;
    if (!queryFreeBytes(normal.substr(0, 3), free) || free == 0) return false;
    std::wstring rest = utility::text::trimSpaces(normal.substr(3));
    // The drive's colon sits in the first three characters, so any colon found here is inside a
    // folder name.
    if (rest.find_first_of(L"/:*?\"<>|") != std::wstring::npos) return false;
    std::vector<std::wstring> parts = utility::text::split(rest, L'\\');
    // Every part followed by a separator must hold more than spaces.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (utility::text::trimSpaces(parts[i]).empty()) return false;
    }
    return true;
}

std::wstring resolvedPath(const std::wstring& path) {
    std::wstring existing = path;
    while (!existing.empty() && existing.back() == L'\\') existing.pop_back();
    // One trailing component is cut per failed lookup. For "D:\Games\New\App" with only "D:\Games"
    // present, existing ends as "D:\Games".
    while (!existing.empty() && GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::size_t cut = existing.find_last_of(L'\\');
        existing.resize(cut == std::wstring::npos ? 0 : cut);
    }
    if (existing.empty()) return L"";
    // A drive's bare "X:" names its current folder, not its root.
    if (existing.size() == 2 && existing[1] == L':') existing += L'\\';
    // Access 0 with backup semantics opens folders as well as files, for their metadata only.
    utility::UniqueFileHandle handle(CreateFileW(existing.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                                 FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return L"";
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is short, the call returns the size needed including the terminator, and
        // the loop resizes and tries again. Success returns a length without the terminator, below
        // the buffer size.
        DWORD length = GetFinalPathNameByHandleW(handle.get(), final.data(), static_cast<DWORD>(final.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return L"";
        if (length < final.size()) {
            final.resize(length);
            break;
        }
        final.resize(length);
    }
    // The "\\?\" prefix is dropped, so "\\?\C:\Games" becomes "C:\Games". A drive root ends as
    // "C:" once its trailing separator goes.
    if (final.compare(0, 4, L"\\\\?\\") == 0) final.erase(0, 4);
    while (!final.empty() && final.back() == L'\\') final.pop_back();
    // The part that did not exist is appended as typed, after the existing prefix's length; that
    // is "New\App" in the example above.
    std::wstring rest = path.substr(std::min(existing.size(), path.size()));
    while (!rest.empty() && rest.front() == L'\\') rest.erase(0, 1);
    return rest.empty() ? final : final + L"\\" + rest;
}

bool isSafeInstallFolder(const std::wstring& path, const std::wstring& windowsFolder) {
    // kMaxInstallFolder counts the raw string, surrounding spaces included.
    if (path.size() > kMaxInstallFolder || !isValidPath(path)) return false;
    const std::wstring trimmed = utility::text::trimSpaces(path);
    // This refuses relative and UNC paths; the size test also refuses a bare root such as "C:\".
    if (trimmed.size() < 4 || !isDriveLetter(trimmed[0]) || trimmed[1] != L':' || trimmed[2] != L'\\') return false;
    for (wchar_t c : trimmed) {
        if (c < 0x20) return false;
    }
    // Parts are trimmed before the test, so " .. " counts as ".." too.
    for (const std::wstring& part : utility::text::split(trimmed, L'\\')) {
        const std::wstring name = utility::text::trimSpaces(part);
        if (name == L"." || name == L"..") return false;
    }
    // The path is judged by where it leads, so a junction under an ordinary folder that points
    // into the Windows folder is caught.
    const std::wstring where = normalizePath(resolvedPath(trimmed));
    if (where.size() <= 3) return false;  // nothing of it exists, or it is a drive root
    const std::wstring windows = windowsFolder.empty() ? utility::usystem::systemWindowsFolder() : windowsFolder;
    if (windows.empty()) return false;
    const std::wstring system = normalizePath(resolvedPath(windows));
    if (system.empty()) return false;
    // The separator in the prefix keeps "c:\windowsapps" from counting as inside "c:\windows".
    // Both sides went through normalizePath, so case and separator style do not matter.
    return where != system && where.compare(0, system.size() + 1, system + L"\\") != 0;
}

void createShortcut(const std::wstring& linkName, const std::wstring& iconPath, const std::wstring& workingDir,
                    const std::wstring& targetPath, const std::wstring& arguments) {
    const char* const function = "helper::disk::createShortcut";
    LPITEMIDLIST desktopItem = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &desktopItem))) {
        writeLog(function, __LINE__, L"install 1 of create shortcut failed!");
        return;
    }
    // The desktop's item list is freed on every return below.
    utility::ScopeExit freeItem([&] { CoTaskMemFree(desktopItem); });
    wchar_t desktop[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(desktopItem, desktop)) {
        writeLog(function, __LINE__, L"install 2 of create shortcut failed!");
        return;
    }
    utility::UniqueCom<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid()))) {
        writeLog(function, __LINE__, L"install 3 of create shortcut failed!");
        return;
    }
    utility::UniqueCom<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid()))) {
        writeLog(function, __LINE__, L"install 4 of create shortcut failed!");
        return;
    }
    link->SetWorkingDirectory(workingDir.c_str());
    link->SetPath(targetPath.c_str());
    if (!arguments.empty()) link->SetArguments(arguments.c_str());
    link->SetIconLocation(iconPath.c_str(), 0);
    // The shortcut is written on the desktop as linkName followed by ".lnk".
    std::wstring linkPath = std::wstring(desktop) + L"\\" + linkName + L".lnk";
    file->Save(linkPath.c_str(), TRUE);
}

}  // namespace helper::disk
