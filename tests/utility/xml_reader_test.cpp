/*
 * Tests XmlTree, XmlReader and decodeXmlText: a load succeeds only with exactly one root element,
 * references decode the same in text and in attribute values, mixed content and several quoting
 * styles are read, and broken structure inside the root is tolerated with problems recorded.
 * XmlReader walks a document level by level with findElem, intoElem and outOfElem. A fuzz run over
 * mutated seeds inside expectNoLeak, and one deeply nested document, check that loading survives
 * hostile input.
 */
#include <gtest/gtest.h>

#include "support/fuzz.h"
#include "utility/XmlReader.h"
#include "utility/text.h"

using utility::XmlNode;
using utility::XmlReader;
using utility::XmlTree;

TEST(XmlReader, RefusesDocumentsWithoutExactlyOneRoot) {
    // Empty input, only a prolog and a comment, bare text, and two top-level elements are all
    // refused, and a refused load leaves root null.
    const wchar_t* refused[] = {
        L"",
        L"<?xml version=\"1.0\"?><!-- only a comment -->",
        L"   just text  ",
        L"<a/><b/>",
        L"<a></a>\r\n<a></a>",
    };
    for (const wchar_t* doc : refused) {
        XmlTree tree;
        EXPECT_FALSE(tree.load(doc)) << doc;
        EXPECT_EQ(tree.root(), nullptr) << doc;
    }
    XmlTree tree;
    // A declaration, a DOCTYPE with an internal subset, and comments before or after the single
    // root are skipped.
    EXPECT_TRUE(tree.load(L"<?xml version=\"1.0\"?>\r\n<!DOCTYPE r [<!ENTITY x \"y\">]><!-- c -->"
                          L"<r/>\r\n<!-- after -->"));
    ASSERT_NE(tree.root(), nullptr);
    EXPECT_EQ(tree.root()->name, L"r");
}

TEST(XmlReader, ReadsTextAndAttributesOfChildren) {
    XmlTree tree;
    ASSERT_TRUE(tree.load(L"<root><item id=\"x\">a &amp; b</item></root>"));
    ASSERT_EQ(tree.root()->childCount(), 1u);
    XmlNode* item = tree.root()->child(0);
    EXPECT_EQ(item->name, L"item");
    EXPECT_EQ(item->text, L"a & b");
    EXPECT_EQ(item->attribute(L"id"), L"x");
    EXPECT_EQ(item->attribute(L"missing"), L"");
    // child past the end returns null.
    EXPECT_EQ(tree.root()->child(1), nullptr);
}

TEST(XmlReader, DecodesEntitiesAndCharacterReferences) {
    // Numeric references need a lower-case x for hex, a nonzero value and a semicolon close enough
    // (five digits after &# decode, seven do not); a reference failing any of these, an upper-case
    // or unknown named entity, or a bare & stays as written. Values above 0xFFFF keep only their
    // low 16 bits, so 0x1F600 gives 0xF600.
    struct Case {
        const wchar_t* raw;
        const wchar_t* decoded;
    } cases[] = {
        {L"&#65;&#x42;", L"AB"},
        {L"&#X42;", L"&#X42;"},
        {L"&#0;&#x0;", L"&#0;&#x0;"},
        {L"&#0000065;", L"&#0000065;"},  // seven digits: too far to the semicolon
        {L"&#00065;", L"A"},
        {L"&#65", L"&#65"},
        {L"&lt;&gt;&apos;&quot;&amp;", L"<>'\"&"},
        {L"&LT; &nbsp; & ;", L"&LT; &nbsp; & ;"},
        {L"&#x1F600;", L"\xF600"},  // low 16 bits
        {L"  spaced\r\n ", L"  spaced\r\n "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utility::decodeXmlText(c.raw), c.decoded) << c.raw;
        XmlTree tree;
        // Each raw string goes into both an attribute value and element text, and both must match
        // decodeXmlText, whitespace included.
        ASSERT_TRUE(tree.load(std::wstring(L"<r><s v=\"") + c.raw + L"\">" + c.raw + L"</s></r>"));
        EXPECT_EQ(tree.root()->child(0)->text, c.decoded) << c.raw;
        EXPECT_EQ(tree.root()->child(0)->attribute(L"v"), c.decoded) << c.raw;
    }
}

TEST(XmlReader, TextOfMixedContent) {
    XmlTree tree;
    ASSERT_TRUE(tree.load(L"<r><a>x<![CDATA[<b>&amp;</b>]]>y<!--c--><?pi?>&amp;</a>"
                          L"<m>before<k>kid</k>after</m><e/><f></f></r>"));
    XmlNode* r = tree.root();
    ASSERT_EQ(r->childCount(), 4u);
    // Text joins character data and CDATA contents, skipping comments and processing instructions,
    // and decodes &amp; only outside CDATA; an element with child elements reports empty text, as
    // do empty elements.
    EXPECT_EQ(r->child(0)->text, L"x<b>&amp;</b>y&");
    EXPECT_EQ(r->child(1)->text, L"");
    ASSERT_EQ(r->child(1)->childCount(), 1u);
    EXPECT_EQ(r->child(1)->child(0)->text, L"kid");
    EXPECT_EQ(r->child(2)->text, L"");
    EXPECT_EQ(r->child(3)->text, L"");
}

