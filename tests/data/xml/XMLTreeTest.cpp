// XML values: parsing, the element tree, attributes and text content.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>

#include "support/LogCapture.h"
#include "velumo/data/xml/XML.h"

namespace {

using velumo::XML;
using Strings = std::vector<std::string>;

TEST(XMLParse, FailuresWarnAndGiveAnInvalidValue) {
    // Three ways to fail: no input, text without an element, and tags that do not match.
    for (const std::string text : {"", "just text", "<a><b></a>"}) {
        velumo_test::LogCapture log;
        const XML               xml = XML::parse(text);
        EXPECT_FALSE(xml.isValid());
        EXPECT_FALSE(static_cast<bool>(xml));
        // Counted right after the parse, before the readers below run on the invalid value.
        ASSERT_EQ(log.warnings().size(), 1u) << text;
        EXPECT_TRUE(log.contains("XML::parse failed: ")) << text;
        // every reader gives its default
        EXPECT_EQ(xml.getName(), "");
        EXPECT_TRUE(xml.getChildren().empty());
        EXPECT_EQ(xml.getChildCount(), 0);
        EXPECT_FALSE(xml.getChild(0).isValid());
        EXPECT_FALSE(xml.getChild("a/b").isValid());
        // The defaults passed here differ from the zero or empty value of their type, so the
        // checks show that the caller's default comes back: getInt gives 7, not 0.
        EXPECT_EQ(xml.getString("k", "d"), "d");
        EXPECT_EQ(xml.getInt("k", 7), 7);
        EXPECT_EQ(xml.getFloat("k", 1.5f), 1.5f);
        EXPECT_EQ(xml.getContent("c"), "c");
        EXPECT_EQ(xml.getIntContent(3), 3);
        EXPECT_EQ(xml.format(2), "");
        EXPECT_EQ(xml.toString(), "");
    }
    velumo_test::LogCapture log;
    XML::parse("");
    EXPECT_TRUE(log.contains("XML::parse failed: No document element found"));
    XML::parse("<a><b></a>");
    EXPECT_TRUE(log.contains("XML::parse failed: Start-end tags mismatch"));
}

TEST(XMLParse, InvalidValuesIgnoreWrites) {
    XML invalid;
    // Writing through an invalid value must do nothing: it neither fails nor creates a node that
    // would make the value valid.
    invalid.setName("x");
    invalid.setString("k", "v");
    invalid.setContent("text");
    EXPECT_FALSE(invalid.addChild("c").isValid());
    EXPECT_FALSE(invalid.addChild(XML("c")).isValid());
    EXPECT_FALSE(invalid.getParent().isValid());
    EXPECT_FALSE(invalid.isValid());
    XML valid = XML::parse("<a/>");
    // The other direction: adding an invalid value gives an invalid child back and leaves the
    // target as it was.
    EXPECT_FALSE(valid.addChild(invalid).isValid());
    EXPECT_EQ(valid.toString(), "<a/>");
}

TEST(XMLTree, CommentsMakeNoNodesAndOnlyElementsCount) {
    // The declaration and the doctype stand before the element and the comment inside it, so the
    // checks show that none of them is taken for the root or counted as a child.
    const XML root = XML::parse("<?xml version=\"1.0\"?><!DOCTYPE a><a><!-- c --><b/>text<c/></a>");
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(root.getName(), "a");
    EXPECT_EQ(root.getChildCount(), 2);
    EXPECT_TRUE(root.hasChildren());
    EXPECT_EQ(root.listChildren(), (Strings{"b", "c"}));
    // The text comes after the element b and is still found, although it is not counted among the
    // children.
    EXPECT_EQ(root.getContent(), "text");
    EXPECT_EQ(root.getChildren().size(), 2u);
    EXPECT_FALSE(root.getChild("b").hasChildren());
}

TEST(XMLTree, ChildrenByNameIndexAndPath) {
    const XML root = XML::parse("<r><b><x/><y/></b><c/><b><z/></b></r>");
    ASSERT_EQ(root.getChildren("b").size(), 2u);
    EXPECT_EQ(root.getChildren("b")[1].getChild(0).getName(), "z");
    // Names are compared with regard to case.
    EXPECT_TRUE(root.getChildren("B").empty());
    // A path step made of digits is an index from 0 over all element children, whatever their
    // names: the children are b, c, b, so "1" is c.
    EXPECT_EQ(root.getChild("1").getName(), "c");
    EXPECT_EQ(root.getChild(1).getName(), "c");
    // A name step takes the first child with that name, so this goes to the first b and then to
    // its child 0.
    EXPECT_EQ(root.getChild("b/0").getName(), "x");
    // Empty steps are skipped, which leaves b and then index 1.
    EXPECT_EQ(root.getChild("//b//1/").getName(), "y");
    // Index 2 is the second b, which a name step cannot reach because it stops at the first.
    EXPECT_EQ(root.getChild("2/0").getName(), "z");
    // A path of slashes alone has no steps left and gives the node itself, while the empty string
    // in the list below gives an invalid value.
    EXPECT_EQ(root.getChild("/").getName(), "r");
    EXPECT_EQ(root.getChild("b/x").getParent().getParent().getName(), "r");

    // The valid indexes are 0 to 2, so "3" is one past the end. 99999999999 does not fit a 32-bit
    // int and must count as not found, as the last step and also in the middle of a path.
    for (const std::string bad : {"", "99999999999", "3", "q", "b/9", "b/q", "b/99999999999/x"}) {
        EXPECT_FALSE(root.getChild(bad).isValid()) << bad;
    }
    EXPECT_FALSE(root.getChild(-1).isValid());
    EXPECT_FALSE(root.getChild(3).isValid());
}

TEST(XMLTree, ParentOfTheTopLevelElementIsInvalid) {
    const XML root = XML::parse("<a><b/></a>");
    EXPECT_FALSE(root.getParent().isValid());
    EXPECT_EQ(root.getChild("b").getParent().getName(), "a");
}

TEST(XMLTree, SeveralTopLevelElementsNameTheFirst) {
    const XML root = XML::parse("<a/><b/>");
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(root.getName(), "a");
    // Only the first element prints, but the second is still in the document: save() writes it, as
    // the XMLSave tests check.
    EXPECT_EQ(root.toString(), "<a/>");
}

TEST(XMLTree, NewDocumentsAndEdits) {
    XML root("scene");
    EXPECT_EQ(root.toString(), "<scene/>");
    // The result refers to the new node inside root's document, so the edits through item below
    // show up when root is printed.
    XML item = root.addChild("item");
    item.setName("entry");
    item.setString("id", "7");
    root.addChild("entry").setContent("two");
    EXPECT_EQ(root.toString(), "<scene><entry id=\"7\"/><entry>two</entry></scene>");

    // a value taken before an edit sees the edit
    const XML first = root.getChild(0);
    // Both children are called entry by now; the name finds the first, which is the node that the
    // value above refers to.
    root.getChild("entry").setString("id", "8");
    EXPECT_EQ(first.getString("id"), "8");
}

TEST(XMLTree, AddChildCopiesFromAnotherDocument) {
    XML       root  = XML::parse("<a/>");
    const XML other = XML::parse("<b k=\"1\"><c/></b>");
    // The result is the copy and not the source, so the edits below change root and leave other as
    // it was.
    XML       copy  = root.addChild(other);
    ASSERT_TRUE(copy.isValid());
    copy.setString("k", "2");
    copy.getChild("c").setName("d");
    EXPECT_EQ(root.toString(), "<a><b k=\"2\"><d/></b></a>");
    EXPECT_EQ(other.toString(), "<b k=\"1\"><c/></b>");
    // copying a node into its own subtree terminates
    XML inner = root.getChild("b/d");
    // The node to copy contains its own target. A copy that followed the tree while it grew would
    // never end.
    inner.addChild(root);
    // The innermost d now holds a copy of a, whose own path leads down through b to another d.
    EXPECT_EQ(root.getChild("b/d/a/b/d").getName(), "d");
}

TEST(XMLTree, RemoveChildClearsThePassedValue) {
    XML root = XML::parse("<a><b/><c><d/></c></a>");
    XML c    = root.getChild("c");
    XML d    = c.getChild("d");
    root.removeChild(d);  // not a direct child: nothing happens
    EXPECT_TRUE(d.isValid());
    EXPECT_EQ(root.getChildCount(), 2);
    // Removing a direct child also resets the variable passed in, so c cannot be used afterwards
    // to reach the removed node.
    root.removeChild(c);
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(root.toString(), "<a><b/></a>");
    // A temporary works as well, for a caller that keeps no value to be cleared.
    root.removeChild(root.getChild("b"));
    EXPECT_EQ(root.toString(), "<a/>");
}

TEST(XMLTree, ChildKeepsTheDocumentAlive) {
    XML child;
    {
        const XML root = XML::parse("<a><b k=\"v\">t</b></a>");
        // The child shares ownership of the document. Once root is gone its attribute, its text
        // and even its parent can still be read.
        child          = root.getChild("b");
    }
    EXPECT_EQ(child.getString("k"), "v");
    EXPECT_EQ(child.getContent(), "t");
    EXPECT_EQ(child.getParent().getName(), "a");
}

// ---- attributes ----------------------------------------------------------------

TEST(XMLAttributes, EmptyValueIsNotMissing) {
    const XML xml = XML::parse("<a e=\"\" k=\"v\" k2=\"w\"/>");
    // An attribute that is present but empty gives its empty value; the default is only for an
    // attribute that does not exist.
    EXPECT_EQ(xml.getString("e", "d"), "");
    EXPECT_EQ(xml.getString("missing", "d"), "d");
    EXPECT_EQ(xml.getString("K", "d"), "d");
    EXPECT_EQ(xml.getAttributeCount(), 3);
    EXPECT_EQ(xml.listAttributes(), (Strings{"e", "k", "k2"}));
    EXPECT_TRUE(xml.hasAttribute("e"));
    EXPECT_FALSE(xml.hasAttribute("K"));
}

TEST(XMLAttributes, NumberConversions) {
    struct Case {
        std::string text;
        // Text beyond the range of int is clamped to the nearest limit. The lowest is written as
        // -2147483647 - 1 in the table because 2147483648 itself does not fit an int.
        int         as_int;
        float       as_float;
    };
    const std::vector<Case> cases = {
        {"12px", 12, 12.0f},           {"abc", 0, 0.0f},
        {"0x1A", 26, 26.0f},           {"99999999999", 2147483647, 99999999999.0f},
        {"-99999999999", -2147483647 - 1, -99999999999.0f},
        {"2.5cm", 2, 2.5f},            {"  -3", -3, -3.0f},
        {"wide", 0, 0.0f},
    };
    for (const Case& c : cases) {
        XML xml("a");
        xml.setString("v", c.text);
        // The default of 5 never appears in the table: an attribute that exists but does not start
        // with a number gives 0. Otherwise the leading number counts and the rest is dropped, so
        // "2.5cm" reads as 2 here and as 2.5 below.
        EXPECT_EQ(xml.getInt("v", 5), c.as_int) << c.text;
        EXPECT_EQ(xml.getFloat("v", 5.0f), c.as_float) << c.text;
    }
    const XML xml("a");
    EXPECT_EQ(xml.getInt("missing", 5), 5);
    EXPECT_EQ(xml.getFloat("missing", 5.5f), 5.5f);
}

TEST(XMLAttributes, SettersAppendOrReplace) {
    XML xml = XML::parse("<a k=\"1\"/>");
    // An existing attribute is changed in place, so k stays first, while f and s are new and go to
    // the end in the order of the calls.
    xml.setInt("k", -4);
    xml.setFloat("f", 0.1f);
    xml.setString("s", "x<y");
    // Nine significant digits are enough to bring any float back exactly, which is why 0.1f is
    // written as 0.100000001.
    EXPECT_EQ(xml.toString(), "<a k=\"-4\" f=\"0.100000001\" s=\"x&lt;y\"/>");
    EXPECT_EQ(xml.getFloat("f"), 0.1f);
}

TEST(XMLAttributes, NumbersIgnoreTheProcessLocale) {
    // With a null argument setlocale only reports the current locale. The name is copied into a
    // string because a later call may overwrite the buffer it returns.
    const std::string previous_c = std::setlocale(LC_ALL, nullptr);
    const std::locale previous_cpp;
    // Systems spell the name in two ways. A call that fails changes nothing, so the skip leaves
    // the locale as it was.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) {
        GTEST_SKIP() << "no German locale installed";
    }
    // Streams take their locale from the C++ global one, so it has to change along with the C
    // locale.
    std::locale::global(std::locale(std::setlocale(LC_ALL, nullptr)));
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    XML xml = XML::parse("<a f=\"2.5\">1.25</a>");
    // Everything that reads or writes a number runs here, under the German locale, and the results
    // are kept in variables; the checks wait until both locales are restored.
    const float attribute = xml.getFloat("f");
    const float content   = xml.getFloatContent();
    xml.setFloat("g", 0.5f);
    XML child = xml.addChild("c");
    child.setFloatContent(-1.5f);
    const std::string text = xml.toString();
    std::locale::global(previous_cpp);
    // Comes after the C++ locale because std::locale::global can set the C locale too; this call
    // has the last word.
    std::setlocale(LC_ALL, previous_c.c_str());

