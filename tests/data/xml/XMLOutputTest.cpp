// XML printed into text, saved to and loaded from files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "velumo/core/PathUtils.h"
#include "velumo/data/xml/XML.h"

namespace {

using velumo::XML;

// Same names, attributes (in order), content and element children, all the
// way down.
::testing::AssertionResult same_structure(const XML& a, const XML& b, const std::string& where = "") {
    // The path grows by one name per level, so a failure deep in the tree reads like "/svg/g/text:
    // content".
    const std::string here = where + "/" + a.getName();
    if (a.getName() != b.getName()) return ::testing::AssertionFailure() << here << ": name " << b.getName();
    if (a.listAttributes() != b.listAttributes()) return ::testing::AssertionFailure() << here << ": attributes";
    // Both lists are equal by now, so every name looked up here exists on both sides and no
    // default value can hide a missing attribute.
    for (const std::string& name : a.listAttributes()) {
        if (a.getString(name) != b.getString(name))
            return ::testing::AssertionFailure() << here << ": attribute " << name;
    }
    // getContent() gives the first text child only, so text that follows a child element is not
    // part of the comparison.
    if (a.getContent() != b.getContent()) return ::testing::AssertionFailure() << here << ": content";
    const std::vector<XML> ours = a.getChildren(), theirs = b.getChildren();
    // Must come before the loop, which reads theirs with the indexes of ours.
    if (ours.size() != theirs.size()) return ::testing::AssertionFailure() << here << ": child count";
    for (size_t i = 0; i < ours.size(); ++i) {
        auto result = same_structure(ours[i], theirs[i], here);
        // The first difference ends the walk and is handed up unchanged, with the path of the node
        // where it was found.
        if (!result) return result;
    }
    return ::testing::AssertionSuccess();
}

// Shared by several tests. Each entry needs a single top-level element, because
// SaveWritesTheWholeDocumentAfterADeclaration passes them all to xmllint, and SavedFileLoadsBack
// picks the svg document by its index 2, so a new entry belongs at the end.
const std::vector<std::string> kDocuments = {
    "<a/>",
    "<a k=\"1\" j=\"two words\"><b>text</b><c/><b>more</b></a>",
    "<svg width=\"10\" height=\"20\"><g id=\"x\"><text x=\"1.5\">Hi <tspan>there</tspan></text></g></svg>",
    "<a q=\"&quot;&amp;&lt;&gt;'\">&lt;escaped&gt; &amp; \xc3\xa9</a>",
    "<a><![CDATA[raw <text> & more]]></a>",
    "<r><deep><deeper><deepest n=\"3\">leaf</deepest></deeper></deep><sibling/></r>",
};

TEST(XMLFormat, PrintedTextParsesToTheSameTree) {
    for (const std::string& text : kDocuments) {
        const XML original = XML::parse(text);
        ASSERT_TRUE(original.isValid()) << text;
        // -1 prints everything on one line, 0 breaks lines without indenting them, and larger
        // values indent by that many spaces per level.
        for (int indent : {-1, 0, 2, 4}) {
            const XML again = XML::parse(original.format(indent));
            EXPECT_TRUE(same_structure(original, again)) << text << " with indent " << indent;
        }
    }
}

TEST(XMLFormat, LayoutWithoutDeclaration) {
    const XML xml = XML::parse("<a><b/></a>");
    EXPECT_EQ(xml.format(-1), xml.toString());
    EXPECT_EQ(xml.toString(), "<a><b/></a>");
    // The laid-out form writes a space before the slash of an empty element and ends with a
    // newline; the compact form does neither.
    EXPECT_EQ(xml.format(2), "<a>\n  <b />\n</a>\n");
    EXPECT_EQ(xml.format(0), "<a>\n<b />\n</a>\n");
    // only this node's subtree
    EXPECT_EQ(xml.getChild("b").format(2), "<b />\n");
}

TEST(XMLFormat, DeepNestingParsesPrintsAndFrees) {
    constexpr int depth = 100000;
    std::string   text;
    // Each level takes 7 bytes, "<e>" and "</e>", so 8 per level is enough to build the text
    // without growing it.
    text.reserve(depth * 8);
    for (int i = 0; i < depth; ++i) text += "<e>";
    for (int i = 0; i < depth; ++i) text += "</e>";
    XML leaf;
    {
        const XML root = XML::parse(text);
        ASSERT_TRUE(root.isValid());
        const std::string printed = root.toString();
        // The innermost element is empty and shrinks to "<e/>", 4 bytes; the other 99999 levels
        // keep their 7, which makes 699997.
        EXPECT_EQ(printed.size(), static_cast<size_t>(depth - 1) * 7 + 4);  // "<e>...</e>" around "<e/>"
        EXPECT_TRUE(XML::parse(printed).isValid());
        // A node value keeps its whole document alive, so after root is gone the tree hangs on
        // leaf alone and is freed when the test ends. The walk goes down by assignment, without a
        // stack frame per level.
        leaf = root;
        while (leaf.hasChildren()) leaf = leaf.getChild(0);
    }
    EXPECT_EQ(leaf.getName(), "e");
}

// ---- files ------------------------------------------------------------------------

bool xmllint_available() { return std::system("xmllint --version > /dev/null 2>&1") == 0; }

// With --noout xmllint only parses the file and prints no tree; its exit status is 0 when the file
// is well-formed.
bool xmllint_accepts(const std::filesystem::path& file) {
    return std::system(("xmllint --noout '" + file.string() + "' > /dev/null 2>&1").c_str()) == 0;
}

TEST(XMLSave, SaveWritesTheWholeDocumentAfterADeclaration) {
    velumo_test::TempDir dir;
    const XML            root = XML::parse("<a k=\"1\"><b>t</b></a><second/>");
    const XML            b    = root.getChild("b");
    // Called on the child b, save() still writes the whole document, the second top-level element
    // included, indented with tabs.
    ASSERT_TRUE(b.save((dir / "doc.xml").string()));
    EXPECT_EQ(velumo_test::read_file(dir / "doc.xml"),
              "<?xml version=\"1.0\"?>\n<a k=\"1\">\n\t<b>t</b>\n</a>\n<second />\n");

    // saveXML() on the same value writes only the subtree of b, without a declaration, and takes
    // the indent from its caller.
    velumo::saveXML(b, (dir / "b.xml").string(), 2);
    EXPECT_EQ(velumo_test::read_file(dir / "b.xml"), "<b>t</b>\n");

    // The exact text has been checked by now, so a machine without xmllint leaves out only the
    // checks below.
    if (!xmllint_available()) GTEST_SKIP() << "xmllint is not installed";
    // a document of several top-level elements is not well-formed XML, so
    // xmllint checks the single-root saves
    for (const std::string& text : kDocuments) {
        const XML xml = XML::parse(text);
        ASSERT_TRUE(xml.save((dir / "one.xml").string()));
        EXPECT_TRUE(xmllint_accepts(dir / "one.xml")) << text;
        velumo::saveXML(xml, (dir / "two.xml").string(), 2);
        EXPECT_TRUE(xmllint_accepts(dir / "two.xml")) << text;
        velumo::saveXML(xml, (dir / "three.xml").string(), -1);
        EXPECT_TRUE(xmllint_accepts(dir / "three.xml")) << text;
    }
}

TEST(XMLSave, SavedFileLoadsBack) {
    velumo_test::TempDir dir;
    // The svg document, which nests elements, has attributes on several levels and mixes text with
    // a child element.
    const XML            xml = XML::parse(kDocuments[2]);
    ASSERT_TRUE(xml.save((dir / "doc.xml").string()));
    const XML back = XML::load((dir / "doc.xml").string());
    EXPECT_TRUE(same_structure(xml, back));
}

TEST(XMLSave, InvalidValuesWriteNothing) {
    velumo_test::TempDir    dir;
    velumo_test::LogCapture log;
    EXPECT_FALSE(XML().save((dir / "x.xml").string()));
    velumo::saveXML(XML(), (dir / "y.xml").string(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "y.xml"));
    // Two failed calls but one warning: save() reports an invalid value through its result alone,
    // while saveXML() returns nothing that is checked here and logs instead.
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("saveXML() invalid XML object, cannot save '" + (dir / "y.xml").string() + "'"));
}

