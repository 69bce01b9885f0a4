// Files and drives: the drive choice as a table of drive facts, path checks
// and file classes on real temp files.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "support/test_support.h"
#include "utility/disk.h"
#include "utility/ufile.h"

using namespace testing_support;
namespace disk = helper::disk;

namespace {

// Bytes in one MiB, 2^20.
constexpr std::uint64_t MiB = 1048576;

// Marks both free space and file system as known and leaves type and hotplug at their defaults,
// which the cases treat as a candidate. Free MiB becomes bytes by truncation, so 17408.9 MiB is a
// little under 17409 MiB.
disk::DriveFacts drive(const wchar_t* root, double freeMiB, const wchar_t* fileSystem, bool trim) {
    disk::DriveFacts d;
    d.root = root;
    d.freeKnown = true;
    d.freeBytes = static_cast<std::uint64_t>(freeMiB * MiB);
    d.fileSystemKnown = true;
    d.fileSystem = fileSystem;
    d.trim = trim;
    return d;
}

}  // namespace

// Table cases for chooseBestDrive, then direct scoreDrive values.
TEST(DriveChoice, ScoresAndPicksTheBestDrive) {
    // E: is ruled out by its type, F: by its hotplug flag despite NTFS and TRIM, G: has an unknown
    // file system and H: has unknown free space.
    disk::DriveFacts removable = drive(L"E:\\", 900000, L"NTFS", false);
    removable.type = DRIVE_REMOVABLE;
    disk::DriveFacts hotplug = drive(L"F:\\", 900000, L"NTFS", true);
    hotplug.hotplug = true;
    disk::DriveFacts noFileSystem = drive(L"G:\\", 300, L"", false);
    noFileSystem.fileSystemKnown = false;
    disk::DriveFacts noFree = drive(L"H:\\", 0, L"NTFS", true);
    noFree.freeKnown = false;

    // best is the expected root, or "" when there is none. ssd is the flag expected back when a
    // drive is chosen.
    struct Case {
        const char* name;
        std::vector<disk::DriveFacts> drives;
        const wchar_t* best;
        bool ssd;
    } cases[] = {
        {"an SSD above 17 GiB beats a far larger HDD",
         {drive(L"C:\\", 20000, L"NTFS", true), drive(L"D:\\", 500000, L"NTFS", false)}, L"C:\\", true},
        {"no weighting at or below 17408 MiB",
         {drive(L"C:\\", 17000, L"NTFS", true), drive(L"D:\\", 17500, L"NTFS", false)}, L"D:\\", false},
        {"17408.9 MiB truncates to 17408: not weighted",
         {drive(L"C:\\", 17408.9, L"NTFS", true), drive(L"D:\\", 17409, L"FAT32", false)}, L"D:\\", false},
        {"17409 MiB is weighted",
         {drive(L"D:\\", 400000, L"NTFS", false), drive(L"C:\\", 17409, L"NTFS", true)}, L"C:\\", true},
        {"exFAT and ReFS score 0 but the first still wins when all do",
         {drive(L"C:\\", 90000, L"exFAT", true), drive(L"D:\\", 5000, L"ReFS", false)}, L"C:\\", false},
        {"any NTFS space beats exFAT",
         {drive(L"C:\\", 90000, L"exFAT", false), drive(L"D:\\", 10, L"NTFS", false)}, L"D:\\", false},
        {"the file-system name is compared case-sensitively",
         {drive(L"C:\\", 90000, L"ntfs", false), drive(L"D:\\", 10, L"NTFS", false)}, L"D:\\", false},
        {"ties keep the earlier drive",
         {drive(L"C:\\", 1000, L"NTFS", false), drive(L"D:\\", 1000, L"NTFS", false)}, L"C:\\", false},
        {"removable and hot-pluggable drives are not candidates",
         {removable, hotplug, drive(L"C:\\", 10, L"NTFS", false)}, L"C:\\", false},
        {"an unreadable file system does not disqualify", {drive(L"C:\\", 200, L"NTFS", false), noFileSystem},
         L"G:\\", false},
        {"unknown free space scores 0", {noFree, drive(L"C:\\", 1, L"NTFS", false)}, L"C:\\", false},
        {"no candidate at all", {removable, hotplug}, L"", false},
    };
    for (const Case& c : cases) {
        // ssd starts as the opposite of the expected value, so a match proves chooseBestDrive
        // wrote it.
        bool ssd = !c.ssd;
        EXPECT_EQ(disk::chooseBestDrive(c.drives, ssd), c.best) << c.name;
        // An empty best means no drive, and then ssd is not checked.
        if (*c.best) {
            EXPECT_EQ(ssd, c.ssd) << c.name;
        }
    }

    bool ssd = false;
    EXPECT_DOUBLE_EQ(disk::scoreDrive(drive(L"C:\\", 20000, L"NTFS", true), ssd), 20000000.0);
    EXPECT_TRUE(ssd);
    EXPECT_DOUBLE_EQ(disk::scoreDrive(drive(L"C:\\", 17408, L"NTFS", true), ssd), 17408.0);
    // exFAT scores 0 even with TRIM. Each call overwrites ssd, here with false.
    EXPECT_DOUBLE_EQ(disk::scoreDrive(drive(L"C:\\", 500, L"exFAT", true), ssd), 0.0);
    EXPECT_FALSE(ssd);
}

