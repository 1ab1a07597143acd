// The document level of the SVG parser: CSS class rules against presentation
// attributes, colours, numbers and units, the attribute stack and the
// element splitter's limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/SVGDump.h"
#include "support/TextJoin.h"
#include "velumo/graphics/svg/SVGParser.h"

using namespace velumo;
using velumo_test::parse_svg_text;
using velumo_test::joined;
using velumo_test::shapes_of;

namespace {

// Feeds small SVG texts to the parser and compares what lands in the shape list, often just the
// fill colour, which shows which rule, attribute or group was in force. document() wraps a
// fragment in a 100 by 100 svg element, and fills() parses it and returns one colour per shape.
// Black is the fill of a shape that nothing has coloured, so it marks a rule that did not apply.
// Colours, numbers and the tokenizer are also tested by direct calls.
constexpr uint32_t RED   = 0xff0000ff;
// Packed as alpha, blue, green, red from the top byte down, so opaque blue is 0xffff0000.
constexpr uint32_t BLUE  = 0xffff0000;
constexpr uint32_t BLACK = 0xff000000;

std::string document(const std::string& body) { return "<svg width=\"100\" height=\"100\">" + body + "</svg>"; }

// Fill colours of all shapes, in document order.
std::vector<uint32_t> fills(const std::string& body) {
    auto image = parse_svg_text(document(body));
    std::vector<uint32_t> out;
    if (!image) return out;
    // Zero stands for a gradient or no paint; it cannot be mistaken for the three opaque
    // constants.
    for (const SVGShape* s : shapes_of(*image)) out.push_back(s->fill.type == SVGPaintType::Color ? s->fill.color : 0);
    return out;
}

} // namespace

// the size of a one-pixel rect, spliced into the document literals below
#define RECT " width=\"1\" height=\"1\""

TEST(SVGParser, ClassRulesStyleAndAttributesApplyInTheirOrder) {
    struct Case {
        const char* body;
        uint32_t    fill;
    };
    // Attributes apply from left to right and the last one to set the fill wins. A class attribute
    // applies its rules at the place where it stands, which is why swapping class and fill in the
    // first two cases changes blue to red.
    const Case cases[] = {
        {"<style>.a{fill:red}</style><rect class=\"a\" fill=\"blue\"" RECT "/>", BLUE},
        {"<style>.a{fill:red}</style><rect fill=\"blue\" class=\"a\"" RECT "/>", RED},
        {"<rect style=\"fill:red\" fill=\"blue\"" RECT "/>", BLUE},
        {"<rect fill=\"blue\" style=\"fill: red ;\"" RECT "/>", RED},
        // of two rules for one class, the earlier one wins
        {"<style>.a{fill:red} .a{fill:blue}</style><rect class=\"a\"" RECT "/>", RED},
        // of two classes, the later token wins
        {"<style>.a{fill:red} .b{fill:blue}</style><rect class=\"a b\"" RECT "/>", BLUE},
        {"<style>.a{fill:red} .b{fill:blue}</style><rect class=\"b a\"" RECT "/>", RED},
        // only rules already read apply
        {"<rect class=\"a\"" RECT "/><style>.a{fill:red}</style>", BLACK},
        // a CDATA section is taken for a tag and dropped
        {"<style><![CDATA[.a{fill:red}]]></style><rect class=\"a\"" RECT "/>", BLACK},
        {"<style>rect{fill:red} #logo{fill:red} rect.a{fill:red}</style><rect id=\"logo\" class=\"a\"" RECT "/>", BLACK},
        {"<style>.a rect{fill:red}</style><rect class=\"a\"" RECT "/>", RED},
        {"<style>.x, .a{fill:red}</style><rect class=\"a\"" RECT "/>", RED},
        // a rule naming its own class must not recurse without end
        {"<style>.a{class:a;fill:red}</style><rect class=\"a\"" RECT "/>", RED},
        {"<style>.a{style:class:a;fill:red}</style><rect class=\"a\"" RECT "/>", RED},
    };
    for (const Case& c : cases) {
        const auto got = fills(c.body);
        ASSERT_EQ(got.size(), 1u) << c.body;
        EXPECT_EQ(got[0], c.fill) << c.body;
    }
}

