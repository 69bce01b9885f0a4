/*
 * Unit checks for the install-folder helpers in ui/install_path.h, run on fixed tables. They cover
 * in-place normalisation of a typed folder, adjustment against a build variant's sub folder,
 * choice of drive advice from SSD flags and free space, and filling {1} and {2} in the advice
 * patterns. On failure, each table row reports its input, or its description for the advice cases.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "app/BuildVariant.h"
#include "ui/install_path.h"

namespace {

// "C:" under Wine and on most machines: a drive that exists and has room,
// which the adjustment needs before it normalises.
std::wstring systemDrive() {
    wchar_t windows[MAX_PATH] = {};
    // The Windows directory starts with its drive, so its first two characters give a drive such
    // as "C:" that exists on this machine.
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows, 2);
}

}  // namespace

TEST(InstallPath, Normalize) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"E:/MyGames/", L"E:\\MyGames\\"},
        {L"D:\\Tools\\Game", L"D:\\Tools\\Game\\"},
        {L"D:\\\\a", L"D:\\a\\"},
        // One pass that resumes behind each replaced pair: 3 leave 2, 4 leave 3.
        {L"D:\\\\\\a", L"D:\\\\a\\"},
        {L"D:\\\\\\\\a", L"D:\\\\\\a\\"},
        {L"D:/\\a", L"D:\\a\\"},
        {L"  D:\\a b  ", L"D:\\a b\\"},
        {L"D:\\x\\", L"D:\\x\\"},
        {L"\tD:", L"\tD:\\"},
        {L"", L""},
        {L"   ", L""},
    };
    for (const auto& [path, normal] : cases) {
        std::wstring value = path;
        // Normalisation edits the string in place, so a copy of each input is passed.
        ui::normalizeInstallPath(value);
        EXPECT_EQ(value, normal) << testing::PrintToString(std::wstring(path));
    }
}

TEST(InstallPath, AdjustFolder) {
    BuildVariant variant;
    variant.buildType = BuildType::Zavenor9;
    variant.language = L"cn";
    // The bare-drive rows below spell out the folder this variant yields, so changing the
    // variant's sub folder means changing those rows too.
    const std::wstring subFolder = variant.installSubFolder();
    // The adjustment checks that the drive is real before it normalises, so the rows are built on
    // a drive that exists rather than a fixed letter.
    const std::wstring d = systemDrive();

    const std::pair<std::wstring, std::wstring> cases[] = {
        {d, d + L"\\tolmq\\Game\\"},
        {d + L"\\", d + L"\\tolmq\\Game\\"},
        {d + L"/MyGames/", d + L"\\MyGames\\"},
        {d + L"\\Tools\\Game", d + L"\\Tools\\Game\\"},
        {d + L"\\GAMES\\x", d + L"\\GAMES\\x\\"},
        {d + L"\\Program Files", d + L"\\Program Files\\game\\"},
        // Invalid folders keep their spelling, doubled separator included.
        {d + L"\\a?b", d + L"\\a?b\\\\game\\"},
        // "game" at the very start does not count.
        {L"gamedir", L"gamedir\\\\game\\"},
    };
    for (const auto& [path, adjusted] : cases)
        EXPECT_EQ(ui::adjustInstallFolder(path, subFolder), adjusted) << testing::PrintToString(path);
}

TEST(InstallPath, AdviceDecision) {
    const std::wstring recommended = L"D:\\tolmq\\Game\\";
    struct Case {
        const char* what;
        bool advise;
        std::wstring path, recommendedPath;
        bool recommendedIsSSD, pathIsSSD;
        double freeMB;
        ui::PathAdvice advice;
    };
    using ui::PathAdvice;
    // SameDrive comes first and wins even when room is short. When asked, Ssd advice comes before
    // room. The letter comparison is case-sensitive, so "d:" differs from "D:". The room limit
    // sits at 17408 MiB: 17407.9 still warns and 17408 does not. With no recommendation, no SSD
    // advice is given, but zero free space still warns.
    const Case cases[] = {
        {"same drive silences everything", true, L"D:\\Other", recommended, true, false, 10, PathAdvice::SameDrive},
        {"lower-case drive letter differs", true, L"d:\\Other", recommended, true, false, 1e5, PathAdvice::Ssd},
        {"two-character recommendation", true, L"D:\\Other", L"D:", true, false, 1e5, PathAdvice::Ssd},
        {"path shorter than a drive", true, L"D", recommended, true, false, 1e5, PathAdvice::Ssd},
        {"SSD advice first", true, L"E:\\x", recommended, true, false, 10, PathAdvice::Ssd},
        {"no SSD advice unasked", false, L"E:\\x", recommended, true, false, 1e5, PathAdvice::None},
        {"unasked still warns of room", false, L"E:\\x", recommended, true, false, 10, PathAdvice::FreeSpace},
        {"chosen drive is an SSD", true, L"E:\\x", recommended, true, true, 1e5, PathAdvice::None},
        {"SSD off, 17407 MiB", true, L"E:\\x", recommended, false, false, 17407, PathAdvice::FreeSpace},
        {"SSD off, 17407.9 MiB", true, L"E:\\x", recommended, false, false, 17407.9, PathAdvice::FreeSpace},
        {"SSD off, 17408 MiB", true, L"E:\\x", recommended, false, false, 17408, PathAdvice::None},
        {"no recommendation", true, L"E:\\x", L"", true, false, 1e5, PathAdvice::None},
        {"drive not queryable", true, L"E:\\x", L"", true, false, 0, PathAdvice::FreeSpace},
    };
    for (const Case& c : cases) {
        // The arguments follow the Case fields' order except the first: advise, the chosen path,
        // the recommended path, then the two SSD flags and the free MiB.
        EXPECT_EQ(ui::choosePathAdvice(c.advise, c.path, c.recommendedPath, c.recommendedIsSSD, c.pathIsSSD, c.freeMB),
                  c.advice)
            << c.what;
    }
}

TEST(InstallPath, AdviceTexts) {
    // The Chinese edition's patterns (language table rows "advice_ssd" and "advice_space").
    const std::wstring ssd = L"该目录位于机械硬盘（{1}盘），可能会导致游戏卡顿，建议选择更流畅、稳定的固态硬盘（{2}盘）。需要更改吗？";
    const std::wstring space = L"该目录的磁盘可用空间较少，可能会影响安装游戏与下载资源，建议选择空间更大的{1}盘。需要更改吗？";
    // {1} takes the chosen drive's letter and {2} the recommended one; each "{n}" is replaced
    // whole.
    EXPECT_EQ(ui::ssdAdviceText(ssd, L'E', L'D'),
              L"该目录位于机械硬盘（E盘），可能会导致游戏卡顿，建议选择更流畅、稳定的固态硬盘（D盘）。需要更改吗？");
    // The free-space pattern has only {1}, which takes the recommended drive.
    EXPECT_EQ(ui::freeSpaceAdviceText(space, L'D'),
              L"该目录的磁盘可用空间较少，可能会影响安装游戏与下载资源，建议选择空间更大的D盘。需要更改吗？");
    // An empty path has no drive letter; no NUL may end up inside the text.
    EXPECT_EQ(ui::ssdAdviceText(ssd, L'\0', L'D'),
              L"该目录位于机械硬盘（盘），可能会导致游戏卡顿，建议选择更流畅、稳定的固态硬盘（D盘）。需要更改吗？");
    // An ASCII pattern shows the same substitution, independent of the edition's language text.
    EXPECT_EQ(ui::ssdAdviceText(L"HDD ({1}:) - SSD ({2}:)", L'E', L'D'), L"HDD (E:) - SSD (D:)");
}