TEST(XMLSave, ReadOnlyFolderKeepsTheOldFile) {
    velumo_test::TempDir dir;
    velumo_test::write_file(dir / "doc.xml", "<old/>");
    ::chmod((dir / "doc.xml").c_str(), 0444);
    ::chmod(dir.path().c_str(), 0555);
    const XML  xml   = XML::parse("<new/>");
    // Root is not held back by permission bits, so the write has to be tried as an ordinary user.
    // With the file at 0444 and its folder at 0555, neither writing in place nor putting a new
    // file beside it can work. An empty result means that root could not be given up.
    const auto saved = velumo_test::run_without_root([&] {
        velumo_test::LogCapture quiet;
        return xml.save((dir / "doc.xml").string());
    });
    ASSERT_TRUE(saved.has_value()) << "could not give up root";
    EXPECT_FALSE(*saved);
    // The log is captured and searched inside the lambda, and only the answer comes out as a bool.
    const auto warned = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        velumo::saveXML(xml, (dir / "doc.xml").string(), 2);
        return log.contains("Failed to write to file: " + (dir / "doc.xml").string());
    });
    ASSERT_TRUE(warned.has_value());
    EXPECT_TRUE(*warned);
    // An EXPECT, so that the test goes on after a failure and gives the folder back its write
    // permission, without which an ordinary user cannot remove the file in it.
    EXPECT_EQ(velumo_test::read_file(dir / "doc.xml"), "<old/>");
    ::chmod(dir.path().c_str(), 0755);
}