    EXPECT_STREQ(probe, "0,5"); // the locale really was active
    EXPECT_EQ(attribute, 2.5f);
    EXPECT_EQ(content, 1.25f);
    // The numbers keep their decimal point although the locale writes a comma.
    EXPECT_EQ(text, "<a f=\"2.5\" g=\"0.5\">1.25<c>-1.5</c></a>");
}

// ---- content ----------------------------------------------------------------------

TEST(XMLContent, FirstTextChildOnly) {
    // Text after the child element is not joined on, and the space before it is kept.
    EXPECT_EQ(XML::parse("<a>Hello <b/> world</a>").getContent(), "Hello ");
    EXPECT_EQ(XML::parse("<a/>").getContent("d"), "d");
    // A CDATA section counts as text and comes back without its markup.
    EXPECT_EQ(XML::parse("<a><![CDATA[x<y]]></a>").getContent(), "x<y");
    EXPECT_EQ(XML::parse("<a>&lt;&#65;</a>").getContent(), "<A");
    EXPECT_EQ(XML::parse("<a> 42 </a>").getIntContent(), 42);
    EXPECT_EQ(XML::parse("<a/>").getIntContent(9), 9);
    // Exponents are understood: 3.5e1 is 3.5 times 10.
    EXPECT_EQ(XML::parse("<a>3.5e1</a>").getFloatContent(), 35.0f);
    EXPECT_EQ(XML::parse("<a/>").getFloatContent(-1.0f), -1.0f);
}

TEST(XMLContent, SettersReplaceOrAppendText) {
    XML xml = XML::parse("<a>old<b/></a>");
    // The existing text is replaced where it stands, so it stays in front of b.
    xml.setContent("new");
    EXPECT_EQ(xml.toString(), "<a>new<b/></a>");
    XML b = xml.getChild("b");
    // This element has no text yet, so a new text child is added; the next call replaces it.
    b.setIntContent(12);
    EXPECT_EQ(xml.toString(), "<a>new<b>12</b></a>");
    b.setFloatContent(0.25f);
    EXPECT_EQ(b.getFloatContent(), 0.25f);
    // 0.25 is exact in binary, so unlike 0.1f it prints without extra digits.
    EXPECT_EQ(b.getContent(), "0.25");
}

} // namespace
