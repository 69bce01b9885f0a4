/*
 * Exercises the markup reader through its public calls. It loads from text, raw bytes and skin
 * files, walks the resulting tree by child, sibling and parent handles, and reads names,
 * attributes and text. Each helper below copies a result into a fixed wide buffer and returns it
 * as a string.
 */
#include <gtest/gtest.h>

#include <string>

#include "toolkit/draw/SkinStore.h"
#include "toolkit/draw/XmlMarkup.h"

using namespace SkinUI;

namespace {
// The last load's error message. The tests expect it to be empty once a later load succeeds.
std::wstring ErrorOf(const CXmlMarkup& xml) {
    wchar_t message[1024];
    xml.GetLastErrorMessage(message, 1024);
    return message;
}
// The input from where parsing stopped, e.g. "</a> and more" for "<a><b></a> and more"; a long
// remaining tail comes back cut short.
std::wstring LocationOf(const CXmlMarkup& xml) {
    wchar_t location[1024];
    xml.GetLastErrorLocation(location, 1024);
    return location;
}
std::wstring Attr(CXmlNode node, const wchar_t* name) {
    wchar_t value[256] = L"<none>";
    node.FindAttribute(name, value, 256);
    return value;
}
}  // namespace

TEST(XmlMarkup, ReadsTreeAttributesAndText) {
    CXmlMarkup xml;
    // The declaration, comments and CRLF line ends produce no nodes, and the spaces around '=' in
    // the caption attribute are accepted.
    ASSERT_TRUE(xml.LoadFromText(L"<?xml version=\"1.0\"?>\r\n<!-- layout -->\r\n"
                                 L"<Window size=\"640,400\" caption = \"0,0,0,30\">\r\n"
                                 L"  <Label name=\"a\" text=\"a &amp; b\"/>\r\n"
                                 L"  <Text>hello &lt;world&gt;<Inner x=\"1\"></Inner></Text>\r\n"
                                 L"  <!-- between -->\r\n"
                                 L"  <Other text=\"&nbsp;&amp\"></Other>\r\n"
                                 L"</Window>"));
    CXmlNode root = xml.GetRoot();
    ASSERT_TRUE(root.IsValid());
    EXPECT_STREQ(root.GetName(), L"Window");
    // Attributes are indexed from 0, so index 1 is caption. Indexes 2 and -1 lie outside the two
    // attributes and yield empty strings rather than failing.
    EXPECT_EQ(root.GetAttributeCount(), 2);
    EXPECT_STREQ(root.GetAttributeName(1), L"caption");
    EXPECT_STREQ(root.GetAttributeValue(1), L"0,0,0,30");
    EXPECT_STREQ(root.GetAttributeName(2), L"");
    EXPECT_STREQ(root.GetAttributeValue(-1), L"");
    EXPECT_FALSE(root.GetParent().IsValid());

    CXmlNode label = root.GetChild();
    EXPECT_STREQ(label.GetName(), L"Label");
    EXPECT_EQ(Attr(label, L"text"), L"a & b");
    EXPECT_EQ(Attr(label, L"Text"), L"<none>");  // case-sensitive
    EXPECT_FALSE(label.HasChildren());
    EXPECT_STREQ(label.GetValue(), L"");

    CXmlNode text = label.GetSibling();
    // The value holds the decoded text before the nested element, and Inner still follows as a
    // child whose parent leads back to Text.
    EXPECT_STREQ(text.GetValue(), L"hello <world>");
    ASSERT_TRUE(text.HasChildren());
    EXPECT_STREQ(text.GetChild().GetName(), L"Inner");
    EXPECT_STREQ(text.GetChild().GetParent().GetName(), L"Text");

    CXmlNode other = text.GetSibling();
    // An unknown entity and one missing its semicolon are both kept literally.
    EXPECT_EQ(Attr(other, L"text"), L"&nbsp;&amp");
    EXPECT_FALSE(other.GetSibling().IsValid());

    wchar_t small[4];
    // A 4-character buffer truncates the decoded "a & b" to three characters plus the terminator,
    // and the lookup still reports success.
    ASSERT_TRUE(label.FindAttribute(L"text", small, 4));
    EXPECT_STREQ(small, L"a &");
}

// Each malformed input must fail with its exact message and leave no root. Single-quoted and
// unquoted values are both refused, and stray text beside child elements counts as a missing start
// tag.
TEST(XmlMarkup, RefusesWithErrorTexts) {
    struct Case {
        const wchar_t* text;
        const wchar_t* error;
    } cases[] = {
        {L"text before", L"Expected start tag"},
        {L"<Window", L"Error parsing element name"},
        {L"<Window a>", L"Error while parsing attributes"},
        {L"<Window a=1/>", L"Expected attribute value"},
        {L"<Window a='1'/>", L"Expected attribute value"},
        {L"<Window a=\"1/>", L"Error while parsing attribute string"},
        {L"<Window a=\"1\" / >", L"Expected start-tag closing"},
        {L"<Window>text", L"Expected end-tag start"},
        {L"<a><b></a>", L"Unmatched closing tag"},
        {L"<a></ab>", L"Unmatched closing tag"},
        {L"<a><b/>loose</a>", L"Expected start tag"},
    };
    for (const Case& c : cases) {
        CXmlMarkup xml;
        EXPECT_FALSE(xml.LoadFromText(c.text)) << c.text;
        EXPECT_EQ(ErrorOf(xml), c.error) << c.text;
        EXPECT_FALSE(xml.GetRoot().IsValid());
    }
    CXmlMarkup xml;
    EXPECT_FALSE(xml.LoadFromText(L"<a><b></a> and more"));
    EXPECT_EQ(LocationOf(xml), L"</a> and more");

    // With 200 unmatched characters after "<a>", the reported location is capped at 49 characters.
    std::wstring longTail = L"<a>" + std::wstring(200, L'x');
    EXPECT_FALSE(xml.LoadFromText(longTail.c_str()));
    EXPECT_EQ(LocationOf(xml).size(), 49u);
    // A later success clears the error.
    EXPECT_TRUE(xml.LoadFromText(L"<a/>"));
    EXPECT_EQ(ErrorOf(xml), L"");
    // Empty text succeeds but produces no root.
    EXPECT_TRUE(xml.LoadFromText(L""));
    EXPECT_FALSE(xml.GetRoot().IsValid());
}

