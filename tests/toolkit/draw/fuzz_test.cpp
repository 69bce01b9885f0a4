// Every parser of the toolkit against mutated and random input: none may
// crash or hang, and each still refuses what it must.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fuzz.h"
#include "tests/toolkit/test_images.h"
#include "toolkit/draw/HtmlText.h"
#include "toolkit/draw/ImageString.h"
#include "toolkit/draw/Language.h"
#include "toolkit/draw/Render.h"
#include "toolkit/draw/SkinStore.h"
#include "toolkit/draw/XmlMarkup.h"
#include "utility/text.h"

using namespace SkinUI;
using testing_support::fuzz;

namespace {
// Time budget in milliseconds; four of the tests pass half of it to fuzz, while the archive and
// image tests pass 750 and 500 directly.
constexpr DWORD kBudgetMs = 700;

// Copies a byte buffer into a std::string byte for byte, zero bytes included, so binary resources
// can serve as seeds.
std::string AsString(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }
}  // namespace

TEST(Fuzz, XmlMarkup) {
    // A full skin document with a declaration, a comment, entities and text, plus one small nested
    // tree, as starting points for mutation.
    std::vector<std::string> seeds = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Window size=\"640,400\" caption=\"0,0,0,30\">\r\n"
        "<Font id=\"0\" name=\"Microsoft YaHei\" size=\"12\" default=\"true\"/>\r\n<!-- c -->\r\n"
        "<VerticalLayout><Label name=\"t\" text=\"a &amp; b &lt;c&gt;\"/><Text>x</Text></VerticalLayout>\r\n"
        "</Window>",
        "<a><b c=\"1\" d=\"2\"><e/></b></a>",
    };
    // Counts inputs that parsed; at least one must, or the tree walk below was never exercised.
    int accepted = 0;
    testing_support::expectNoLeak([&](std::uint32_t run) {
        // Each run gets its own seed, 11 + run * 1000, so repeated runs mutate differently.
        fuzz(seeds, 11 + run * 1000, 100000, kBudgetMs / 2, [&](const std::string& bytes) {
            CXmlMarkup xml;
            // On refusal the error message is still fetched into a 1024-character buffer, and a
            // failed load must leave no valid root.
            if (!xml.LoadFromBytes(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0)) {
                wchar_t message[1024];
                xml.GetLastErrorMessage(message, 1024);
                ASSERT_FALSE(xml.GetRoot().IsValid());
                return;
            }
            ++accepted;
            // Walk everything the reader produced.
            std::vector<CXmlNode> stack;
            // The tree is walked with an explicit stack, so a deep input cannot overflow the
            // test's own stack; every attribute and value is read along the way.
            if (xml.GetRoot().IsValid()) stack.push_back(xml.GetRoot());
            while (!stack.empty()) {
                CXmlNode node = stack.back();
                stack.pop_back();
                for (int i = 0; i < node.GetAttributeCount(); ++i) {
                    (void)node.GetAttributeName(i);
                    (void)node.GetAttributeValue(i);
                }
                (void)node.GetValue();
                for (CXmlNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) stack.push_back(child);
            }
        });
    });
    EXPECT_GT(accepted, 0);
    CXmlMarkup xml;
    // Single-quoted attribute values are refused.
    EXPECT_FALSE(xml.LoadFromText(L"<a b='c'/>"));
    std::wstring deep;
    // 50000 opening tags that are never closed make an incomplete document, which must be refused.
    for (int i = 0; i < 50000; ++i) deep += L"<a>";
    EXPECT_FALSE(xml.LoadFromText(deep.c_str()));  // nesting is not recursion
}

