#include <gtest/gtest.h>

#include <windows.h>
#include <delayimp.h>

#include <cstring>
#include <thread>

#include "support/test_support.h"
#include "utility/system_dll.h"

using namespace testing_support;
namespace system_dll = utility::system_dll;

extern "C" IMAGE_DOS_HEADER __ImageBase;
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* entry);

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

namespace {
// One delay-loaded function as the linker lays it out in the image, its DLL
// already loaded as `loaded`.
struct DelayedImport {
    char dll[16];
    struct {
        WORD hint;
        char name[24];
    } byName;
    IMAGE_THUNK_DATA lookup[2];
    FARPROC entry[2];
    HMODULE module;
    ImgDelayDescr descriptor;

    FARPROC resolve(const char* dllName, const char* function, HMODULE loaded) {
        auto rva = [](const void* p) {
            return static_cast<RVA>(static_cast<const BYTE*>(p) - reinterpret_cast<const BYTE*>(&__ImageBase));
        };
        strcpy(dll, dllName);
        strcpy(byName.name, function);
        lookup[0].u1.AddressOfData = rva(&byName);
        module = loaded;
        descriptor = {dlattrRva, rva(dll), rva(&module), rva(entry), rva(lookup), 0, 0, 0};
        return __delayLoadHelper2(&descriptor, &entry[0]);
    }
};
DelayedImport g_pton, g_ntop, g_random;  // in the image, as the helper expects
}  // namespace

// XP's ws2_32 lacks inet_pton and inet_ntop, and it has no bcrypt.dll; here
// kernel32 stands in for a DLL without them.
TEST(SystemDll, DelayLoadedFunctionsOlderWindowsLackFailEachCall) {
    const HMODULE lacking = GetModuleHandleW(L"kernel32.dll");
    LogCapture log;
    using Pton = INT(WINAPI*)(INT, PCSTR, PVOID);
    using Ntop = PCSTR(WINAPI*)(INT, const VOID*, PSTR, size_t);
    using Random = LONG(WINAPI*)(void*, PUCHAR, ULONG, ULONG);
    auto pton = reinterpret_cast<Pton>(g_pton.resolve("ws2_32.dll", "inet_pton", lacking));
    auto ntop = reinterpret_cast<Ntop>(g_ntop.resolve("ws2_32.dll", "inet_ntop", lacking));
    auto random = reinterpret_cast<Random>(g_random.resolve("bcrypt.dll", "BCryptGenRandom", lacking));
    ASSERT_TRUE(pton && ntop && random);
    EXPECT_EQ(reinterpret_cast<FARPROC>(pton), g_pton.entry[0]);  // later calls go straight to it

    const INT kIPv4 = 2;  // AF_INET
    unsigned char bytes[16] = {};
    char text[64] = "unchanged";
    EXPECT_EQ(0, pton(kIPv4, "127.0.0.1", bytes));  // not taken for an address
    EXPECT_EQ(nullptr, ntop(kIPv4, bytes, text, sizeof(text)));
    EXPECT_STREQ("unchanged", text);
    EXPECT_NE(0, random(nullptr, bytes, sizeof(bytes), 2));
    EXPECT_TRUE(log.contains(L"ws2_32.dll has no inet_pton"));
    EXPECT_TRUE(log.contains(L"bcrypt.dll has no BCryptGenRandom"));
}
