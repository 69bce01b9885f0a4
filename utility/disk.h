#pragma once
// Whole drives: solid-state test, free space, the best drive for the
// emulator, whether a typed path may be an install folder, and the desktop
// shortcut. The drive choice works on gathered facts, so its rules are
// plain arithmetic; the queries that gather them are thin.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace helper::disk {

constexpr double kBytesToMiB = 9.5367431640625e-7;  // 2^-20
constexpr long long kSsdWeightAboveMiB = 17408;      // 17 GiB
constexpr double kSsdWeight = 1000.0;

// What the drive choice needs to know about one drive root ("C:\").
struct DriveFacts {
    std::wstring root;
    UINT type = DRIVE_FIXED;
    bool hotplug = false;
    bool freeKnown = false;
    std::uint64_t freeBytes = 0;
    bool fileSystemKnown = false;  // GetVolumeInformationW succeeded
    std::wstring fileSystem;
    bool trim = false;
};

// A fixed, not hot-pluggable drive may hold the emulator.
bool isCandidate(const DriveFacts& facts);
// Free MiB, 0 for file systems other than FAT32 and NTFS, times 1000 for an
// SSD with more than 17408 MiB free.
double scoreDrive(const DriveFacts& facts, bool& ssd);
// The candidate with the highest score, the earlier one on ties; empty root
// when there is no candidate.
std::wstring chooseBestDrive(const std::vector<DriveFacts>& drives, bool& ssd);

// "\\.\C:" queries: TRIM support, removable or hot-pluggable.
bool isSSD(const std::wstring& driveName);
bool isHotplugDevice(const std::wstring& driveName);
std::vector<std::wstring> getFixedDrives();
double getDriveScore(const std::wstring& root, bool& ssd);
std::wstring getBestDrive(bool& ssd);

double getFreeSpaceMB(const std::wstring& path);
// 0 when the path names a root whose file system is neither FAT32 nor NTFS.
double getUsableFreeSpaceMB(const std::wstring& path);

// Lower case, "\" separators, no doubled, leading or trailing separators.
std::wstring normalizePath(const std::wstring& path);
bool isValidPath(const std::wstring& path);

// Longest install folder accepted from the user's side: the program is not
// long-path aware and the emulator puts its own folders below.
constexpr std::size_t kMaxInstallFolder = 200;
// Where `path` leads: its longest existing part with links, junctions, short
// names and "." or ".." resolved, then the rest as written. Empty when
// nothing of it exists.
std::wstring resolvedPath(const std::wstring& path);
// An install folder that another program of the user may have chosen (the
// registry), to be written by an elevated run: valid as a typed one, a full
// "X:\..." path of at most kMaxInstallFolder characters without control
// characters or "." and ".." parts, and, where it leads, neither a drive
// root nor inside `windowsFolder` (empty: the system's).
bool isSafeInstallFolder(const std::wstring& path, const std::wstring& windowsFolder = L"");

// Needs COM on the calling thread; failures are only logged.
void createShortcut(const std::wstring& linkName, const std::wstring& iconPath, const std::wstring& workingDir,
                    const std::wstring& targetPath, const std::wstring& arguments);

}  // namespace helper::disk