// Of 70 attributes only the first 64 are kept, and lookups by name see only those: a63, the 64th,
// is found decoded, while a64 is absent.
TEST(XmlMarkup, CachesAtMost64Attributes) {
    std::wstring text = L"<Big";
    for (int i = 0; i < 70; ++i) text += L" a" + std::to_wstring(i) + L"=\"v" + std::to_wstring(i) + L"&amp;\"";
    text += L"/>";
    CXmlMarkup xml;
    ASSERT_TRUE(xml.LoadFromText(text.c_str()));
    CXmlNode node = xml.GetRoot();
    EXPECT_EQ(node.GetAttributeCount(), 64);
    EXPECT_STREQ(node.GetAttributeValue(63), L"v63&");
    EXPECT_EQ(Attr(node, L"a63"), L"v63&");
    EXPECT_EQ(Attr(node, L"a64"), L"<none>");
}

// The same element as UTF-8 with and without a byte-order mark, as UTF-16 with either byte-order
// mark or none, and as plain single-byte text.
TEST(XmlMarkup, DecodesByteEncodings) {
    const char utf8[] = "<Label text=\"\xE7\xA1\xAE\xE5\xAE\x9A\"/>";
    std::string withBom = std::string("\xEF\xBB\xBF") + utf8;
    for (const std::string& bytes : {std::string(utf8), withBom}) {
        CXmlMarkup xml;
        ASSERT_TRUE(xml.LoadFromBytes(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0));
        EXPECT_EQ(Attr(xml.GetRoot(), L"text"), L"\x786E\x5B9A");
    }
    std::wstring wide = L"<Label text=\"\x786E\"/>";
    std::string le = "\xFF\xFE", be = "\xFE\xFF", none;
    // le and none both write each character low byte first, and be writes it high byte first. Only
    // the leading mark distinguishes le from none.
    for (wchar_t c : wide) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
        none += static_cast<char>(c & 0xFF);
        none += static_cast<char>(c >> 8);
    }
    for (const std::string& bytes : {le, be}) {
        CXmlMarkup xml;
        ASSERT_TRUE(xml.LoadFromBytes(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 1));
        EXPECT_EQ(Attr(xml.GetRoot(), L"text"), L"\x786E");
    }
    CXmlMarkup xml;
    // With third argument 1, the unmarked copy is refused.
    EXPECT_FALSE(xml.LoadFromBytes(reinterpret_cast<const BYTE*>(none.data()), static_cast<DWORD>(none.size()), 1));
    const char ansi[] = "<Label text=\"plain\"/>";
    EXPECT_TRUE(xml.LoadFromBytes(reinterpret_cast<const BYTE*>(ansi), sizeof(ansi) - 1, 2));
    EXPECT_EQ(Attr(xml.GetRoot(), L"text"), L"plain");
}

TEST(XmlMarkup, LoadsSkinFiles) {
    GetSkinStore().resourcePath.clear();
    // The key uses '/' while the load names the file with '\', and the lookup still succeeds.
    GetSkinStore().package[L"common/box.xml"] = {'<', 'B', 'o', 'x', '/', '>'};
    CXmlMarkup xml;
    ASSERT_TRUE(xml.LoadFromSkinFile(L"common\\box.xml"));
    EXPECT_STREQ(xml.GetRoot().GetName(), L"Box");
    EXPECT_FALSE(xml.LoadFromText(L"<broken"));
    EXPECT_FALSE(xml.LoadFromSkinFile(L"common\\missing.xml"));
    // A missing skin file fails without setting an error. The message and location left by the
    // broken text before it are cleared as well.
    EXPECT_EQ(ErrorOf(xml), L"");
    EXPECT_EQ(LocationOf(xml), L"");
    // The store is shared, so the package is emptied for later tests.
    GetSkinStore().package.clear();
}

TEST(XmlMarkup, CollapsesWhitespaceOnlyWhenAsked) {
    CXmlMarkup xml;
    // Whitespace is preserved by default, so the tab and the double spaces survive in the
    // attribute.
    ASSERT_TRUE(xml.LoadFromText(L"<a t=\"x  \t y\">p  q</a>"));
    EXPECT_EQ(Attr(xml.GetRoot(), L"t"), L"x  \t y");
    xml.SetPreserveWhitespace(false);
    ASSERT_TRUE(xml.LoadFromText(L"<a t=\"x  \t y\">p  q</a>"));
    // Once preservation is off, each run of spaces and tabs becomes a single space, in attribute
    // values and element text alike.
    EXPECT_EQ(Attr(xml.GetRoot(), L"t"), L"x y");
    EXPECT_STREQ(xml.GetRoot().GetValue(), L"p q");
}
