// Colour values of the SVG parser: hex, rgb() and the SVG 1.1 keywords.
//
// Unknown texts (including rgba(), upper-case names, "transparent" and
// "currentColor") read as grey (128, 128, 128) rather than failing, so a
// document with an unsupported colour still draws.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "velumo/graphics/svg/SVGParserState.h"

namespace velumo {

namespace {

// Turns an SVG colour text into one packed number, with red in the low byte, green in the next,
// blue in the third and the top byte zero, so orange (255, 165, 0) packs to 0x00A5FF.
// svg_parse_color looks at how the text starts and hands it to the hex reader, the rgb( reader or
// the keyword table. All three paths build their result with this packing, which masks nothing, so
// each channel has to be at most 255 before it gets here. A text that no path can read ends as
// GREY, and nothing is kept between calls.
constexpr uint32_t rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// One row of the keyword table. The name is matched byte for byte, so it has to be stored in lower
// case to match lower-case text.
struct NamedColor {
    const char* name;
    uint32_t    color;
};

// The ten most common names first, then the rest in alphabetical order.
constexpr NamedColor COLOR_KEYWORDS[] = {
    {"red", rgb(255, 0, 0)},
    {"green", rgb(0, 128, 0)},
    {"blue", rgb(0, 0, 255)},
    {"yellow", rgb(255, 255, 0)},
    {"cyan", rgb(0, 255, 255)},
    {"magenta", rgb(255, 0, 255)},
    {"black", rgb(0, 0, 0)},
    {"grey", rgb(128, 128, 128)},
    {"gray", rgb(128, 128, 128)},
    {"white", rgb(255, 255, 255)},
    {"aliceblue", rgb(240, 248, 255)},
    {"antiquewhite", rgb(250, 235, 215)},
    {"aqua", rgb(0, 255, 255)},
    {"aquamarine", rgb(127, 255, 212)},
    {"azure", rgb(240, 255, 255)},
    {"beige", rgb(245, 245, 220)},
    {"bisque", rgb(255, 228, 196)},
    {"blanchedalmond", rgb(255, 235, 205)},
    {"blueviolet", rgb(138, 43, 226)},
    {"brown", rgb(165, 42, 42)},
    {"burlywood", rgb(222, 184, 135)},
    {"cadetblue", rgb(95, 158, 160)},
    {"chartreuse", rgb(127, 255, 0)},
    {"chocolate", rgb(210, 105, 30)},
    {"coral", rgb(255, 127, 80)},
    {"cornflowerblue", rgb(100, 149, 237)},
    {"cornsilk", rgb(255, 248, 220)},
    {"crimson", rgb(220, 20, 60)},
    {"darkblue", rgb(0, 0, 139)},
    {"darkcyan", rgb(0, 139, 139)},
    {"darkgoldenrod", rgb(184, 134, 11)},
    {"darkgray", rgb(169, 169, 169)},
    {"darkgreen", rgb(0, 100, 0)},
    {"darkgrey", rgb(169, 169, 169)},
    {"darkkhaki", rgb(189, 183, 107)},
    {"darkmagenta", rgb(139, 0, 139)},
    {"darkolivegreen", rgb(85, 107, 47)},
    {"darkorange", rgb(255, 140, 0)},
    {"darkorchid", rgb(153, 50, 204)},
    {"darkred", rgb(139, 0, 0)},
    {"darksalmon", rgb(233, 150, 122)},
    {"darkseagreen", rgb(143, 188, 143)},
    {"darkslateblue", rgb(72, 61, 139)},
    {"darkslategray", rgb(47, 79, 79)},
    {"darkslategrey", rgb(47, 79, 79)},
    {"darkturquoise", rgb(0, 206, 209)},
    {"darkviolet", rgb(148, 0, 211)},
    {"deeppink", rgb(255, 20, 147)},
    {"deepskyblue", rgb(0, 191, 255)},
    {"dimgray", rgb(105, 105, 105)},
    {"dimgrey", rgb(105, 105, 105)},
    {"dodgerblue", rgb(30, 144, 255)},
    {"firebrick", rgb(178, 34, 34)},
    {"floralwhite", rgb(255, 250, 240)},
    {"forestgreen", rgb(34, 139, 34)},
    {"fuchsia", rgb(255, 0, 255)},
    {"gainsboro", rgb(220, 220, 220)},
    {"ghostwhite", rgb(248, 248, 255)},
    {"gold", rgb(255, 215, 0)},
    {"goldenrod", rgb(218, 165, 32)},
    {"greenyellow", rgb(173, 255, 47)},
    {"honeydew", rgb(240, 255, 240)},
    {"hotpink", rgb(255, 105, 180)},
    {"indianred", rgb(205, 92, 92)},
    {"indigo", rgb(75, 0, 130)},
    {"ivory", rgb(255, 255, 240)},
    {"khaki", rgb(240, 230, 140)},
    {"lavender", rgb(230, 230, 250)},
    {"lavenderblush", rgb(255, 240, 245)},
    {"lawngreen", rgb(124, 252, 0)},
    {"lemonchiffon", rgb(255, 250, 205)},
    {"lightblue", rgb(173, 216, 230)},
    {"lightcoral", rgb(240, 128, 128)},
    {"lightcyan", rgb(224, 255, 255)},
    {"lightgoldenrodyellow", rgb(250, 250, 210)},
    {"lightgray", rgb(211, 211, 211)},
    {"lightgreen", rgb(144, 238, 144)},
    {"lightgrey", rgb(211, 211, 211)},
    {"lightpink", rgb(255, 182, 193)},
    {"lightsalmon", rgb(255, 160, 122)},
    {"lightseagreen", rgb(32, 178, 170)},
    {"lightskyblue", rgb(135, 206, 250)},
    {"lightslategray", rgb(119, 136, 153)},
    {"lightslategrey", rgb(119, 136, 153)},
    {"lightsteelblue", rgb(176, 196, 222)},
    {"lightyellow", rgb(255, 255, 224)},
    {"lime", rgb(0, 255, 0)},
    {"limegreen", rgb(50, 205, 50)},
    {"linen", rgb(250, 240, 230)},
    {"maroon", rgb(128, 0, 0)},
    {"mediumaquamarine", rgb(102, 205, 170)},
    {"mediumblue", rgb(0, 0, 205)},
    {"mediumorchid", rgb(186, 85, 211)},
    {"mediumpurple", rgb(147, 112, 219)},
    {"mediumseagreen", rgb(60, 179, 113)},
    {"mediumslateblue", rgb(123, 104, 238)},
    {"mediumspringgreen", rgb(0, 250, 154)},
    {"mediumturquoise", rgb(72, 209, 204)},
    {"mediumvioletred", rgb(199, 21, 133)},
    {"midnightblue", rgb(25, 25, 112)},
    {"mintcream", rgb(245, 255, 250)},
    {"mistyrose", rgb(255, 228, 225)},
    {"moccasin", rgb(255, 228, 181)},
    {"navajowhite", rgb(255, 222, 173)},
    {"navy", rgb(0, 0, 128)},
    {"oldlace", rgb(253, 245, 230)},
    {"olive", rgb(128, 128, 0)},
    {"olivedrab", rgb(107, 142, 35)},
    {"orange", rgb(255, 165, 0)},
    {"orangered", rgb(255, 69, 0)},
    {"orchid", rgb(218, 112, 214)},
    {"palegoldenrod", rgb(238, 232, 170)},
    {"palegreen", rgb(152, 251, 152)},
    {"paleturquoise", rgb(175, 238, 238)},
    {"palevioletred", rgb(219, 112, 147)},
    {"papayawhip", rgb(255, 239, 213)},
    {"peachpuff", rgb(255, 218, 185)},
    {"peru", rgb(205, 133, 63)},
    {"pink", rgb(255, 192, 203)},
    {"plum", rgb(221, 160, 221)},
    {"powderblue", rgb(176, 224, 230)},
    {"purple", rgb(128, 0, 128)},
    {"rosybrown", rgb(188, 143, 143)},
    {"royalblue", rgb(65, 105, 225)},
    {"saddlebrown", rgb(139, 69, 19)},
    {"salmon", rgb(250, 128, 114)},
    {"sandybrown", rgb(244, 164, 96)},
    {"seagreen", rgb(46, 139, 87)},
    {"seashell", rgb(255, 245, 238)},
    {"sienna", rgb(160, 82, 45)},
    {"silver", rgb(192, 192, 192)},
    {"skyblue", rgb(135, 206, 235)},
    {"slateblue", rgb(106, 90, 205)},
    {"slategray", rgb(112, 128, 144)},
    {"slategrey", rgb(112, 128, 144)},
    {"snow", rgb(255, 250, 250)},
    {"springgreen", rgb(0, 255, 127)},
    {"steelblue", rgb(70, 130, 180)},
    {"tan", rgb(210, 180, 140)},
    {"teal", rgb(0, 128, 128)},
    {"thistle", rgb(216, 191, 216)},
    {"tomato", rgb(255, 99, 71)},
    {"turquoise", rgb(64, 224, 208)},
    {"violet", rgb(238, 130, 238)},
    {"wheat", rgb(245, 222, 179)},
    {"whitesmoke", rgb(245, 245, 245)},
    {"yellowgreen", rgb(154, 205, 50)},
};
// Adding or dropping a row stops the build until this count is changed too. It does not notice a
// name entered twice, where the earlier row would win.
static_assert(sizeof(COLOR_KEYWORDS) / sizeof(COLOR_KEYWORDS[0]) == 147);

// The same value as the keywords "grey" and "gray", so a caller cannot tell an unreadable colour
// from a real grey.
constexpr uint32_t GREY = rgb(128, 128, 128);

// Expects s at the '#'. Text after the digits that were read is ignored.
uint32_t parse_hex(const char* s) {
    unsigned r = 0, g = 0, b = 0;
    // The six-digit form has to be tried first: "#ff8000" would also satisfy the short form below,
    // as f, f and 8. A short "#f80" fills just two fields here (f8 and 0) and falls through.
    if (std::sscanf(s, "#%2x%2x%2x", &r, &g, &b) == 3) return rgb(r, g, b);
    // Times 17 repeats the digit, as 0xf * 17 = 0xff: "#f80" gives 255, 136, 0.
    if (std::sscanf(s, "#%1x%1x%1x", &r, &g, &b) == 3) return rgb(r * 17, g * 17, b * 17);
    return GREY;
}

// One "number%" channel of rgb(); null when the text does not follow the form.
const char* parse_percent_channel(const char* s, float* percent, char separator) {
    while (svg_is_space(*s)) ++s;
    // A minus sign is not skipped, so a negative percentage stops at the '%' test below and gives
    // null.
    if (*s == '+') ++s;
    *percent = static_cast<float>(svg_atof(s));
    while (svg_is_digit(*s)) ++s;
    // svg_atof hands back just the value, so the number's characters are stepped over separately.
    // A point counts only with a digit after it: "50.%" is refused.
    if (*s == '.' && svg_is_digit(s[1])) {
        ++s;
        while (svg_is_digit(*s)) ++s;
    }
    // The sign is required in each channel, so a mix such as "rgb(10%, 20, 30%)" ends as grey.
    if (*s != '%') return nullptr;
    ++s;
    while (svg_is_space(*s)) ++s;
    if (*s != separator) return nullptr;
    // Just past the separator, where the next channel's call starts.
    return s + 1;
}

// Expects s to begin with "rgb(", which svg_parse_color has checked. Plain integers are tried
// first, then percentages.
uint32_t parse_rgb(const char* s) {
    unsigned c[3] = {0, 0, 0};
    // A blank in the format matches any run of white space or none, so "rgb(1,2,3)" reads too.
    // With "rgb(10%, ..." the scan stops at the '%' after one field, and the percentage form takes
    // over.
    if (std::sscanf(s, "rgb(%u, %u, %u)", &c[0], &c[1], &c[2]) != 3) {
        const char* cur = s + 4;
        float percent[3] = {0, 0, 0};
        // The first failing channel sets cur to null, which ends the loop. The first two channels
        // must end in a comma, the last in the closing bracket.
        for (int i = 0; i < 3 && cur; ++i) cur = parse_percent_channel(cur, &percent[i], i < 2 ? ',' : ')');
        if (!cur) return GREY;
        for (int i = 0; i < 3; ++i) {
            const float v = std::round(2.55f * percent[i]);
            // 20% becomes 51 and 120% becomes 306, held to 255. The test comes before the cast
            // because converting a float too large for unsigned is undefined.
            c[i] = v >= 255.0f ? 255u : static_cast<unsigned>(v);
        }
    }
    // Needed for the integer form, where "rgb(300, 0, 0)" arrives as 300 and would spill into
    // green's byte; percentages are already within range.
    for (unsigned& v : c)
        if (v > 255) v = 255;
    return rgb(c[0], c[1], c[2]);
}

} // namespace

// Needs a non-null, terminated string. Leading blanks are skipped, but trailing ones stay, so "red
// " matches no keyword and reads as grey.
uint32_t svg_parse_color(const char* text) {
    const char* s = text;
    while (*s == ' ') ++s;
    if (*s == '#') return parse_hex(s);
    if (std::strlen(s) >= 4 && std::strncmp(s, "rgb(", 4) == 0) return parse_rgb(s);
    // A linear search that stops at the first match, which is why the common names stand at the
    // front.
    for (const NamedColor& named : COLOR_KEYWORDS)
        if (std::strcmp(named.name, s) == 0) return named.color;
    // Empty text ends here as well.
    return GREY;
}

} // namespace velumo
