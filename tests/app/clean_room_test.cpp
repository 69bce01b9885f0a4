// The folder the emulator's installer runs from: who may open it, what it
// holds and that it goes away.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "app/clean_room.h"
#include "clean_rooms.h"
#include "support/test_support.h"
#include "utility/ufile.h"
#include "utility/unique_any.h"

using namespace testing_support;

namespace {

std::wstring testInstaller(const wchar_t* variant) {
    return binPath(std::wstring(L"testca\\zvinst_") + variant + L".exe");
}

struct Entry {
    std::wstring sid;
    ACCESS_MASK mask;
    BYTE flags;
};

// Whether `descriptor`'s DACL is protected, and its entries.
bool readDacl(PSECURITY_DESCRIPTOR descriptor, bool& isProtected, std::vector<Entry>& entries) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) return false;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            entries.push_back({L"not an allowing entry", 0, header->AceFlags});
            continue;
        }
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        wchar_t* text = nullptr;
        ConvertSidToStringSidW(&ace->SidStart, &text);
        entries.push_back({text ? text : L"?", ace->Mask, header->AceFlags});
        LocalFree(text);
    }
    return true;
}

bool readDacl(const std::wstring& path, bool& isProtected, std::vector<Entry>& entries) {
    utility::UniqueHLocal descriptor;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put())) != ERROR_SUCCESS)
        return false;
    return readDacl(descriptor.get(), isProtected, entries);
}

bool onWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

void expectAdministratorsAndSystemOnly(const std::vector<Entry>& entries, bool inherited) {
    const wchar_t* sids[] = {L"S-1-5-32-544", L"S-1-5-18"};  // Administrators, SYSTEM
    ASSERT_EQ(entries.size(), 2u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].sid, sids[i]);
        EXPECT_EQ(entries[i].mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
        if (!inherited) {
            EXPECT_EQ(entries[i].flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        }
    }
}

}  // namespace

TEST(CleanRoom, OnlyAdministratorsAndSystemMayOpenTheFolderAndTheCopy) {
    // The descriptor the folder is made with: protected, two entries, both
    // handed on to everything inside.
    utility::UniqueHLocal descriptor = app::cleanRoomSecurity();
    ASSERT_TRUE(descriptor);
    bool isProtected = false;
    std::vector<Entry> entries;
    ASSERT_TRUE(readDacl(descriptor.get(), isProtected, entries));
    EXPECT_TRUE(isProtected);
    expectAdministratorsAndSystemOnly(entries, false);

    app::CleanRoom room = app::CleanRoom::enter(testInstaller(L"signed"));
    ASSERT_TRUE(room);
    EXPECT_EQ(utility::ufile::getParentDir(room.folder()), app::cleanRoomParent() + L"\\");
    EXPECT_EQ(readFile(room.program()), readFile(testInstaller(L"signed")));
    if (onWine()) {
        // Wine keeps no ACL on files: it turns the DACL into Unix mode bits
        // and reads a DACL back from them, and a copy inherits nothing. The
        // folder still lets neither other users nor everyone in.
        entries.clear();
        ASSERT_TRUE(readDacl(room.folder(), isProtected, entries));
        for (const Entry& entry : entries) {
            EXPECT_NE(entry.sid, L"S-1-1-0");       // Everyone
            EXPECT_NE(entry.sid, L"S-1-5-32-545");  // Users
            EXPECT_NE(entry.sid, L"S-1-5-11");      // Authenticated users
        }
        return;
    }
    for (const std::wstring& path : {room.folder(), room.program()}) {
        SCOPED_TRACE(path);
        entries.clear();
        ASSERT_TRUE(readDacl(path, isProtected, entries));
        EXPECT_EQ(isProtected, path == room.folder());
        // The copy carries the folder's two entries, inherited.
        expectAdministratorsAndSystemOnly(entries, path == room.program());
    }
}

TEST(CleanRoom, GoesAwayWithEverythingInItAndLeavesNothingWhenRefused) {
    struct Case {
        const wchar_t* source;
        app::CleanRoom::Entry entry;
    };
    const Case cases[] = {
        {L"signed", app::CleanRoom::Entry::Ready},
        {L"unsigned", app::CleanRoom::Entry::Untrusted},
        {L"tampered", app::CleanRoom::Entry::Untrusted},
        {L"otherpublisher", app::CleanRoom::Entry::Untrusted},
        {nullptr, app::CleanRoom::Entry::NoRoom},  // no such file
    };
    const std::vector<std::wstring> before = cleanRooms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source ? c.source : L"missing");
        std::wstring folder;
        {
            app::CleanRoom room =
                app::CleanRoom::enter(c.source ? testInstaller(c.source) : binPath(L"testca\\no_such.exe"));
            EXPECT_EQ(room.entry(), c.entry);
            if (room) {
                folder = room.folder();
                // What the program leaves behind goes with it, a folder too.
                ASSERT_TRUE(writeFile(folder + L"\\setup.log", "x"));
                ASSERT_TRUE(utility::ufile::makeDir(folder + L"\\unpacked\\bin"));
                ASSERT_TRUE(writeFile(folder + L"\\unpacked\\bin\\a.dll", "x"));
            }
        }
        if (!folder.empty()) {
            EXPECT_FALSE(utility::ufile::fileExists(folder));
        }
        EXPECT_EQ(cleanRooms(), before);
    }
}

// What ran in the room may leave links out of it: the clean-up removes a
// link and never what it leads to. A junction on Windows; under Wine a Unix
// symbolic link to a folder, which Wine shows as a reparse point but cannot
// remove (the room then stays, scheduled for the next restart).
TEST(CleanRoom, TheCleanUpNeverFollowsALinkOutOfTheRoom) {
    TempDir outside;
    ASSERT_TRUE(writeFile(outside.file(L"keep.txt"), "keep"));
    ASSERT_TRUE(utility::ufile::makeDir(outside.file(L"inner")));
    ASSERT_TRUE(writeFile(outside.file(L"inner\\keep.txt"), "keep"));
    std::wstring folder, link;
    {
        app::CleanRoom room = app::CleanRoom::enter(testInstaller(L"signed"));
        ASSERT_TRUE(room);
        folder = room.folder();
        ASSERT_TRUE(utility::ufile::makeDir(folder + L"\\unpacked"));
        link = folder + L"\\unpacked\\leads-out";
        ASSERT_TRUE(makeJunction(link, outside.path()) || makeUnixLink(link, outside.path()));
        // A second name of a file outside goes as a name.
        ASSERT_TRUE(CreateHardLinkW((folder + L"\\hard.txt").c_str(), outside.file(L"keep.txt").c_str(), nullptr));
    }
    EXPECT_EQ(readFile(outside.file(L"keep.txt")), "keep");
    EXPECT_EQ(readFile(outside.file(L"inner\\keep.txt")), "keep");
    EXPECT_FALSE(utility::ufile::fileExists(folder + L"\\hard.txt"));
    if (!onWine()) EXPECT_FALSE(utility::ufile::fileExists(folder));
    removeUnixLink(link);
    removeTree(folder);
}