// On the test machine itself the chosen drive must be one of the fixed drives, or "" when there
// are none.
TEST(DriveChoice, TheMachinesBestDriveIsOneOfItsFixedDrives) {
    bool ssd = false;
    std::wstring best = disk::getBestDrive(ssd);
    auto fixed = disk::getFixedDrives();
    if (fixed.empty()) {
        EXPECT_EQ(best, L"");
    } else {
        EXPECT_NE(std::find(fixed.begin(), fixed.end(), best), fixed.end());
    }
    // Every root getFixedDrives reports must be DRIVE_FIXED to the system.
    for (const auto& root : fixed) EXPECT_EQ(GetDriveTypeW(root.c_str()), static_cast<UINT>(DRIVE_FIXED));
}

TEST(InstallPathCheck, NormalisesAndRejectsUnusablePaths) {
    struct Norm {
        const wchar_t* in;
        const wchar_t* out;
    } norms[] = {
        {L"d:/games//x/", L"d:\\games\\x"}, {L"D:\\", L"d:"}, {L"\\\\\\C:\\\\\\A\\", L"c:\\a"},
        {L"", L""}, {L"\\\\", L""},
    };
    // The cases show lowercasing, '/' turned into '\', repeated separators collapsed, leading and
    // trailing ones stripped, a bare root like "D:\" reduced to "d:", and separators alone reduced
    // to "".
    for (const Norm& n : norms) EXPECT_EQ(disk::normalizePath(n.in), n.out) << n.in;

    // C: exists in every Wine prefix, with free space.
    struct Case {
        const wchar_t* path;
        bool valid;
    } cases[] = {
        {L"C:\\", false},          {L"C:", false},         {L"c:/games//x/", true},
        {L"C:\\tolmq\\Game\\", true}, {L"  C:\\a  ", true},  {L"C:\\a\\ \\b", false},
        {L"C:\\a?b", false},       {L"C:\\a<b", false},    {L"C:\\a:b", false},
        {L"Q:\\games", false},     {L"tolmq\\Game\\", false},
    };
    // The table shows a drive root is invalid, surrounding spaces are accepted, and a segment of
    // one space is invalid. So are '?', '<' or ':' after the drive, the absent drive Q: and a
    // relative path.
    for (const Case& c : cases) EXPECT_EQ(disk::isValidPath(c.path), c.valid) << c.path;
}

TEST(FreeSpace, RootsAndLongerPaths) {
    // Free space on C:, in MB.
    double free = disk::getFreeSpaceMB(L"C:\\");
    EXPECT_GT(free, 0.0);
    // A longer path skips the file-system test and gives the plain free space.
    EXPECT_NEAR(disk::getUsableFreeSpaceMB(L"C:\\windows\\system32"), free, 64.0);
    // A drive that does not exist gives 0 from both functions, not an error.
    EXPECT_EQ(disk::getFreeSpaceMB(L"Q:\\x"), 0.0);
    EXPECT_EQ(disk::getUsableFreeSpaceMB(L"Q:\\x"), 0.0);
}

// FileHandle writes, reads and reopens a real file. MappedFile maps it, including the empty case.
TEST(FileClasses, HandleAndMappedFile) {
    TempDir dir;
    std::wstring path = dir.file(L"data.bin");
    utility::ufile::FileHandle file;
    // create makes the file, or empties it if it already exists.
    ASSERT_TRUE(file.create(path));
    // A zero-length write still succeeds.
    EXPECT_TRUE(file.write("", 0));
    EXPECT_TRUE(file.write("hello world", 11));
    file.close();
    EXPECT_FALSE(file.isOpen());

    ASSERT_TRUE(file.openRead(path));
    EXPECT_EQ(file.size(), 11u);
    // The buffer is zeroed and larger than the content, so read returns 11 and the text stays
    // terminated for STREQ.
    char buffer[32] = {};
    EXPECT_EQ(file.read(buffer, sizeof(buffer)), 11u);
    EXPECT_STREQ(buffer, "hello world");
    file.close();

    // openWrite keeps the content; create empties it.
    ASSERT_TRUE(file.openWrite(path, false));
    // Opening for writing and closing without a write leaves the 11 bytes in place.
    file.close();
    EXPECT_EQ(readFile(path), "hello world");
    // With false, a missing file is not created and the open fails. With true it is created.
    EXPECT_FALSE(file.openWrite(dir.file(L"absent.bin"), false));
    EXPECT_TRUE(file.openWrite(dir.file(L"absent.bin"), true));
    file.close();
    EXPECT_FALSE(file.openRead(dir.file(L"missing.bin")));

    utility::ufile::MappedFile mapped;
    ASSERT_TRUE(mapped.open(path));
    ASSERT_NE(mapped.data(), nullptr);
    EXPECT_EQ(std::string(mapped.data(), mapped.size()), "hello world");
    mapped.close();
    // close resets both size and data.
    EXPECT_EQ(mapped.size(), 0u);
    EXPECT_EQ(mapped.data(), nullptr);

    ASSERT_TRUE(file.create(dir.file(L"empty.bin")));
    file.close();
    ASSERT_TRUE(mapped.open(dir.file(L"empty.bin")));
    // Mapping an empty file succeeds but gives null data and size 0, so success cannot be read
    // from data().
    EXPECT_EQ(mapped.data(), nullptr);
    EXPECT_EQ(mapped.size(), 0u);
    EXPECT_FALSE(mapped.open(dir.file(L"missing.bin")));
}

