/*
 * Checks the progress helpers in ui/progress_text.h against fixed tables of inputs and expected
 * outputs. It covers download percent, size and status text, the creeping install counter, install
 * tip rotation per build type, and game-package text and bar values. The tick and tip helpers take
 * their counter by reference, so each test passes one variable through successive calls and then
 * checks the value left in it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ui/progress_text.h"

namespace {

// One binary megabyte, the divisor behind the M unit in expected strings: 13107200 / kMiB = 12.5,
// shown as 12.50M.
constexpr std::uint64_t kMiB = 1048576;

// Expected tips, compared by content with what nextInstallTip returns.
const wchar_t* const kRow0 = L"全新功能，手机远程控制模拟器，免费无限制";
const wchar_t* const kRow1 = L"不在电脑前，手机随时远程做日常，不废手机不耗电";
const wchar_t* const kRow2 = L"深度融合云技术，电脑秒变N台云手机，24h在线玩";
const wchar_t* const kRow3 = L"全新Vellin9，突破性能极限，重新定义“硬核模拟器”";
const wchar_t* const kRow4 = L"整体性能提升30%，帧率提升10~15帧（80%游戏实测）";
const wchar_t* const kRow5 = L"3秒启动，启动模拟器快如闪电（Intel 12600K实测）";

}  // namespace

// 13107200 * 100 / 300000000 is 4.37 and expects 4, so the percent truncates. A zero total gives 0
// instead of dividing, 600 of 300 is not clamped at 100, and a count too large for int expects
// INT_MAX.
TEST(DownloadProgress, PercentTruncatesAndSurvivesOddTotals) {
    struct Case {
        std::uint64_t downloaded, total;
        int percent;
    };
    const Case cases[] = {
        {13107200, 300000000, 4},
        {299999999, 300000000, 99},
        {300000000, 300000000, 100},
        {0, 300000000, 0},
        {5, 0, 0},
        {600, 300, 200},
        {~0ull, 1, INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::downloadPercent(c.downloaded, c.total), c.percent) << c.downloaded << " of " << c.total;
}

// Below 1024 bytes the text is a bare "B" with no number. Below kMiB it is KB with two decimals,
// so kMiB - 1 reads 1024.00KB, not 1.00M. The total is always in M: 300000000 / 1048576 = 286.10.
TEST(DownloadProgress, SizeTextPicksUnitByDownloadedCount) {
    struct Case {
        std::uint64_t downloaded, total;
        const wchar_t* text;
    };
    const Case cases[] = {
        {13107200, 300000000, L"12.50M/286.10M"},
        {512, 300000000, L"B/286.10M"},
        {1023, 300000000, L"B/286.10M"},
        {1024, 300000000, L"1.00KB/286.10M"},
        {3000, 300000000, L"2.93KB/286.10M"},
        {kMiB - 1, 300000000, L"1024.00KB/286.10M"},
        {kMiB, 300000000, L"1.00M/286.10M"},
        // Through double alone this count would read 16.02M.
        {16792945, 300000000, L"16.01M/286.10M"},
        // Exact halves round to the even hundredth.
        {kMiB + kMiB / 8, 0, L"1.12M"},
        {1408, 29 * kMiB / 8, L"1.38KB/3.62M"},
        // Above 32 bits: no wrap-around to a small count.
        {(1ull << 32) + 3 * kMiB, 5ull << 32, L"4099.00M/20480.00M"},
        // No length from the server: what arrived, and no made-up total.
        {13107200, 0, L"12.50M"},
        {3000, 0, L"2.93KB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::downloadSizeText(c.downloaded, c.total), c.text) << c.downloaded << " of " << c.total;
}

// {1} in the percent template is replaced by the percent wherever it sits, and -1 selects the
// plain text. The bar cases scale percent to 63 with a floor of 3: 7 gives 4, 50 gives 31, and 6
// and -5 give 3.
TEST(DownloadProgress, StatusTextAndBar) {
    const std::wstring cn = L"正在下载游戏相关文件", cnPercent = L"正在下载游戏相关文件({1}%)";
    EXPECT_EQ(ui::downloadStatusText(cn, cnPercent, 0), L"正在下载游戏相关文件(0%)");
    EXPECT_EQ(ui::downloadStatusText(cn, cnPercent, -1), L"正在下载游戏相关文件");  // no length known
    EXPECT_EQ(ui::downloadStatusText(L"Oyun dosyaları indiriliyor", L"Oyun dosyaları indiriliyor (%{1})", 42),
              L"Oyun dosyaları indiriliyor (%42)");

    const std::pair<int, int> bars[] = {{0, 3}, {1, 3}, {2, 3}, {5, 3}, {6, 3}, {7, 4}, {50, 31}, {100, 63}, {-5, 3}};
    for (const auto& [percent, bar] : bars) EXPECT_EQ(ui::downloadBarValue(percent), bar) << percent;
}

// creepStep starts at 0, and tick n returns 62 + n. It reaches 99 at tick 37 and then holds there
// through tick 45.
TEST(InstallProgress, CreepClimbsFrom63AndStopsAt99) {
    int creepStep = 0;
    for (int tick = 1; tick <= 45; ++tick) {
        const int expected = tick <= 37 ? 62 + tick : 99;
        EXPECT_EQ(ui::creepTick(creepStep), expected) << "tick " << tick;
    }
}

// Each case calls nextInstallTip once per expected text and then checks the index it leaves. Type
// 3 cycles through six rows and types 4 and 5 through three. Out-of-range starts such as 5 or -1
// still yield a row of the table.
TEST(InstallTips, RotationPerBuildType) {
    struct Case {
        int buildType;
        int startIndex;
        std::vector<const wchar_t*> texts;
        int endIndex;
    };
    const Case cases[] = {
        // Rows 3..8; rows 6..8 repeat rows 0..2.
        {3, 0, {kRow3, kRow4, kRow5, kRow0, kRow1, kRow2, kRow3}, 1},
        {4, 0, {kRow0, kRow1, kRow2, kRow0}, 1},
        {5, 1, {kRow1, kRow2, kRow0}, 1},
        // An index left by a longer rotation stays inside the table.
        {4, 5, {kRow2, kRow0}, 1},
        {3, -1, {kRow2, kRow3}, 1},
    };
    for (const Case& c : cases) {
        int tipIndex = c.startIndex;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const wchar_t* tip = ui::nextInstallTip(static_cast<BuildType>(c.buildType), tipIndex);
            ASSERT_NE(tip, nullptr) << "type " << c.buildType << " call " << i;
            EXPECT_EQ(std::wstring(tip), c.texts[i]) << "type " << c.buildType << " call " << i;
        }
        EXPECT_EQ(tipIndex, c.endIndex) << "type " << c.buildType;
    }

    // These build types have no tips, so the call returns null and leaves the index untouched.
    for (int buildType : {0, 1, 2, 6, -1}) {
        int tipIndex = 2;
        EXPECT_EQ(ui::nextInstallTip(static_cast<BuildType>(buildType), tipIndex), nullptr) << buildType;
        EXPECT_EQ(tipIndex, 2) << buildType;
    }
}

// The (done/count) group appears only when the count is above 1. Sizes are whole units: under kMiB
// they are shown in KB and truncated, so 1000 bytes reads 0KB. Totals are always in M, and a zero
// total shows 0%.
TEST(GamePackageProgress, TextShowsCountsSizesAndPercent) {
    struct Case {
        int doneCount, entryCount;
        std::uint64_t downloaded, total;
        const wchar_t* tail;  // after "下载中 Tolmara"
    };
    const Case cases[] = {
        {1, 1, 12 * kMiB, 300 * kMiB, L"：12M / 300M (<c #268fd6>4%</c>)"},
        {2, 3, 12 * kMiB, 300 * kMiB, L" (2/3)：12M / 300M (<c #268fd6>4%</c>)"},
        {1, 2, 12 * kMiB, 300 * kMiB, L" (1/2)：12M / 300M (<c #268fd6>4%</c>)"},
        {0, 0, 12 * kMiB, 300 * kMiB, L"：12M / 300M (<c #268fd6>4%</c>)"},
        {1, 1, kMiB - 1, 300 * kMiB, L"：1023KB / 300M (<c #268fd6>0%</c>)"},
        {1, 1, 1000, 300 * kMiB, L"：0KB / 300M (<c #268fd6>0%</c>)"},
        {1, 1, 300 * kMiB, 300 * kMiB, L"：300M / 300M (<c #268fd6>100%</c>)"},
        {1, 1, 0, 0, L"：0KB / 0M (<c #268fd6>0%</c>)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::apkProgressText(L"下载中", L"：", L"Tolmara", c.doneCount, c.entryCount, c.downloaded, c.total),
                  std::wstring(L"下载中 Tolmara") + c.tail)
            << c.doneCount << "/" << c.entryCount << " " << c.downloaded;
    }
    // The separator is inserted verbatim, here with a trailing space.
    EXPECT_EQ(ui::apkProgressText(L"Downloading", L": ", L"Tolmara", 2, 3, 12 * kMiB, 300 * kMiB),
              L"Downloading Tolmara (2/3): 12M / 300M (<c #268fd6>4%</c>)");
}

// 0 stays 0, 1 to 3 are raised to 3, and anything above 99 is capped at 99.
TEST(GamePackageProgress, DownloadBarStaysBetween3And99) {
    const std::pair<int, int> bars[] = {{0, 0}, {1, 3}, {2, 3}, {3, 3}, {50, 50}, {99, 99}, {100, 99}, {250, 99}};
    for (const auto& [percent, bar] : bars) EXPECT_EQ(ui::apkBarValue(percent), bar) << percent;
}

TEST(GamePackageProgress, InstallBarRestartsAt3AndFinishesAt98) {
    struct Case {
        int before, after;
        bool finished;
    };
    const Case cases[] = {
        {0, 3, false}, {1, 3, false}, {2, 3, false}, {3, 4, false}, {96, 97, false},
        {97, 98, true}, {98, 98, true}, {150, 98, true},
    };
    for (const Case& c : cases) {
        int step = c.before;
        // finished is preset to the opposite of the expected value, so the test proves the call
        // writes it in both directions.
        bool finished = !c.finished;
        EXPECT_EQ(ui::apkInstallTick(step, finished), c.after) << c.before;
        EXPECT_EQ(step, c.after) << c.before;
        EXPECT_EQ(finished, c.finished) << c.before;
    }

    // From a fresh start: 3, 4, ..., 98, one value per tick.
    int step = 0;
    bool finished = false;
    int ticks = 0;
    // The cap of 200 stops a helper that never finishes from looping forever. Values 3 through 98
    // take 96 ticks.
    for (int expected = 3; !finished && ticks < 200; ++expected, ++ticks)
        ASSERT_EQ(ui::apkInstallTick(step, finished), expected) << "tick " << ticks + 1;
    EXPECT_EQ(ticks, 96);
    EXPECT_EQ(step, 98);
}
