/*
 * Checks the usystem helpers against what the operating system itself reports: GUID text, a named
 * mutex that can refuse a second creator, the Windows version, and RegKey reading values from a
 * scratch key under HKEY_CURRENT_USER. The RegKey tests share a fixture that deletes and recreates
 * that key before each test and deletes it after, so values written by one test never reach
 * another. Failure paths are checked through LogCapture, which collects the log lines the code
 * under test writes.
 */
#include <gtest/gtest.h>

#include <cwctype>

#include "support/test_support.h"
#include "utility/unique_any.h"
#include "utility/usystem.h"
#include "utility/windows_version.h"

using namespace testing_support;
namespace usystem = utility::usystem;

TEST(System, GuidTextHasLowerCaseThirdGroupOnly) {
    // Data2 and Data3 hold the same value 0xABCD, so only the letter case tells them apart:
    // formatGuid writes Data3 in lower case and every other group in upper case, with underscores
    // between groups.
    GUID g = {0xA1B2C3D4, 0xABCD, 0xABCD, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}};
    EXPECT_EQ(usystem::formatGuid(g), L"A1B2C3D4_ABCD_abcd_ABCD_EF0123456789");

    // A fresh GUID is 8+4+4+4+12 = 32 hex digits plus four underscores, 36 characters; the loop
    // walks the groups, expects letters in lower case exactly in group index 2, and steps over
    // each separator.
    std::wstring fresh = usystem::createGuidString();
    ASSERT_EQ(fresh.size(), 36u);
    const int groups[] = {8, 4, 4, 4, 12};
    std::size_t at = 0;
    for (int g2 = 0; g2 < 5; ++g2) {
        for (int i = 0; i < groups[g2]; ++i, ++at) {
            wchar_t c = fresh[at];
            ASSERT_TRUE(std::iswxdigit(c)) << at;
            if (std::iswalpha(c)) {
                EXPECT_EQ(g2 == 2, std::iswlower(c) != 0) << at;
            }
        }
        if (g2 < 4) {
            EXPECT_EQ(fresh[at++], L'_');
        }
    }
    // Two calls must give different GUIDs, so a result built from a fixed value would fail here.
    EXPECT_NE(fresh, usystem::createGuidString());
}

TEST(System, MutexRefusesASecondHolder) {
    const wchar_t name[] = L"ZvTestMutex{8C1B}";
    // The third argument makes createMutex fail when the named mutex already exists, so the next
    // call with it returns null while this handle is held.
    utility::UniqueHandle first(usystem::createMutex(name, false, true));
    ASSERT_TRUE(first);
    EXPECT_EQ(usystem::createMutex(name, false, true), nullptr);
    utility::UniqueHandle shared(usystem::createMutex(name, false, false));
    EXPECT_TRUE(shared);  // without the refuse flag the existing one is opened
    // Once both handles are closed the named object is gone, so a refusing create succeeds again.
    first.reset();
    shared.reset();
    utility::UniqueHandle again(usystem::createMutex(name, false, true));
    EXPECT_TRUE(again);
}

TEST(System, VersionCheckSeesTheRealVersion) {
    // RtlGetVersion is not subject to the compatibility shims that
    // GetVersionExW applies, so it is the reference for what we read.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtlGetVersion =
        reinterpret_cast<RtlGetVersionFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
    ASSERT_NE(rtlGetVersion, nullptr);
    OSVERSIONINFOW real = {};
    real.dwOSVersionInfoSize = sizeof(real);
    ASSERT_EQ(rtlGetVersion(&real), 0);
    // isVistaOrLater must agree with a major version above 5 in the real value read from ntdll.
    EXPECT_EQ(usystem::isVistaOrLater(), real.dwMajorVersion > 5) << real.dwMajorVersion;
    // What the system tells this manifest-less program is never above the truth.
    const utility::windows_version::Version told = utility::windows_version::reported();
    EXPECT_EQ(told.platform, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_GT(told.major, 5u);
    // major*100+minor orders versions, e.g. 6.2 gives 602 and 10.0 gives 1000, so the reported
    // pair may be lower than the real one but never higher.
    EXPECT_LE(told.major * 100 + told.minor, real.dwMajorVersion * 100 + real.dwMinorVersion);
}

// Gives each test an empty scratch key: SetUp removes any leftover tree before creating the key,
// and TearDown closes the fixture's handle before deleting the tree.
class RegKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kKey, key_.put()), ERROR_SUCCESS);
    }
    void TearDown() override {
        key_.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    }
    // Writes raw bytes with any type, so tests can store values without a terminator or larger
    // than RegRead accepts; the result is not checked.
    void setRaw(const char* name, DWORD type, const std::string& bytes) {
        RegSetValueExA(key_.get(), name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    }
    static constexpr char kKey[] = "Software\\ZvRegKeyTest";
    utility::UniqueHKey key_;
};

TEST_F(RegKeyTest, ReadsStringsAndRefusesWhatDoesNotFit) {
    // The explicit length 8 keeps the trailing null in the stored data, as a normal REG_SZ write
    // stores it.
    setRaw("pcid", REG_SZ, std::string("abc-123\0", 8));
    setRaw("raw", REG_BINARY, "xyz");                          // no terminator stored
    setRaw("big", REG_SZ, std::string(1500, 'q') + '\0');       // more than 1024 bytes
    utility::RegKey reg;
    ASSERT_EQ(reg.RegRegOpen(HKEY_CURRENT_USER, kKey, KEY_READ), ERROR_SUCCESS);
    std::string out = "unchanged";
    EXPECT_EQ(reg.RegRead("pcid", out), ERROR_SUCCESS);
    EXPECT_EQ(out, "abc-123");
    EXPECT_EQ(reg.RegRead("raw", out), ERROR_SUCCESS);
    EXPECT_EQ(out, "xyz");
    out = "unchanged";
    // The 1501-byte value does not fit, so RegRead answers ERROR_MORE_DATA and leaves out
    // untouched.
    EXPECT_EQ(reg.RegRead("big", out), ERROR_MORE_DATA);
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(reg.RegRead("missing", out), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegKeyTest, FailedOpenIsLoggedAndReadsAnswerMinusOne) {
    LogCapture log;
    utility::RegKey reg;
    EXPECT_NE(reg.RegRegOpen(HKEY_CURRENT_USER, "Software\\ZvRegKeyTest\\absent", KEY_READ), ERROR_SUCCESS);
    std::string out;
    // After the failed open the key handle stays null, so RegRead answers -1 without querying, and
    // each failure leaves a log line naming its method.
    EXPECT_EQ(reg.RegRead("pcid", out), -1);
    EXPECT_TRUE(log.contains(L"utility::RegKey::RegRegOpen\topen reg = Software\\ZvRegKeyTest\\absent, lastError = "));
    EXPECT_TRUE(log.contains(L"utility::RegKey::RegRead\tm_hKey is null, query reg = pcid"));
}
