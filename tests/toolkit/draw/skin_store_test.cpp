/*
 * Tests the skin store: unpacking an embedded archive into a name-to-bytes package, looking files
 * up with an optional loose-file folder that overrides it, decoding and prefetching images, and
 * the per-window image and font tables. Every test reads and writes one global store, so the
 * fixture clears its package and resource path before and after each test. Package tests load a
 * resource by id and read files back through LoadResourceFile. Archive tests call
 * UnpackSkinArchive directly with a callback and flip single bytes to check that damage only cuts
 * delivery short. Background tests start the worker and rely on the first reader waiting for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tests/toolkit/test_images.h"
#include "toolkit/draw/AttributeValues.h"
#include "toolkit/draw/SkinStore.h"
#include "toolkit/draw/UIResources.h"
#include "utility/text.h"

using namespace SkinUI;
using testing_support::TempDir;

namespace {
// Resource ids in this test executable: kTestTreeId holds the small nested test tree, and kSkinId
// holds a real skin package with an image and a language table.
constexpr UINT kTestTreeId = 129;
constexpr UINT kSkinId = 131;

// Builds the expected content of nested/level1/rows.txt: 4000 lines, "row 1\n" through "row
// 4000\n", so one file is much larger than the others.
std::string ExpectedRows() {
    std::string rows;
    for (int i = 1; i <= 4000; ++i) rows += "row " + std::to_string(i) + "\n";
    return rows;
}

// Reads a file through the store's normal lookup. A failed lookup gives "<missing>", a value no
// test file contains, so absence can be compared like any other content.
std::string SkinFile(const wchar_t* name) {
    DWORD size = 0;
    std::unique_ptr<BYTE[]> bytes = LoadResourceFile(name, size);
    return bytes ? std::string(reinterpret_cast<char*>(bytes.get()), size) : std::string("<missing>");
}

class SkinStoreTest : public ::testing::Test {
protected:
    // SetInstance points resource loading at the test executable. Clearing the package and
    // resource path means no earlier test's archive or loose-file folder can answer a lookup.
    void SetUp() override {
        SetInstance(GetModuleHandleW(nullptr));
        GetSkinStore().package.clear();
        GetSkinStore().resourcePath.clear();
    }
    void TearDown() override {
        GetSkinStore().package.clear();
        GetSkinStore().resourcePath.clear();
    }
};
}  // namespace

TEST_F(SkinStoreTest, UnpacksNestedTreeCompletely) {
    ASSERT_EQ(LoadSkinPackage(kTestTreeId, nullptr), 0);
    std::set<std::wstring> names;
    // Package keys are stored with forward slashes, yet SkinFile below also finds a name written
    // with backslashes, so lookup accepts either separator.
    for (const auto& entry : GetSkinStore().package) names.insert(entry.first);
    // Folders and the empty file are not stored.
    EXPECT_EQ(names, (std::set<std::wstring>{L"common/xml_messagebox.xml", L"nested/level1/level2/deep.txt",
                                             L"nested/level1/rows.txt", L"top.txt"}));
    EXPECT_EQ(SkinFile(L"top.txt"), "top level\n");
    EXPECT_EQ(SkinFile(L"nested\\level1\\level2\\deep.txt"), "three folders down\n");
    EXPECT_EQ(SkinFile(L"nested/level1/rows.txt"), ExpectedRows());
}

TEST_F(SkinStoreTest, DeliversInArchiveOrderAndStopsAtDamage) {
    std::vector<BYTE> archive = toolkit_test::ZipResource(kTestTreeId);
    std::vector<std::wstring> order;
    ASSERT_EQ(UnpackSkinArchive(archive.data(), archive.size(),
                                [&](const std::wstring& name, const BYTE*, std::size_t) { order.push_back(name); }),
              0);
    ASSERT_EQ(order.size(), 4u);

    // The packed streams lie between the 32-byte signature header and the
    // archive's own header. Damage anywhere there must never deliver wrong
    // bytes: what arrives is a prefix of the archive order, correct file by
    // file, and for damage after the first stream that prefix is not empty.
    std::map<std::wstring, std::string> expected = {
        {L"top.txt", "top level\n"},
        {L"nested/level1/level2/deep.txt", "three folders down\n"},
        {L"nested/level1/rows.txt", ExpectedRows()},
        {L"common/xml_messagebox.xml", "<Window size=\"10,10\"/>"}};
    unsigned long long headerOffset = 0;
    // Reads the eight bytes at offsets 12 to 19 as a little-endian integer, highest index first,
    // giving the offset of the archive's header measured from byte 32.
    for (int i = 7; i >= 0; --i) headerOffset = (headerOffset << 8) | archive[12 + i];
    ASSERT_LT(32 + headerOffset, archive.size());
    bool keptSome = false;
    // Damages each byte of the packed-stream region in turn, always starting from a fresh copy so
    // only one byte differs per run.
    for (std::size_t at = 32; at < 32 + headerOffset; ++at) {
        std::vector<BYTE> damaged = archive;
        // XOR with a nonzero mask always changes the byte, so no run is silently undamaged.
        damaged[at] ^= 0x5A;
        std::vector<std::wstring> delivered;
        int status = UnpackSkinArchive(damaged.data(), damaged.size(),
                                       [&](const std::wstring& name, const BYTE* b, std::size_t n) {
                                           delivered.push_back(name);
                                           // Any delivered file must match its expected content
                                           // exactly. An unknown name would be compared with the
                                           // empty entry that operator[] creates and would fail.
                                           EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), n), expected[name])
                                               << "damage at " << at;
                                       });
        ASSERT_LE(delivered.size(), order.size());
        // Delivered names must be a prefix of the undamaged order: damage may stop delivery, but
        // it never skips or reorders files.
        EXPECT_TRUE(std::equal(delivered.begin(), delivered.end(), order.begin())) << "damage at " << at;
        if (status != 0) {
            // Only these three codes are accepted as reactions to stream damage; any other failure
            // code is reported along with its offset.
            EXPECT_TRUE(status == 1001 || status == 1005 || status == 1003) << status << " at " << at;
            if (!delivered.empty()) keptSome = true;
        }
    }
    // At least one damaged run must fail after delivering some files, proving that files before
    // the damage are kept rather than thrown away.
    EXPECT_TRUE(keptSome);

    // A damaged header or no archive at all delivers nothing.
    std::vector<BYTE> noArchive(100, 'x');
    int calls = 0;
    auto count = [&](const std::wstring&, const BYTE*, std::size_t) { ++calls; };
    // One hundred bytes of 'x' carry no archive signature. The code 1014 is what MapArchiveStatus
    // gives for reader code 17.
    EXPECT_EQ(UnpackSkinArchive(noArchive.data(), noArchive.size(), count), 1014);
    // Dropping the last 10 bytes cuts into the header at the end of the archive, so unpacking must
    // fail.
    std::vector<BYTE> cut(archive.begin(), archive.end() - 10);
    EXPECT_NE(UnpackSkinArchive(cut.data(), cut.size(), count), 0);
    EXPECT_EQ(UnpackSkinArchive(nullptr, 0, count), 1014);
    // None of the three bad inputs may reach the callback, not even for a single file.
    EXPECT_EQ(calls, 0);
}

TEST(SkinStatus, MapsReaderCodes) {
    // Reader codes 0 to 12 map to 1000 plus the code, except that 3 and 4 swap (to 1005 and 1003).
    // Codes 16 and 17 map to 1013 and 1014, and 13, -1, 99 and any other unlisted code map to
    // 1000.
    const int expected[][2] = {{0, 0},     {1, 1001},  {2, 1002},  {3, 1005},  {4, 1003},   {5, 1004},
                               {6, 1006},  {7, 1007},  {8, 1008},  {9, 1009},  {10, 1010},  {11, 1011},
                               {12, 1012}, {16, 1013}, {17, 1014}, {13, 1000}, {-1, 1000}, {99, 1000}};
    for (const auto& e : expected) EXPECT_EQ(MapArchiveStatus(e[0]), e[1]) << e[0];
}

TEST_F(SkinStoreTest, MissingResourceLeavesPackageEmpty) {
    // No resource with this id exists, so loading fails and nothing partial is left in the
    // package.
    EXPECT_NE(LoadSkinPackage(4242, nullptr), 0);
    EXPECT_TRUE(GetSkinStore().package.empty());
}

// Lookup is case-sensitive and exact: a capitalised folder or extension misses. The empty file is
// absent from the package, and an empty name finds nothing.
TEST_F(SkinStoreTest, LookupIsExactWithLooseFileOverride) {
    ASSERT_EQ(LoadSkinPackage(kTestTreeId, nullptr), 0);
    EXPECT_EQ(SkinFile(L"common\\xml_messagebox.xml"), "<Window size=\"10,10\"/>");
    EXPECT_EQ(SkinFile(L"Common\\xml_messagebox.xml"), "<missing>");
    EXPECT_EQ(SkinFile(L"top.TXT"), "<missing>");
    EXPECT_EQ(SkinFile(L"empty.txt"), "<missing>");
    EXPECT_EQ(SkinFile(L""), "<missing>");

    TempDir dir;
    std::wstring skin = dir.file(L"skin");
    CreateDirectoryW(skin.c_str(), nullptr);
    CreateDirectoryW((skin + L"\\common").c_str(), nullptr);
    testing_support::writeFile(skin + L"\\common\\xml_messagebox.xml", "<Window/>");
    testing_support::writeFile(skin + L"\\top.txt", "");  // empty: ignored
    testing_support::writeFile(skin + L"\\only_on_disk.txt", "disk");
    testing_support::writeFile(dir.file(L"absolute.txt"), "absolute");

    // Once a resource path is set, a non-empty file under it overrides the packaged one. An empty
    // file there falls back to the package, and an absolute name is read directly.
    SetResourcePath(skin);
    // SetResourcePath appends a backslash when the path has no trailing separator, and keeps an
    // existing forward slash as given.
    EXPECT_EQ(GetSkinStore().resourcePath, skin + L"\\");
    EXPECT_EQ(SkinFile(L"common\\xml_messagebox.xml"), "<Window/>");
    EXPECT_EQ(SkinFile(L"top.txt"), "top level\n");
    EXPECT_EQ(SkinFile(L"only_on_disk.txt"), "disk");
    EXPECT_EQ(SkinFile(dir.file(L"absolute.txt").c_str()), "absolute");

    SetResourcePath(skin + L"/");
    EXPECT_EQ(GetSkinStore().resourcePath, skin + L"/");
    // A folder that does not exist clears the resource path, so lookups go back to the package
    // only.
    SetResourcePath(dir.file(L"no_such_folder"));
    EXPECT_EQ(GetSkinStore().resourcePath, L"");
    EXPECT_EQ(SkinFile(L"common\\xml_messagebox.xml"), "<Window size=\"10,10\"/>");
    EXPECT_EQ(SkinFile(L"only_on_disk.txt"), "<missing>");
}

TEST_F(SkinStoreTest, RealSkinPackageHoldsImageAndLanguageTable) {
    ASSERT_EQ(LoadSkinPackage(kSkinId, nullptr), 0);
    EXPECT_NE(SkinFile(L"multi_language.tsv"), "<missing>");
    EXPECT_NE(SkinFile(L"language\\downloader_en.xml"), "<missing>");
    // A null type and a zero mask load the named file from the package as an image. The packaged
    // PNG is 8 pixels wide and has transparency.
    ImagePtr image = LoadSkinImage(L"common\\placeholder.png", nullptr, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 8);
    EXPECT_TRUE(image->alpha);
}

TEST_F(SkinStoreTest, InstallerCarriesTheSkinPackage) {
    std::wstring installer = testing_support::binPath(L"installer.exe");
    // LOAD_LIBRARY_AS_DATAFILE maps the installer only to read its resources, without running any
    // of its code.
    HMODULE module = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << GetLastError();
    // The restore guard is declared after the unload guard, so it runs first: the store stops
    // using the module before FreeLibrary releases it.
    utility::ScopeExit unload([module] { FreeLibrary(module); });
    SetResourceModule(module);
    utility::ScopeExit restore([] { SetResourceModule(nullptr); });
    // In the installer's resources, id 129 holds the full skin package, unlike the test tree that
    // id 129 holds in this executable.
    EXPECT_EQ(LoadSkinPackage(129, nullptr), 0);
    EXPECT_EQ(GetSkinStore().package.count(L"multi_language.tsv"), 1u);
    EXPECT_EQ(GetSkinStore().package.count(L"common/placeholder.png"), 1u);
}

namespace {
// Reads the 32-bit pixel at index y * width + x from the decoded image's bits.
DWORD Pixel(const ImageInfo& image, int index) { return reinterpret_cast<const DWORD*>(image.bits)[index]; }
}  // namespace

TEST(SkinImage, PremultipliesAndMasks) {
    // A 2 by 1 bitmap: pixel 0 is 0x008080 and pixel 1 is 0xFF00FF. Decoding without a mask sets
    // full alpha and reports the image as opaque.
    std::vector<BYTE> bmp = toolkit_test::MakeBmp(2, 1, [](int x, int) { return x == 0 ? 0x008080u : 0xFF00FFu; });
    ImagePtr opaque = DecodeSkinImage(bmp.data(), bmp.size(), 0);
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->alpha);
    EXPECT_EQ(Pixel(*opaque, 0), 0xFF008080u);
    EXPECT_EQ(Pixel(*opaque, 1), 0xFFFF00FFu);

    // ParseColor accepts the colour with or without '#'. A pixel equal to the mask becomes fully
    // transparent (0), and the image is then marked as having alpha.
    for (const wchar_t* mask : {L"#FFFF00FF", L"FFFF00FF"}) {
        ImagePtr masked = DecodeSkinImage(bmp.data(), bmp.size(), ParseColor(mask));
        ASSERT_TRUE(masked);
        EXPECT_TRUE(masked->alpha);
        EXPECT_EQ(Pixel(*masked, 0), 0xFF008080u);
        EXPECT_EQ(Pixel(*masked, 1), 0u);
    }

    // The packaged PNG has a transparent frame around an opaque centre.
    std::vector<BYTE> png;
    {
        // This test has no fixture, so it clears the shared package itself before loading and
        // again at the end.
        GetSkinStore().package.clear();
        ASSERT_EQ(LoadSkinPackage(kSkinId, nullptr), 0);
        DWORD size = 0;
        auto bytes = LoadResourceFile(L"common/placeholder.png", size);
        png.assign(bytes.get(), bytes.get() + size);
    }
    ImagePtr image = DecodeSkinImage(png.data(), png.size(), 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixel(*image, 0), 0u);
    // Pixel (3,3) of the 8-wide image lies in the opaque centre, while pixel 0 is in the
    // transparent frame.
    EXPECT_EQ(Pixel(*image, 3 * 8 + 3), 0xFF268FD6u);

    // With kColorImageType the name is a colour, and the result is a 1 by 1 image of that colour.
    ImagePtr blue = LoadSkinImage(L"#FF0000FF", kColorImageType, 0);
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->width, 1);
    EXPECT_EQ(blue->height, 1);
    EXPECT_FALSE(blue->alpha);
    EXPECT_EQ(Pixel(*blue, 0), 0xFF0000FFu);
    ImagePtr half = LoadSkinImage(L"80FF0000", kColorImageType, 0);
    ASSERT_TRUE(half);
    EXPECT_TRUE(half->alpha);
    // Colour values are premultiplied by alpha: 0xFF red at alpha 0x80 becomes 0xFF * 0x80 / 255,
    // about 0x80, which gives 0x80800000.
    EXPECT_EQ(Pixel(*half, 0), 0x80800000u);

    // Twenty bytes is too short for a whole bitmap, so decoding fails. A name found nowhere also
    // gives no image.
    EXPECT_FALSE(DecodeSkinImage(bmp.data(), 20, 0));
    EXPECT_FALSE(LoadSkinImage(L"no\\such\\image.png", nullptr, 0));
    GetSkinStore().package.clear();
}

// The package arrives in the background and its first reader waits for it;
// prefetched pictures are those on disk when the worker read them, handed
// over once and only to an unmasked load; a failed one loads as usual.
TEST_F(SkinStoreTest, PrefetchedImagesAreHandedOverOnce) {
    auto bmp = [](DWORD color) {
        std::vector<BYTE> bytes = toolkit_test::MakeBmp(1, 1, [color](int, int) { return color; });
        return std::string(bytes.begin(), bytes.end());
    };
    TempDir dir;
    const std::wstring skin = dir.file(L"skin");
    CreateDirectoryW(skin.c_str(), nullptr);
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\a.bmp", bmp(0x112233)));
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\b.bmp", bmp(0x445566)));
    // A file holding only "BM" cannot be decoded, so its prefetch fails and a later load must fall
    // back to reading the disk.
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\broken.bmp", "BM"));
    SetResourcePath(skin);
    LoadSkinPackageInBackground(kTestTreeId, nullptr, {L"a.bmp", L"b.bmp", L"broken.bmp"});
    // This read waits for the background package load to finish before it looks the file up.
    EXPECT_EQ(SkinFile(L"nested/level1/rows.txt"), ExpectedRows());

    // The first hand-over waits for the worker; later changes on disk show
    // only once the prefetched copy is taken.
    ImagePtr a = LoadSkinImage(L"a.bmp", nullptr, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(Pixel(*a, 0), 0xFF112233u);
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\a.bmp", bmp(0x778899)));
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\b.bmp", bmp(0x778899)));
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\broken.bmp", bmp(0x778899)));
    struct Case {
        const wchar_t* name;
        DWORD mask;
        DWORD pixel;
    };
    // Traced in order: a.bmp was already handed over, so it reads the new file. A masked b.bmp
    // skips the prefetch and reads disk. The first unmasked b.bmp gets the prefetched 0x445566,
    // and the next reads disk. broken.bmp had no prefetch, so it reads disk.
    for (const Case& c : {Case{L"a.bmp", 0, 0xFF778899u}, Case{L"b.bmp", 0xFF000000u, 0xFF778899u},
                          Case{L"b.bmp", 0, 0xFF445566u}, Case{L"b.bmp", 0, 0xFF778899u},
                          Case{L"broken.bmp", 0, 0xFF778899u}}) {
        ImagePtr image = LoadSkinImage(c.name, nullptr, c.mask);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(Pixel(*image, 0), c.pixel) << c.name;
    }

    // Dropped once the first frame is up: a later load reads the disk.
    LoadSkinPackageInBackground(kTestTreeId, nullptr, {L"a.bmp"});
    // Waiting first ensures the worker has stored its prefetch before it is dropped. Otherwise it
    // could be added after the drop, and the re-read would return the old pixels.
    WaitSkinPackage();
    DropPrefetchedImages();
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\a.bmp", bmp(0x102030)));
    ImagePtr reread = LoadSkinImage(L"a.bmp", nullptr, 0);
    ASSERT_TRUE(reread);
    EXPECT_EQ(Pixel(*reread, 0), 0xFF102030u);
}

// For a window at 200 %, the worker also makes the copy such a window shows
// of a picture with 1x artwork; at 100 % there is none to make.
TEST_F(SkinStoreTest, PrefetchedPicturesComeScaledForTheScreen) {
    TempDir dir;
    const std::wstring skin = dir.file(L"skin");
    CreateDirectoryW(skin.c_str(), nullptr);
    // A 3 by 2 bitmap where pixel (x,y) is 0x101010 * (x + 3y + 1), so every pixel has a distinct
    // grey.
    std::vector<BYTE> bytes = toolkit_test::MakeBmp(3, 2, [](int x, int y) { return 0x101010u * (x + 3 * y + 1); });
    ASSERT_TRUE(testing_support::writeFile(skin + L"\\p.bmp", std::string(bytes.begin(), bytes.end())));
    SetResourcePath(skin);
    for (int dpi : {96, 192}) {
        LoadSkinPackageInBackground(kTestTreeId, nullptr, {L"p.bmp"}, dpi);
        ImagePtr image = LoadSkinImage(L"p.bmp", nullptr, 0);
        ASSERT_TRUE(image) << dpi;
        // Asks for a 6 by 4 copy, twice the original size. At 96 dpi the worker makes none, so the
        // lookup gives null.
        const DWORD* doubled = ImagePixelsAt(*image, SIZE{6, 4});
        if (dpi == 96) {
            EXPECT_EQ(doubled, nullptr);
            continue;
        }
        ASSERT_NE(doubled, nullptr);
        // GdiFlush completes any pending GDI drawing before the bitmap memory is read directly.
        GdiFlush();
        EXPECT_EQ(doubled[0] & 0xFFFFFF, 0x101010u);
        // Index 6 * 3 + 5 is (5,3) in the doubled image. This maps to source (2,1), whose value is
        // 0x101010 * (2 + 3 + 1) = 0x606060. Alpha is masked off.
        EXPECT_EQ(doubled[6 * 3 + 5] & 0xFFFFFF, 0x606060u);
    }
}

TEST(SkinImage, TablesReplaceAndShare) {
    CUIResources window, other;
    // The fourth argument appears as the image's hsl flag, and the fifth puts the image in a table
    // shared by all CUIResources objects. An unshared image is visible only to its own table.
    ImageInfo* first = window.AddImage(L"#FFFF0000", kColorImageType, 0, false, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(window.GetImage(L"#FFFF0000"), first);
    EXPECT_EQ(other.GetImage(L"#FFFF0000"), nullptr);
    // Adding the same name again replaces the table entry, so the lookup now returns the new
    // image.
    ImageInfo* second = window.AddImage(L"#FFFF0000", kColorImageType, 0, true, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(window.GetImage(L"#FFFF0000"), second);
    EXPECT_TRUE(second->hsl);
    ASSERT_TRUE(second->original);
    EXPECT_EQ(second->resType, kColorImageType);
    EXPECT_EQ(window.AddImage(L"", nullptr, 0, false, false), nullptr);

    // With a resource type a leading digit means a resource id.
    SetInstance(GetModuleHandleW(nullptr));
    ImageInfo* fromResource = window.AddImage(L"140", L"PNG", 0, false, false);
    ASSERT_NE(fromResource, nullptr);
    EXPECT_EQ(fromResource->width, 8);
    EXPECT_EQ(fromResource->resType, L"PNG");
    // Resource id 141 does not load as a PNG from this executable, so no image is added.
    EXPECT_EQ(window.AddImage(L"141", L"PNG", 0, false, false), nullptr);

    ImageInfo* shared = window.AddImage(L"#FF00FF00", kColorImageType, 0, false, true);
    EXPECT_EQ(other.GetImage(L"#FF00FF00"), shared);
    EXPECT_NE(other.GetImageEx(L"#FF0000FF", kColorImageType, 0, false), nullptr);
    EXPECT_EQ(window.GetImage(L"#FF0000FF"), nullptr);  // GetImageEx adds to its own table
    // After the shared table is cleared, other tables no longer see the shared image.
    CUIResources::RemoveSharedResources();
    EXPECT_EQ(other.GetImage(L"#FF00FF00"), nullptr);
}

TEST(SkinFont, AddsReplacesAndFallsBack) {
    CUIResources window;
    HFONT bold = window.AddFont(1, L"Microsoft YaHei", 14, true, false, false, false);
    ASSERT_NE(bold, nullptr);
    const FontInfo* info = window.GetFontInfo(1);
    ASSERT_NE(info, nullptr);
    LOGFONTW lf = {};
    GetObjectW(bold, sizeof(lf), &lf);
    // A negative lfHeight asks for a character height of 14 pixels, and a weight of 700 or more is
    // bold.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_GE(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, L"Microsoft YaHei");

    HFONT replaced = window.AddFont(1, L"Tahoma", 12, false, true, true, false);
    EXPECT_EQ(window.GetFont(1), replaced);
    GetObjectW(replaced, sizeof(lf), &lf);
    EXPECT_TRUE(lf.lfUnderline);
    EXPECT_TRUE(lf.lfItalic);
    // Unknown ids, whether negative or simply never added, fall back to the default font.
    EXPECT_EQ(window.GetFont(-1), window.GetDefaultFont());
    EXPECT_EQ(window.GetFont(77), window.GetDefaultFont());
}

TEST(SkinStoreInstancePath, FolderOfAModuleBeyondMaxPath) {
    // The skin folder beside the executable is found from its full path,
    // however long; a cut path would name a wrong or missing folder.
    testing_support::TempDir dir;
    testing_support::LongFolder folder(dir.path(), 600);
    ASSERT_TRUE(folder.made()) << GetLastError();
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring copy = folder.path() + L"\\skinned.exe";
    ASSERT_TRUE(::CopyFileW(self, (L"\\\\?\\" + copy).c_str(), FALSE)) << GetLastError();
    HMODULE module = ::LoadLibraryExW((L"\\\\?\\" + copy).c_str(), nullptr, 0);
    ASSERT_NE(module, nullptr) << GetLastError();
    HINSTANCE saved = SkinUI::GetSkinStore().instance;
    // The store's instance is swapped only around the call and restored before any assertion, so a
    // failed check never leaves it pointing at a freed module.
    SkinUI::GetSkinStore().instance = module;
    std::wstring path = SkinUI::GetInstancePath();
    SkinUI::GetSkinStore().instance = saved;
    ::FreeLibrary(module);
    if (path.compare(0, 4, L"\\\\?\\") == 0) path.erase(0, 4);
    EXPECT_EQ(utility::text::toLower(path), utility::text::toLower(folder.path() + L"\\"));
}