TEST(SVGParser, ColourTexts) {
    struct Case {
        const char* text;
        uint32_t    color; // 0x00BBGGRR
    };
    // 0x808080 is the answer for texts that are not understood, and names are matched with their
    // case, so RED is grey. Short hex doubles its digits: #abc is aa, bb, cc, stored as 0xccbbaa.
    // 50% of 255 is 127.5 and rounds to 0x80, 300 is cut to 255, and one bad component spoils the
    // whole rgb().
    const Case cases[] = {
        {"red", 0x0000ff},         {"RED", 0x808080},           {"rgba(0,0,0,0.5)", 0x808080},
        {"transparent", 0x808080}, {"currentColor", 0x808080},  {"#abc", 0xccbbaa},
        {"#ff8000", 0x0080ff},     {"rgb(100%, 50%, 0%)", 0x0080ff}, {"rgb(300,0,0)", 0x0000ff},
        {"rgb(1, 2, 3)", 0x030201}, {"rgb(10%, x, 0%)", 0x808080}, {"#zz", 0x808080},
        {"  teal", 0x808000},      {"yellowgreen", 0x32cd9a},   {"grey", 0x808080},
    };
    for (const Case& c : cases) EXPECT_EQ(svg_parse_color(c.text), c.color) << c.text;
}

TEST(SVGParser, NumbersReadWithoutLocale) {
    struct Case {
        const char* text;
        double      value;
    };
    // Reading stops at the first character that does not fit and keeps what came before. An e
    // without digits after it adds no exponent, so 1e is 1 and 2em is 2.
    const Case cases[] = {
        {"1.5e2", 150.0}, {"-.5", -0.5}, {"+3", 3.0}, {"abc", 0.0}, {".e1", 0.0}, {"1e", 1.0},
        {"2em", 2.0},     {"7.", 7.0},   {"-", 0.0},  {"12.25px", 12.25},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(svg_atof(c.text), c.value) << c.text;
}

TEST(SVGParser, LengthsInPixels) {
    struct Case {
        const char* style;
        float       width;
    };
    // At 96 pixels to the inch, 12pt is 12 / 72 * 96 = 16. An em is the font size and an ex 0.52
    // of it. For the percentage, the diagonal of 100 by 100 is 141.42, which over sqrt 2 gives
    // 100, and half of that is 50.
    const Case cases[] = {
        {"stroke-width:12pt", 16.0f},
        {"stroke-width:1in", 96.0f},
        {"stroke-width:25.4mm", 96.0f},
        {"stroke-width:2em", 0.0f}, // before any font size
        {"font-size:10;stroke-width:2em", 20.0f},
        {"font-size:10;stroke-width:1ex", 5.2f},
        {"stroke-width:50%", 50.0f}, // of the view box diagonal / sqrt 2
    };
    for (const Case& c : cases) {
        auto image = parse_svg_text(std::string("<svg viewBox=\"0 0 100 100\"><rect style=\"") + c.style +
                                    "\" width=\"10\" height=\"10\"/></svg>");
        ASSERT_TRUE(image && image->shapes) << c.style;
        EXPECT_NEAR(image->shapes->stroke_width, c.width, 1e-3f) << c.style;
    }
}

TEST(SVGParser, OpacityIsANumberClampedToOne) {
    auto image = parse_svg_text(document("<rect opacity=\"50%\" fill-opacity=\"0.5\"" + std::string(RECT) + "/>"));
    ASSERT_TRUE(image && image->shapes);
    // The percent sign is ignored, so 50 is read and clamped to 1.
    EXPECT_EQ(image->shapes->opacity, 1.0f);
    // fill-opacity goes into the alpha of the colour, 0.5 * 255 = 127.5 cut to 127, while opacity
    // stays a field of the shape.
    EXPECT_EQ(image->shapes->fill.color >> 24, 127u);
}

TEST(SVGParser, DisplayNoneKeepsTheShapeInvisibleAndVisibilityIsIgnored) {
    auto image = parse_svg_text(document("<rect display=\"none\"" + std::string(RECT) + "/><rect visibility=\"hidden\"" +
                                         RECT + "/>"));
    ASSERT_TRUE(image);
    const auto shapes = shapes_of(*image);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->flags & SVG_FLAGS_VISIBLE, 0);
    EXPECT_EQ(shapes[1]->flags & SVG_FLAGS_VISIBLE, 1);
}