TEST(XMLSave, FailedSaveXMLWarnsWithThePath) {
    velumo_test::TempDir dir;
    velumo_test::write_file(dir / "file", "not a folder");
    // A regular file stands where the path needs a folder, so opening it fails for every user,
    // root included, and no change of user is needed.
    const std::string       path = (dir / "file" / "doc.xml").string();
    velumo_test::LogCapture log;
    velumo::saveXML(XML("a"), path, 2);
    EXPECT_TRUE(log.contains("Failed to write to file: " + path));
}

TEST(XMLLoad, MissingAndMalformedFiles) {
    velumo_test::TempDir dir;
    {
        // This capture ends with its block, so the count of errors further down covers the
        // malformed file alone.
        velumo_test::LogCapture log;
        const std::string       path = (dir / "none.xml").string();
        EXPECT_FALSE(XML::load(path).isValid());
        EXPECT_TRUE(log.contains("XML::load failed for '" + path + "': File was not found"));
    }
    velumo_test::write_file(dir / "bad.xml", "<a>");
    velumo_test::LogCapture log;
    EXPECT_FALSE(velumo::loadXML((dir / "bad.xml").string()).isValid());
    // Two messages are expected below, one from XML::load and one from loadXML(), but just one
    // entry may be an error.
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.contains("XML::load failed for '" + (dir / "bad.xml").string() + "': "));
    EXPECT_TRUE(log.contains("loadXML() failed for '" + (dir / "bad.xml").string() + "'"));
}

TEST(XMLLoad, RelativePathsAreTakenInTheDataFolder) {
    velumo_test::TempDir dir;
    std::filesystem::create_directories(dir / "data");
    // The file starts with the UTF-8 byte order mark, which must not end up in the tree, and its
    // content is one two-byte character that must come back unchanged.
    velumo_test::write_file(dir / "data" / "doc.xml", "\xef\xbb\xbf<a>\xc3\xa9</a>");
    // The base path is global state. It is set back to empty before the first check, so a failed
    // check cannot leave it behind for later tests.
    velumo::set_base_path(dir.path().string() + "/");
    const XML               xml = velumo::loadXML("doc.xml");
    velumo_test::LogCapture log;
    const XML               missing = velumo::loadXML("none.xml");
    velumo::set_base_path("");
    EXPECT_EQ(xml.getContent(), "\xc3\xa9");
    EXPECT_FALSE(missing.isValid());
    // XML::load names the resolved path inside the data folder, whereas loadXML() names the path
    // as its caller gave it.
    EXPECT_TRUE(log.contains("XML::load failed for '" + (dir / "data" / "none.xml").string() + "': File was not found"));
    EXPECT_TRUE(log.contains("loadXML() failed for 'none.xml'"));
}

} // namespace