TEST(Fuzz, LanguageTable) {
    // The seeds are the language table and every file under language/ from skin archive resource
    // 131.
    std::vector<BYTE> skin = toolkit_test::ZipResource(131);
    std::vector<std::string> seeds;
    GetSkinStore().package.clear();
    UnpackSkinArchive(skin.data(), skin.size(), [&](const std::wstring& name, const BYTE* b, std::size_t n) {
        // find(...) == 0 matches only names that begin with language/.
        if (name == L"multi_language.tsv" || name.find(L"language/") == 0) seeds.emplace_back(b, b + n);
    });
    ASSERT_GE(seeds.size(), 2u);  // the table and the bundles
    SetCurrentLanguage(L"zh_CN", L"zh_CN");
    testing_support::expectNoLeak([&](std::uint32_t run) {
        fuzz(seeds, 12 + run * 1000, 100000, kBudgetMs / 2, [](const std::string& bytes) {
            // Each parse starts from an empty table, so the check below sees only what this input
            // loaded.
            ClearLanguageTexts();
            ParseLanguageTable(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
            // Without its header cell nothing is loaded.
            if (bytes.find("language_code") == std::string::npos) {
                ASSERT_TRUE(GetSkinStore().languageTexts.empty());
            }
        });
    });
    // Leaves no fuzzed texts behind for later tests.
    ClearLanguageTexts();
}

TEST(Fuzz, ImageStrings) {
    // The seeds mix valid keys with out-of-range numbers, and include a bare file name.
    std::vector<std::string> seeds = {
        "file='common\\shadow_bottom.png' corner='26,22,26,30' dest='1,2,300,400' source='0,0,9999,9999'",
        "color='#80FF0000' fade='300' hole='true' xtiled='true' ytiled='true'",
        "res='129' restype='PNG' mask='#FFFF00FF' scale9='-5,-5,100000,-1'",
        "root_back.png",
    };
    toolkit_test::Canvas canvas(32, 32);
    // The control rectangle lies 2 pixels inside the 32 x 32 canvas.
    RECT control = {2, 2, 30, 30};
    testing_support::expectNoLeak([&](std::uint32_t run) {
        CUIResources resources;  // its image cache lives for one run
        fuzz(seeds, 13 + run * 1000, 100000, kBudgetMs / 2, [&](const std::string& bytes) {
            DrawInfo draw;
            // Mutated bytes need not be valid UTF-8, so the conversion sees broken sequences as
            // well.
            draw.SetImageString(utility::text::fromUtf8(bytes));
            // Only colour images may load: names of files stay unresolvable.
            if (!DrawImage(canvas.dc(), resources, control, control, draw)) return;
            // A draw that succeeds must have left an image on the draw info.
            ASSERT_NE(draw.image, nullptr);
        });
    });
    // Releases the shared cache filled during the runs.
    CUIResources::RemoveSharedResources();
}

TEST(Fuzz, Markup) {
    std::vector<std::string> seeds = {
        "plain <c #268fd6>blue</c> <u>under</u> <b>bold</b> {a link}go{/a} <f 0>f</f> <f Tahoma 30 bold italic>F</f>",
        "<p 10>para<n>next<x 20><y 30>tall</y><v center>mid</v><h 5><z 7><s>sel</s><r><b>raw</r><i missing.png 2>",
        "{c #FF0000}{b}{u}unclosed",
    };
    toolkit_test::Canvas canvas(120, 60);
    int rounds = 0;
    testing_support::expectNoLeak([&](std::uint32_t run) {
        CUIResources resources;
        fuzz(seeds, 14 + run * 1000, 100000, kBudgetMs / 2, [&](const std::string& bytes) {
            // The width cycles through 0, 60 and 120, so a zero-width rectangle is tried as well.
            RECT rc = {0, 0, (rounds % 3) * 60, 60};
            RECT links[8];
            std::wstring targets[8];
            // count goes in as the capacity of the two arrays and comes back as the number of
            // links found.
            int count = 8;
            // Odd rounds draw one centred line; even rounds only measure.
            UINT style = rounds % 2 ? DT_SINGLELINE | DT_VCENTER | DT_CENTER : DT_CALCRECT;
            ++rounds;
            DrawHtmlText(canvas.dc(), resources, rc, utility::text::fromUtf8(bytes), 0xFF17171A, links, targets, count, -1,
                         style);
            ASSERT_LE(count, 8);
            // Link boxes are hit-tested: they must be real rectangles.
            for (int i = 0; i < count; ++i) {
                ASSERT_LE(links[i].left, links[i].right);
                ASSERT_LE(links[i].top, links[i].bottom);
            }
        });
    });
    CUIResources::RemoveSharedResources();
}

TEST(Fuzz, SkinArchive) {
    // The two skin archives serve as seeds.
    std::vector<std::string> seeds = {AsString(toolkit_test::ZipResource(129)), AsString(toolkit_test::ZipResource(131))};
    int failures = 0;
    testing_support::expectNoLeak([&](std::uint32_t run) {
        fuzz(seeds, 15 + run * 1000, 100000, 750, [&](const std::string& bytes) {
            std::size_t total = 0;
            int status = UnpackSkinArchive(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(),
                                           [&](const std::wstring&, const BYTE*, std::size_t n) { total += n; });
            // Status 0 means the archive unpacked; any other status must be one of the codes 1000
            // to 1014.
            if (status != 0) ++failures;
            ASSERT_TRUE(status == 0 || (status >= 1000 && status <= 1014)) << status;
        });
    });
    // At least one mutation must have been refused, showing that damage is detected rather than
    // passed over.
    EXPECT_GT(failures, 0);
}

TEST(Fuzz, Images) {
    std::vector<BYTE> skin = toolkit_test::ZipResource(131);
    std::vector<std::string> seeds;
    UnpackSkinArchive(skin.data(), skin.size(), [&](const std::wstring& name, const BYTE* b, std::size_t n) {
        // Every .png entry of archive 131 becomes a seed.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".png") == 0) seeds.emplace_back(b, b + n);
    });
    ASSERT_FALSE(seeds.empty());
    // A tiny BMP and a GIF header as further seeds.
    seeds.push_back(std::string("BM:\0\0\0\0\0\0\0""6\0\0\0(\0\0\0\1\0\0\0\1\0\0\0\1\0\x18\0\0\0\0\0\4\0\0\0\0\0\0\0"
                                "\0\0\0\0\0\0\0\0\0\0\0\0\xff\0\0\0", 58));
    // Both byte strings carry explicit lengths, 58 and 43, because they contain zero bytes that
    // would end a C string early.
    seeds.push_back(std::string("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\4\1\0\0\0\0,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 43));
    int decoded = 0;
    testing_support::expectNoLeak([&](std::uint32_t run) {
        fuzz(seeds, 16 + run * 1000, 100000, 500, [&](const std::string& bytes) {
            ImagePtr image = DecodeSkinImage(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), 0xFFFF00FF);
            if (image) {
                ++decoded;
                // Any decoded image must have positive dimensions and a pixel buffer.
                ASSERT_GT(image->width, 0);
                ASSERT_GT(image->height, 0);
                ASSERT_NE(image->bits, nullptr);
            }
        });
    });
    EXPECT_GT(decoded, 0);
    std::string huge = seeds.front();
    huge[16] = huge[17] = 0x7F;  // width in the PNG header: far beyond any skin
    // The enlarged header must be refused rather than decoded.
    EXPECT_FALSE(DecodeSkinImage(reinterpret_cast<const BYTE*>(huge.data()), huge.size(), 0));
}
