#include "ui/progress_text.h"

#include <algorithm>
#include <climits>

#include "utility/text.h"

namespace ui {

namespace {

constexpr float kToMiB = 9.5367431640625e-7f;  // 2^-20
constexpr float kToKiB = 9.765625e-4f;         // 2^-10

// Single precision, as the label has always used: a few values at a
// rounding edge show differently than through double. Rounded as "%0.2f"
// does (to nearest, a tie to even), without printf's formatter: the float's
// 24 significant bits times 100 fit a double exactly. A size: never negative.
std::wstring twoDecimals(float value) {
    const double hundredths = static_cast<double>(value) * 100.0;
    long long whole = static_cast<long long>(hundredths);
    const double fraction = hundredths - static_cast<double>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && whole % 2 == 1)) ++whole;
    std::wstring text = utility::text::decimal(whole / 100);
    text += L'.';
    text += static_cast<wchar_t>(L'0' + whole % 100 / 10);
    text += static_cast<wchar_t>(L'0' + whole % 10);
    return text;
}

int positiveMod(int value, int modulus) { return ((value % modulus) + modulus) % modulus; }

const wchar_t* const kTips[9] = {
    L"全新功能，手机远程控制模拟器，免费无限制",
    L"不在电脑前，手机随时远程做日常，不废手机不耗电",
    L"深度融合云技术，电脑秒变N台云手机，24h在线玩",
    L"全新Vellin9，突破性能极限，重新定义“硬核模拟器”",
    L"整体性能提升30%，帧率提升10~15帧（80%游戏实测）",
    L"3秒启动，启动模拟器快如闪电（Intel 12600K实测）",
    L"全新功能，手机远程控制模拟器，免费无限制",
    L"不在电脑前，手机随时远程做日常，不废手机不耗电",
    L"深度融合云技术，电脑秒变N台云手机，24h在线玩",
};

}  // namespace

int downloadPercent(std::uint64_t downloaded, std::uint64_t total) {
    if (total == 0) return 0;
    // Divide first: the model keeps the same value, and the two must agree.
    const double percent = static_cast<double>(downloaded) / static_cast<double>(total) * 100.0;
    // A sender may claim more than the total; never convert out of range.
    return percent >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(percent);
}

std::wstring downloadSizeText(std::uint64_t downloaded, std::uint64_t total) {
    std::wstring text;
    if (downloaded >= 1048576)  // counts of 4 GiB and more included
        text = twoDecimals(static_cast<float>(downloaded) * kToMiB) + L"M";
    else if (downloaded >= 1024)
        text = twoDecimals(static_cast<float>(downloaded) * kToKiB) + L"KB";
    else
        text = L"B";
    if (total == 0) return text;
    return text + L"/" + twoDecimals(static_cast<float>(total) * kToMiB) + L"M";
}

std::wstring downloadStatusText(const std::wstring& downloading, const std::wstring& downloadingPercent, int percent) {
    if (percent < 0) return downloading;
    return utility::text::fillIn(downloadingPercent, {utility::text::decimal(percent)});
}

int downloadBarValue(int percent) {
    // 64-bit product: percent is unchecked input from a message's sizes.
    return static_cast<int>(std::max<long long>(3, static_cast<long long>(percent) * 63 / 100));
}

int creepTick(int& creepStep) {
    if (creepStep > 35) creepStep = 36;
    const int value = creepStep + 63;
    ++creepStep;
    return value;
}

const wchar_t* nextInstallTip(BuildType buildType, int& tipIndex) {
    // The index is shared by all types; reduce it before use so a value left
    // by another rotation never reads past the table.
    if (buildType == BuildType::Zavenor9) {
        const int index = positiveMod(tipIndex, 6);
        tipIndex = (index + 1) % 6;
        return kTips[3 + index];
    }
    if (buildType == BuildType::Zavenor5 || buildType == BuildType::Zavenor5x64) {
        const int index = positiveMod(tipIndex, 3);
        tipIndex = (index + 1) % 3;
        return kTips[index];
    }
    return nullptr;
}

std::wstring apkProgressText(const std::wstring& downloadingText2, const std::wstring& colon,
                             const std::wstring& gameName, int doneCount,
                             int entryCount, std::uint64_t downloaded, std::uint64_t total) {
    std::wstring text = downloadingText2 + L" " + gameName;
    if (entryCount >= 2)
        text += L" (" + utility::text::decimal(doneCount) + L"/" + utility::text::decimal(entryCount) + L")" + colon;
    else
        text += colon;
    const std::uint64_t downloadedMiB = downloaded / 1048576;
    if (downloadedMiB != 0)
        text += utility::text::decimal(downloadedMiB) + L"M / ";
    else
        text += utility::text::decimal(downloaded / 1024) + L"KB / ";
    text += utility::text::decimal(total / 1048576) + L"M (<c #268fd6>" + utility::text::decimal(downloadPercent(downloaded, total)) +
            L"%</c>)";
    return text;
}

int apkBarValue(int percent) {
    if (percent == 1 || percent == 2) return 3;
    if (percent >= 100) return 99;
    return percent;
}

int apkInstallTick(int& step, bool& finished) {
    const int before = step;
    ++step;
    finished = false;
    if (before == 0 || before == 1) {
        step = 3;
    } else if (step >= 98) {
        step = 98;
        finished = true;
    }
    return step;
}

}  // namespace ui