TEST(FileFunctions, FoldersNamesAndShortcuts) {
    TempDir dir;
    LogCapture log;
    // Creates all three levels at once.
    EXPECT_TRUE(utility::ufile::makeDir(dir.file(L"a\\b\\c")));
    // A folder that already exists still counts as success.
    EXPECT_TRUE(utility::ufile::makeDir(dir.file(L"a\\b\\c")));
    ASSERT_TRUE(writeFile(dir.file(L"file"), "x"));
    // Fails when a file holds the name, and logs the error checked next.
    EXPECT_FALSE(utility::ufile::makeDir(dir.file(L"file")));
    EXPECT_TRUE(log.contains(L"make dir failed! error = "));

    // false drops the extension.
    EXPECT_EQ(utility::ufile::getFileName(L"C:\\a\\setup.exe", false), L"setup");
    EXPECT_EQ(utility::ufile::getFileName(L"C:\\a\\setup.exe", true), L"setup.exe");
    // With no folder part, the result is empty.
    EXPECT_EQ(utility::ufile::getFileName(L"setup.exe", true), L"");
    // A trailing backslash is ignored, and the parent keeps its own trailing separator.
    EXPECT_EQ(utility::ufile::getParentDir(L"C:\\a\\b\\"), L"C:\\a\\");
    EXPECT_EQ(utility::ufile::getParentDir(L"C:\\a\\b"), L"C:\\a\\");

    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    std::wstring name = L"zv shortcut test";
    // The desktop link is expected under the given name plus ".lnk".
    disk::createShortcut(name, L"C:\\windows\\notepad.exe", L"C:\\windows", L"C:\\windows\\notepad.exe", L"-x");
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
    std::wstring link = std::wstring(desktop) + L"\\" + name + L".lnk";
    EXPECT_TRUE(utility::ufile::fileExists(link));
    // Removes the test's link from the real desktop.
    DeleteFileW(link.c_str());
    CoUninitialize();
}

// isLinkFree must refuse a path that passes through any link, or a file that is a hard link, on
// the way from base.
TEST(FileFunctions, LinksOnTheWayAreRefused) {
    TempDir dir, elsewhere;
    const std::wstring base = dir.path();
    ASSERT_TRUE(utility::ufile::makeDir(base + L"\\plain\\inner"));
    ASSERT_TRUE(writeFile(base + L"\\plain\\inner\\note.data", "x"));
    ASSERT_TRUE(writeFile(elsewhere.file(L"secret.txt"), "secret"));
    ASSERT_TRUE(CreateHardLinkW((base + L"\\plain\\hard.data").c_str(), elsewhere.file(L"secret.txt").c_str(),
                                nullptr));
    // A folder's link: a junction on Windows; Wine 8 makes none, but shows a
    // Unix symbolic link to a folder as a reparse point. A file's symbolic
    // link needs Windows (Wine shows a Unix one as the file it leads to).
    const auto folderLink = [&](const std::wstring& link) {
        // Tries a junction first and falls back to a Unix symbolic link.
        return makeJunction(link, elsewhere.path()) || makeUnixLink(link, elsewhere.path());
    };
    const bool links = folderLink(base + L"\\link") && folderLink(base + L"\\plain\\deeplink");
    struct Case {
        std::wstring path;
        bool linkFree;
        bool needsLinks;
    };
    // A path need not exist yet. The third case is checked before the run makes it.
    const Case cases[] = {
        {base + L"\\plain\\inner\\note.data", true, false},
        {base + L"\\plain\\inner\\", true, false},
        {base + L"\\plain\\not\\yet\\there.data", true, false},  // made by the run itself
        {base + L"\\plain\\hard.data", false, false},
        {elsewhere.path() + L"\\note.data", false, false},  // not below the base
        {base + L"\\link", false, true},
        {base + L"\\link\\note.data", false, true},
        {base + L"\\plain\\deeplink\\note.data", false, true},
    };
    for (const Case& c : cases) {
        if (c.needsLinks && !links) continue;
        EXPECT_EQ(utility::ufile::isLinkFree(base, c.path), c.linkFree) << c.path;
    }
    EXPECT_TRUE(links) << "neither a junction nor a Unix link could be made";
    // Removes the links, whichever kind was made, before the TempDirs go out of scope.
    for (const wchar_t* link : {L"\\link", L"\\plain\\deeplink"}) {
        removeUnixLink(base + link);
        RemoveDirectoryW((base + link).c_str());
    }
}