TEST(XmlReader, AttributeQuotingStyles) {
    XmlTree tree;
    // Single, double and unquoted values all parse, an unquoted one ending at the space or the
    // '>'; a repeated name keeps the last value, and a name without '=' is still stored.
    ASSERT_TRUE(tree.load(L"<r><n a='single \"q\"' b=\"double\" c=bare d=end>t</n><n x=1 x=2 flag/></r>"));
    XmlNode* n = tree.root()->child(0);
    EXPECT_EQ(n->attribute(L"a"), L"single \"q\"");
    EXPECT_EQ(n->attribute(L"b"), L"double");
    EXPECT_EQ(n->attribute(L"c"), L"bare");
    EXPECT_EQ(n->attribute(L"d"), L"end");
    EXPECT_EQ(n->text, L"t");
    XmlNode* twice = tree.root()->child(1);
    EXPECT_EQ(twice->attribute(L"x"), L"2");
    EXPECT_EQ(twice->attributes.count(L"flag"), 1u);
}

TEST(XmlReader, ToleratesBrokenStructureInsideTheRoot) {
    // Unclosed or mismatched tags, and a comment, CDATA section or attribute cut off at the end,
    // still give a root named r.
    const wchar_t* accepted[] = {
        L"<r><a>unended</r>",
        L"<r><a>x</b></a></r>",
        L"<r><a>x</a>",
        L"<r><!-- never closed",
        L"<r><![CDATA[ open",
        L"<r><a x=\"open",
    };
    for (const wchar_t* doc : accepted) {
        XmlTree tree;
        EXPECT_TRUE(tree.load(doc)) << doc;
        ASSERT_NE(tree.root(), nullptr);
        EXPECT_EQ(tree.root()->name, L"r");
    }
    XmlReader reader;
    ASSERT_TRUE(reader.setDoc(L"<r><a>unended</r>"));
    // The reader accepts the same broken document but lists what it found wrong in problems().
    EXPECT_FALSE(reader.problems().empty());
}

TEST(XmlReader, NavigatesLevelByLevel) {
    XmlReader reader;
    ASSERT_TRUE(reader.setDoc(L"<r><a/><b k=\"v\"><c>t</c></b><a/></r>"));
    ASSERT_TRUE(reader.findElem(L"r"));
    ASSERT_TRUE(reader.intoElem());
    ASSERT_TRUE(reader.findElem(L"b"));
    // getAttribName returns the name at an index, or empty text past the last attribute.
    EXPECT_EQ(reader.getAttribName(0), L"k");
    EXPECT_EQ(reader.getAttribName(1), L"");
    EXPECT_EQ(reader.getAttrib(L"k"), L"v");
    ASSERT_TRUE(reader.intoElem());
    // findElem with no name takes the next element at the current level; after c there is none.
    ASSERT_TRUE(reader.findElem());
    EXPECT_EQ(reader.getData(), L"t");
    EXPECT_FALSE(reader.findElem());
    // outOfElem returns to the parent level with b still current, so the next findElem goes on to
    // the second a.
    ASSERT_TRUE(reader.outOfElem());
    EXPECT_EQ(reader.getTagName(), L"b");
    ASSERT_TRUE(reader.findElem());
    EXPECT_EQ(reader.getTagName(), L"a");
    EXPECT_FALSE(reader.findElem());
}

TEST(XmlReader, SurvivesMutatedInput) {
    std::vector<std::string> seeds = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<StringBundle ver=\"100\">\r\n"
        "<String id=\"sure\">OK &amp; go</String>\r\n<String id='cancel'>&#x41;</String>\r\n"
        "</StringBundle>",
        "<r><![CDATA[<x>]]><!-- c --><?p?><a b=c d='e'/>t&#65;</r>",
        "<!DOCTYPE r [<!ELEMENT r ANY>]><r><a><b></a></c></r>",
    };
    int accepted = 0;
    // Each run fuzzes the seeds from a starting value that differs per run; accepted counts loads
    // that succeed, and at least one must.
    testing_support::expectNoLeak([&](std::uint32_t run) {
        testing_support::fuzz(seeds, 5 + run * 1000, 20000, 750, [&](const std::string& bytes) {
            XmlTree tree;
            if (tree.load(utility::text::fromUtf8(bytes))) ++accepted;
        });
    });
    EXPECT_GT(accepted, 0);
    // Deep nesting is accepted without exhausting the stack.
    std::wstring deep;
    // 20000 nested, unclosed a elements still make one root, so the load succeeds.
    for (int i = 0; i < 20000; ++i) deep += L"<a>";
    XmlTree tree;
    EXPECT_TRUE(tree.load(deep));
}
