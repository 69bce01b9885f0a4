/*
 * Tests the machine identifier and where it comes from. adapterAddressText turns an 8-byte adapter
 * address into twelve hex digits, machineIdFromAddresses turns a list of them into an identifier,
 * and the tracker's getPcid prefers a registry value, then a data file, then the adapters. The
 * fixture writes the first two sources and removes them after each test, so a test that sets
 * neither falls through to the adapters.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "telemetry/machine_id.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"

using namespace testing_support;

TEST(MachineId, AdapterAddressTextSkipsAllZeroFields) {
    // The last two bytes are not printed, yet they still keep the address from counting as all
    // zero.
    const unsigned char mac[8] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x77, 0x88};
    EXPECT_EQ(rare::adapterAddressText(mac), L"001A2B3C4D5E");
    const unsigned char zero[8] = {};
    EXPECT_EQ(rare::adapterAddressText(zero), L"");
    // Only the first six bytes are shown, but all eight decide.
    const unsigned char tail[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(rare::adapterAddressText(tail), L"000000000000");
}

TEST(MachineId, DerivedFromSortedJoinedAddresses) {
    struct Case {
        std::vector<std::wstring> addresses;
        const wchar_t* id;
    };
    // One address gives 32 hex digits with no prefix; two or more give the count and a dash before
    // them.
    const Case cases[] = {
        {{}, L""},
        {{L"001A2B3C4D5E"}, L"7598b725a578ee13656d280b6520f326"},
        // Sorted before joining: the input order does not matter.
        {{L"001A2B3C4D5E", L"000A0B0C0D0E"}, L"2-c66c56a5a14b38fefa1beb46a6040a17"},
        {{L"000A0B0C0D0E", L"001A2B3C4D5E"}, L"2-c66c56a5a14b38fefa1beb46a6040a17"},
    };
    for (const Case& c : cases) EXPECT_EQ(rare::machineIdFromAddresses(c.addresses), c.id);

    // Seventeen adapters (duplicates count): the count in hexadecimal.
    std::wstring id = rare::machineIdFromAddresses(std::vector<std::wstring>(17, L"001A2B3C4D5E"));
    // 17 is 11 in hexadecimal; "11-" plus 32 digits makes 35 characters.
    EXPECT_EQ(id.substr(0, 3), L"11-");
    EXPECT_EQ(id.size(), 35u);
}

namespace {

class MachineIdSources : public ::testing::Test {
protected:
    // Removing both sources keeps one test's identifier from reaching the next.
    void TearDown() override {
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\zv\\reduvora");
        DeleteFileW(dataFile().c_str());
    }
    static std::wstring dataFile() { return utility::ufile::getAppDataDir() + L"\\ostrand_moravel.data"; }
    static void setRegistryId(const char* value) {
        utility::UniqueHKey key;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\zv\\reduvora", key.put()), ERROR_SUCCESS);
        RegSetValueExA(key.get(), "pcid", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(strlen(value) + 1));
    }
    static void setFileId(std::size_t bytes) {
        std::wstring text;
        // (bytes + 1) / 2 UTF-16 units always hold at least `bytes` bytes, so an odd count ends
        // halfway through a unit.
        for (std::size_t i = 0; i < (bytes + 1) / 2; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
        std::string raw(reinterpret_cast<const char*>(text.data()), bytes);
        ASSERT_TRUE(writeFile(dataFile(), raw));
    }
};

}  // namespace

// The registry value is used even when a file with enough bytes is present.
TEST_F(MachineIdSources, RegistryValueWinsOverTheFile) {
    setRegistryId("reg-machine-id");
    setFileId(64);
    rare::GoogleAnalytics tracker;
    EXPECT_EQ(tracker.getPcid(), L"reg-machine-id");
    // Computed once: a changed registry value is not read again.
    setRegistryId("other");
    EXPECT_EQ(tracker.getPcid(), L"reg-machine-id");
}

TEST_F(MachineIdSources, FileGivesUpToSixtyFourUnitsAndNeedsMoreThanThirtyBytes) {
    setFileId(31);
    // 31 bytes hold 15 whole units, "a" to "o"; the odd byte is dropped.
    EXPECT_EQ(rare::GoogleAnalytics().getPcid(), L"abcdefghijklmno");
    setFileId(200);
    // 200 bytes hold 100 units, of which only the first 64 are kept.
    std::wstring id = rare::GoogleAnalytics().getPcid();
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.substr(0, 3), L"abc");
    // 30 bytes are ignored: the identifier comes from the adapters instead.
    setFileId(30);
    EXPECT_NE(rare::GoogleAnalytics().getPcid().substr(0, 3), L"abc");
}