// In the first case the g/ element pushes nothing, so the single </g> pops the red group and the
// last rect is black again.
TEST(SVGParser, GroupsPushAndPopTheAttributeStack) {
    const std::string r = RECT;
    // "g/" is an element name of its own, not a self-closing group
    EXPECT_EQ(fills("<g fill=\"red\"><g/><rect" + r + "/></g><rect" + r + "/>"), (std::vector<uint32_t>{RED, BLACK}));
    // a self-closing group pushes and pops
    EXPECT_EQ(fills("<g fill=\"red\"><g fill=\"blue\" /><rect" + r + "/></g>"), (std::vector<uint32_t>{RED}));
    // a group inside defs neither pushes nor pops, and defs draw nothing
    EXPECT_EQ(fills("<g fill=\"red\"><defs><g fill=\"blue\"><rect" + r + "/></g></defs><rect" + r + "/></g>"),
              (std::vector<uint32_t>{RED}));
}

TEST(SVGParser, UnknownContainersAreTransparentAndUseAndTextMakeNothing) {
    const std::string r = RECT;
    const auto got = fills("<symbol><rect" + r + "/></symbol><clipPath><rect" + r + "/></clipPath><mask><rect" + r +
                           "/></mask><a><rect" + r + "/></a><use href=\"#x\"/><text>hi</text>");
    EXPECT_EQ(got.size(), 4u);
}

TEST(SVGParser, AtMost127AttributesPerTag) {
    // The tag starts with two attributes and ends with fill, so fill stands at place fillers + 3.
    auto rect_with = [](int fillers) {
        std::string tag = "<rect width=\"1\" height=\"1\"";
        for (int i = 0; i < fillers; ++i) tag += " data-k" + std::to_string(i) + "=\"1\"";
        return tag + " fill=\"red\"/>";
    };
    EXPECT_EQ(fills(rect_with(124)), (std::vector<uint32_t>{RED}));   // fill is the 127th
    EXPECT_EQ(fills(rect_with(125)), (std::vector<uint32_t>{BLACK})); // fill is the 128th
}

TEST(SVGParser, DeepNestingSharesTheTopRecord) {
    std::string body;
    // Deeper than the attribute stack holds. The groups past its end write to the top record, so
    // the red still reaches the rect inside.
    for (int i = 0; i < 5000; ++i) body += "<g>";
    body += "<g fill=\"red\"><rect" + std::string(RECT) + "/></g>";
    for (int i = 0; i < 5000; ++i) body += "</g>";
    body += "<rect" + std::string(RECT) + "/>";
    const auto got = fills(body);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], RED);
}

TEST(SVGParser, ShortViewBoxEndsTheSvgElementsAttributes) {
    // Three numbers instead of four stop the reading of this element's attributes. The width of
    // 100 is then the third view box number, not the 50 given or the 10 of the rect.
    auto image = parse_svg_text("<svg viewBox=\"0 0 100\" width=\"50\"><rect width=\"10\" height=\"30\"/></svg>");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 100.0f);  // the width after the view box was never read
    EXPECT_EQ(image->height, 30.0f);  // from the drawing's bounds
}

TEST(SVGParser, IdIsInheritedFromTheNearestGroup) {
    auto image = parse_svg_text(document("<g id=\"outer\"><rect" + std::string(RECT) + "/><rect id=\"own\"" + RECT +
                                         "/></g>"));
    ASSERT_TRUE(image);
    const auto shapes = shapes_of(*image);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_STREQ(shapes[0]->id, "outer");
    EXPECT_STREQ(shapes[1]->id, "own");
}

