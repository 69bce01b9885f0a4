// The shipped executable itself: 32-bit GUI, system DLLs only, and the
// manifest, icon and version a user's Windows reads.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "support/test_support.h"
#include "utility/text.h"

using namespace testing_support;

namespace {
// Frees the handle from LoadLibraryExW when the UniqueModule goes out of scope, so each test
// releases the mapped image even when an ASSERT returns early.
struct ModuleDeleter {
    void operator()(HMODULE m) const { FreeLibrary(m); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;

// Maps installer.exe from the binary folder only as an image resource, so none of its code runs
// and its imports are not resolved; on failure the pointer is empty, which each test checks with
// ASSERT_TRUE before reading.
UniqueModule loadImage() {
    return UniqueModule(LoadLibraryExW(binPath(L"installer.exe").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// An image-resource module handle carries flag bits in its low bits.
const BYTE* imageBase(HMODULE module) {
    // Clearing the two low bits gives the address of the mapped file's first byte, where the DOS
    // header sits.
    return reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(module) & ~ULONG_PTR(3));
}
}  // namespace

TEST(Executable, Pe32GuiImportingOnlySystemDlls) {
    UniqueModule module = loadImage();
    ASSERT_TRUE(module);
    const BYTE* base = imageBase(module.get());
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // e_lfanew is the offset of the NT headers; they are read with the 32-bit layout, and the
    // Machine and Magic checks below confirm that layout applies.
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

    // Lower-case names only, because each imported name is lowered before the lookup.
    const std::set<std::string> system = {
        "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "gdi32.dll",
        "gdiplus.dll", "imm32.dll", "iphlpapi.dll", "kernel32.dll", "msimg32.dll", "msvcrt.dll",
        "normaliz.dll", "ole32.dll", "oleacc.dll", "oleaut32.dll", "secur32.dll", "shell32.dll", "shlwapi.dll",
        "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll", "wininet.dll", "winmm.dll",
        "wintrust.dll", "wldap32.dll", "ws2_32.dll"};
    // With image layout the RVAs in the data directory are offsets from base, so the import
    // descriptors can be read directly.
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    int count = 0;
    // The descriptor array ends with an entry whose Name is 0; count is the number of imported
    // DLLs.
    for (auto* imp = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name != 0; ++imp, ++count) {
        std::string name = reinterpret_cast<const char*>(base + imp->Name);
        // The import table may spell a name in any case, for example KERNEL32.dll, so it is
        // lowered first.
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(system.count(name)) << name;
    }
    // Without this, an empty import table would pass the loop vacuously.
    EXPECT_GT(count, 0);
}

TEST(Executable, ManifestIconAndVersion) {
    UniqueModule module = loadImage();
    ASSERT_TRUE(module);
    // Type 24 is RT_MANIFEST, and id 1 is the manifest an executable uses; its text is not
    // null-terminated, so the length comes from SizeofResource.
    HRSRC manifest = FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_TRUE(manifest);
    std::string text(static_cast<const char*>(LockResource(LoadResource(module.get(), manifest))),
                     SizeofResource(module.get(), manifest));
    EXPECT_NE(text.find("level=\"requireAdministrator\""), std::string::npos);
    // The manifest must declare no supportedOS entries.
    EXPECT_EQ(text.find("supportedOS"), std::string::npos);

    EXPECT_TRUE(FindResourceW(module.get(), MAKEINTRESOURCEW(108), MAKEINTRESOURCEW(14)));  // RT_GROUP_ICON
    // Loading the group at 32x32 checks that it resolves to a usable icon image, not only that the
    // resource exists.
    EXPECT_TRUE(LoadImageW(module.get(), MAKEINTRESOURCEW(108), IMAGE_ICON, 32, 32, 0));

    std::wstring path = binPath(L"installer.exe");
    DWORD ignored = 0;
    // Version information is read through the file path, because it needs GetFileVersionInfoW
    // rather than the resource handle.
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    wchar_t* value = nullptr;
    UINT length = 0;
    // The block 080404b0 is Simplified Chinese with the Unicode code page; a string under any
    // other language block would not be found.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\080404b0\\FileVersion",
                               reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::wstring(value), L"3.0");
}
