#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "support/test_support.h"
#include "utility/system_dll.h"

using namespace testing_support;
namespace system_dll = utility::system_dll;

namespace {
std::wstring systemFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}
}  // namespace

TEST(SystemDll, LoadsFromTheSystemFolderByBareNameOnly) {
    HMODULE module = system_dll::load(L"msimg32.dll");
    ASSERT_TRUE(module);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    EXPECT_EQ(0, lstrcmpiW(path, (systemFolder() + L"\\msimg32.dll").c_str())) << path;

    LogCapture log;
    for (const wchar_t* name : {L"..\\msimg32.dll", L"C:msimg32.dll", L"Z:\\tmp\\msimg32.dll", L"sub/msimg32.dll",
                                L"no_such_system.dll"}) {
        EXPECT_EQ(nullptr, system_dll::load(name)) << testing::PrintToString(std::wstring(name));
        EXPECT_TRUE(log.contains(std::wstring(name) + L" not loaded"));
    }
}

TEST(SystemDll, FunctionsAndPaths) {
    EXPECT_TRUE(system_dll::function<FARPROC>(L"msimg32.dll", "AlphaBlend"));
    LogCapture log;
    EXPECT_FALSE(system_dll::function<FARPROC>(L"msimg32.dll", "NoSuchFunction"));
    EXPECT_TRUE(log.contains(L"msimg32.dll has no NoSuchFunction"));
    EXPECT_EQ(system_dll::systemPath(L"taskkill.exe"), systemFolder() + L"\\taskkill.exe");
    EXPECT_EQ(system_dll::systemPath(L"..\\taskkill.exe"), L"");
}

// What Windows XP runs in place of the kernel32 functions it lacks; Wine
// has them all, so these are called directly.
TEST(SystemDll, OlderWindowsStandInsLockWaitAndCount) {
    namespace xp = system_dll::xp;
    SRWLOCK lock = SRWLOCK_INIT;
    long counted = 0;
    auto count = [&] {
        for (int i = 0; i < 20000; ++i) {
            xp::acquireSpinning(&lock);
            counted = counted + 1;
            xp::releaseSpinning(&lock);
        }
    };
    std::thread other(count);
    count();
    other.join();
    EXPECT_EQ(40000, counted);

    // A wait gives the lock up while it sleeps and holds it again after.
    CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
    xp::acquireSpinning(&lock);
    std::thread taker([&] {
        xp::acquireSpinning(&lock);
        counted = 0;
        xp::releaseSpinning(&lock);
    });
    const ULONGLONG start = GetTickCount64();
    while (counted != 0 && GetTickCount64() - start < 5000) xp::sleepBriefly(&condition, &lock, INFINITE, 0);
    EXPECT_EQ(0, counted);
    EXPECT_NE(nullptr, lock.Ptr);
    xp::releaseSpinning(&lock);
    taker.join();

    struct Reading {
        ULONGLONG last;
        DWORD now;
        ULONGLONG widened;
    };
    const Reading readings[] = {
        {0, 5, 5},
        {7, 7, 7},
        {0xFFFFFFF0ull, 0x10, 0x100000010ull},         // wrapped
        {0x2FFFFFFF0ull, 0xFFFFFFF5, 0x2FFFFFFF5ull},  // on in the third round
        {0x200000010ull, 0x0F, 0x30000000Full},        // just short of a whole round later
    };
    for (const Reading& r : readings)
        EXPECT_EQ(xp::widenedTickCount(r.last, r.now), r.widened) << std::hex << r.last << " " << r.now;
    const ULONGLONG first = xp::tickCountWidened();
    EXPECT_LE(first, xp::tickCountWidened());
    EXPECT_LE(GetTickCount() - static_cast<DWORD>(first), 1000u);
}