TEST(SVGParser, MalformedDocumentsGiveAnImage) {
    // Only a non-null image is asked for: parsing has to survive cut-off tags, unclosed quotes,
    // surplus closing tags and numbers out of range.
    const char* cases[] = {
        "",
        "<",
        "<svg",
        "<svg width=\"",
        "<rect width=\"10\" height='10",
        "<path d=\"M 0 0 L",
        "<svg><g><g></svg>",
        "</g></g></defs><rect width=\"1\" height=\"1\"/>",
        "<?xml version=\"1.0\"?><!DOCTYPE svg><!-- c --><svg/>",
        "<rect width=\"1e39\" height=\"nan\" x=\"-1e39\"/>",
    };
    for (const char* text : cases) EXPECT_TRUE(parse_svg_text(text)) << text;
}

TEST(SVGParser, TokenizerDeliversElementsAndContent) {
    std::string log;
    auto start = [](void* user, const char* el, const char** attr) {
        auto* out = static_cast<std::string*>(user);
        *out += joined("<", el);
        // attr alternates names and values and ends with a null name, hence the step of two.
        for (int i = 0; attr[i]; i += 2) *out += joined(" ", attr[i], "=", attr[i + 1]);
        *out += ">";
    };
    auto end     = [](void* user, const char* el) { *static_cast<std::string*>(user) += joined("</", el, ">"); };
    auto content = [](void* user, const char* text) { *static_cast<std::string*>(user) += joined("[", text, "]"); };
    char text[] = "<a x='1' y=\"2\"> hi <b/><c z = \"3\" /></a> tail";
    EXPECT_EQ(svg_tokenize(text, start, end, content, &log), 1);
    // The b/ in the log is a start call alone, with the slash as part of the name; c, with a space
    // before its slash, gets a start and an end. Content loses its leading space but keeps the
    // trailing one, and the tail after the last tag is not delivered.
    EXPECT_EQ(log, "<a x=1 y=2>[hi ]<b/><c z=3></c></a>");
}

TEST(SVGParser, StrokeStyleAttributes) {
    struct Case {
        const char* attributes;
        std::string style; // the part of the shape dump that follows "width"
    };
    // Order 24 is what a shape without paint-order has, and a list of one word leaves it so.
    // Dashes are cut to eight and lose their sign, -2 becoming 2, and a pattern that sums to
    // almost nothing counts as none. A negative miter limit becomes 0, and Round with a capital is
    // not recognised.
    const Case cases[] = {
        {"stroke-dasharray=\"none\"", "width 1 opacity 1 join 0 cap 0 miter 4 rule 0 order 24 flags 1 bounds"},
        {"stroke-dasharray=\"0 0.0000001\"", "width 1 opacity 1 join 0 cap 0 miter 4 rule 0 order 24 flags 1 bounds"},
        {"stroke-dasharray=\"1,-2 3 4 5 6 7 8 9 10\" stroke-dashoffset=\"2\"",
         "width 1 opacity 1 join 0 cap 0 miter 4 rule 0 order 24 flags 1 dash 1 2 3 4 5 6 7 8 offset 2 bounds"},
        {"stroke-linejoin=\"round\" stroke-linecap=\"square\" stroke-miterlimit=\"-3\" fill-rule=\"evenodd\"",
         "width 1 opacity 1 join 1 cap 2 miter 0 rule 1 order 24 flags 1 bounds"},
        {"stroke-linejoin=\"Round\" stroke-linecap=\"round\" paint-order=\"markers stroke fill\"",
         "width 1 opacity 1 join 0 cap 1 miter 4 rule 0 order 9 flags 1 bounds"},
        {"paint-order=\"stroke\"", "width 1 opacity 1 join 0 cap 0 miter 4 rule 0 order 24 flags 1 bounds"},
    };
    for (const Case& c : cases) {
        auto image = parse_svg_text(document(std::string("<rect ") + c.attributes + RECT + "/>"));
        ASSERT_TRUE(image && image->shapes) << c.attributes;
        const std::string dump = velumo_test::dump_shape(*image->shapes);
        const size_t      from = dump.find("width ");
        // The bounds of the 1 by 1 rect, so the cut-out text ends with the word bounds.
        const size_t      to   = dump.find(" 0,0,1,1");
        EXPECT_EQ(dump.substr(from, to - from), c.style) << c.attributes;
    }
}
