#include <gtest/gtest.h>

#include <windows.h>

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
