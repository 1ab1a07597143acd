// SVG text into shapes (see SVGText.h).
//
// Numbers are read with strtod in the "C" locale, so a comma-decimal process
// locale cannot change how a file reads. A run whose size or transformed
// points are not finite (font-size="inf", a transform of 1e39) is dropped
// rather than handed to drawing as a polygon of infinities.
#include "velumo/shapes/SVGText.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <vector>

#include "velumo/core/Color.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"

namespace velumo {

std::string svg_default_font;

namespace {

locale_t c_locale() {
    // created once and kept for the life of the process
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// strtod's leading number; 0 when the string does not begin with one
double leading_number(const std::string& text) { return strtod_l(text.c_str(), nullptr, c_locale()); }

// Matrices are column-major: the entry at a given row and column sits at col * 3 + row. The
// product applies b first and a second, so the arguments cannot be swapped.
Mat3 multiply(const Mat3& a, const Mat3& b) {
    Mat3 out{};
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += a[static_cast<size_t>(k * 3 + row)] * b[static_cast<size_t>(col * 3 + k)];
            out[static_cast<size_t>(col * 3 + row)] = sum;
        }
    }
    return out;
}

// Takes the numbers in the order of SVG's matrix(a b c d e f); the translation e, f lands at
// indices 6 and 7, where svg_text_to_shape reads it.
Mat3 affine(float a, float b, float c, float d, float e, float f) { return {a, b, 0.0f, c, d, 0.0f, e, f, 1.0f}; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A character that is no hex digit counts as 0, so a malformed colour still yields a colour
    // instead of the fallback: "#zz0000" reads as black.
    return 0;
}

// A family is looked up only as a plain name inside the data folder.
bool is_plain_file_name(const std::string& family) {
    if (family.empty()) return false;
    if (family.find('/') != std::string::npos || family.find('\\') != std::string::npos) return false;
    if (family.find("..") != std::string::npos) return false;
    if (family.size() >= 2 && family[1] == ':') return false; // a drive letter
    return true;
}

std::string resolve_font(const std::string& family) {
    // The family is taken as one name, not split at commas: "Body, serif" is looked up whole, then
    // with .ttf and .otf added. The default font comes last, and an empty result makes
    // add_text_element skip the text.
    if (is_plain_file_name(family)) {
        for (const std::string& candidate : {family, family + ".ttf", family + ".otf"}) {
            const std::string resolved = dataPath(candidate);
            if (file_exists(resolved)) return resolved;
        }
    }
    if (!svg_default_font.empty() && file_exists(svg_default_font)) return svg_default_font;
    return {};
}

// font-size text as a size; an empty text keeps the fallback
float text_size_of(const std::string& text, float fallback) {
    if (text.empty()) return fallback;
    // Units are not converted: "24px" gives 24 and "2em" gives 2. Text without a leading number
    // gives 0, not the fallback; "inf" passes here and is stopped in svg_text_to_shape.
    return static_cast<float>(leading_number(text));
}

// Shared by reference through one whole walk, so the depth warning comes at most once per
// svg_add_text call and the font is freed when that call ends. The group is borrowed, not owned.
struct TextWalk {
    PShape*                group          = nullptr;
    bool                   depth_reported = false;
    // the font of the last text element, kept for the next one that resolves
    // to the same file: every run sets its own size before layout, so sharing
    // changes no outline, and a file of many texts loads its font once
    std::string            font_file;
    std::unique_ptr<PFont> font;
};

void add_run(PFont* font, const std::string& content, const Mat3& transform, const SVGTextColor& color, float size,
             float x, float y, PShape* group) {
    PShape* run = svg_text_to_shape(font, content, transform, color, size, x, y);
    if (run != nullptr) group->addChild(run);
}

void add_text_element(const XML& text, const Mat3& transform, const std::string& fill, TextWalk& state) {
    PShape* group = state.group;
    const std::string size_text = text.getString("font-size", "16");
    const float       size      = text_size_of(size_text, 16.0f);
    const std::string family    = text.getString("font-family", "");

    SVGTextColor color{0.0f, 0.0f, 0.0f, 1.0f};
    if (!fill.empty() && fill != "none") color = svg_parse_text_color(fill, color);

    const std::string font_file = resolve_font(family);
    if (font_file.empty()) {
        warning("load_svg_shape(): <text> found but no font resolved (font-family='", family,
                "'); call set_svg_default_font() or place the font in data/ :: skipping text");
        return;
    }
    if (!state.font || state.font_file != font_file) {
        // Released first so that two fonts are not held at once. If the constructor throws, font
        // is null and the next element loads again, whatever font_file still says.
        state.font.reset();
        state.font      = std::make_unique<PFont>(font_file, 64.0f);
        state.font_file = font_file;
    }
    PFont* font = state.font.get();

    const float x = text.getFloat("x", 0.0f);
    const float y = text.getFloat("y", 0.0f);

    bool had_span = false;
    for (const XML& child : text.getChildren()) {
        if (child.getName() != "tspan") continue;
        had_span = true;
        const float tx = child.getFloat("x", x);
        const float ty = child.getFloat("y", y);

        // The span's size text defaults to the text element's, so a missing attribute gives the
        // same size; an attribute that is present but empty falls back on the number already read.
        const float       span_size = text_size_of(child.getString("font-size", size_text), size);
        const std::string span_fill = child.getString("fill", fill);
        SVGTextColor      span_color = color;
        if (!span_fill.empty() && span_fill != "none") span_color = svg_parse_text_color(span_fill, color);

        add_run(font, child.getContent(""), transform, span_color, span_size, tx, ty, group);
    }
    if (!had_span) add_run(font, text.getContent(""), transform, color, size, x, y, group);
}

void walk(const XML& node, const Mat3& parent, const std::string& inherited_fill, int depth, TextWalk& state) {
    // Bounds the recursion, and with it the stack, on deeply nested files. The starting node is at
    // depth 0, so the levels walked are 0 to SVG_TEXT_MAX_DEPTH - 1.
    if (depth >= SVG_TEXT_MAX_DEPTH) {
        if (!state.depth_reported) {
            warning("load_svg_shape(): elements nested deeper than ", SVG_TEXT_MAX_DEPTH,
                    " levels :: skipping the text below them");
            state.depth_reported = true;
        }
        return;
    }
    // An element's own transform acts on its points first and the ancestors' after it, which is
    // why parent stands on the left.
    const Mat3        transform = multiply(parent, svg_text_parse_transform(node.getString("transform", "")));
    const std::string fill      = node.hasAttribute("fill") ? node.getString("fill", "") : inherited_fill;
    if (node.getName() == "text") {
        add_text_element(node, transform, fill, state);
        return;
    }
    for (const XML& child : node.getChildren()) walk(child, transform, fill, depth + 1, state);
}

} // namespace

Mat3 svg_text_parse_transform(const std::string& text) {
    if (text.empty()) return MAT3_IDENTITY;
    const size_t open  = text.find('(');
    const size_t close = text.find(')');
    if (open == std::string::npos || close == std::string::npos || open > close) return MAT3_IDENTITY;
    const std::string name = text.substr(0, open);
    std::string       arguments = text.substr(open + 1, close - open - 1);
    // strtod skips white space but not commas; as spaces, "10,20" and "10 20" read the same.
    for (char& c : arguments) {
        if (c == ',') c = ' ';
    }

    std::vector<float> numbers;
    const char*        cursor = arguments.c_str();
    for (;;) {
        char*        end   = nullptr;
        const double value = strtod_l(cursor, &end, c_locale());
        // No number could be read, at the end or at other text, so the loop stops with what it
        // has: "10 x 20" keeps just 10. Without this test cursor would stay put and the loop would
        // not end.
        if (end == cursor) break;
        numbers.push_back(static_cast<float>(value));
        cursor = end;
    }

    if (name.find("translate") != std::string::npos) {
        if (numbers.empty()) return MAT3_IDENTITY;
        // A missing second number means 0 here but repeats the first in scale: translate(5) shifts
        // x by 5 and leaves y, scale(2) doubles both axes.
        return affine(1.0f, 0.0f, 0.0f, 1.0f, numbers[0], numbers.size() > 1 ? numbers[1] : 0.0f);
    }
    if (name.find("scale") != std::string::npos && !numbers.empty()) {
        return affine(numbers[0], 0.0f, 0.0f, numbers.size() > 1 ? numbers[1] : numbers[0], 0.0f, 0.0f);
    }
    // Numbers past the sixth are ignored; with fewer than six the result is the identity, as it is
    // for a function name not handled here.
    if (name.find("matrix") != std::string::npos && numbers.size() >= 6) {
        return affine(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
    }
    return MAT3_IDENTITY;
}

void svg_add_text(const XML& node, const Mat3& parent, const std::string& inherited_fill, PShape* group) {
    if (group == nullptr || !node.isValid()) return;
    TextWalk state;
    state.group = group;
    walk(node, parent, inherited_fill, 0, state);
}

PShape* svg_text_to_shape(PFont* font, const std::string& text, const Mat3& transform, const SVGTextColor& color,
                          float size, float x, float y) {
    if (font == nullptr || text.empty()) return nullptr;
    if (!std::isfinite(size)) return nullptr;
    // Runs share the font and the size stays on it afterwards, so it must be set before each
    // layout. The check above keeps a non-finite size from reaching it.
    font->text_size = size;
    TextContours contours;
    font->get_text_contours(text, contours);
    if (contours.empty()) return nullptr;

    // transform every kept point first, so a run with a non-finite point is
    // dropped before any shape exists
    std::vector<std::vector<std::pair<float, float>>> placed;
    for (const auto& contour : contours) {
        if (contour.size() < 2) continue;
        auto& out = placed.emplace_back();
        out.reserve(contour.size());
        for (const auto& [px, py] : contour) {
            // The run's position is added before the transform, so it is transformed too: with x =
            // 10, px = 2 and scale(2), X is 24.
            const float ax = x + px;
            const float ay = y + py;
            const float X  = transform[0] * ax + transform[3] * ay + transform[6];
            const float Y  = transform[1] * ax + transform[4] * ay + transform[7];
            if (!std::isfinite(X) || !std::isfinite(Y)) return nullptr;
            out.emplace_back(X, Y);
        }
    }

    auto shape = std::make_unique<PShape>();
    shape->beginShape(POLYGON);
    // The first contour becomes the outline and the others contours of the same shape, so that
    // under an odd-even rule the inside of a letter such as o stays open.
    for (size_t i = 0; i < placed.size(); ++i) {
        if (i > 0) shape->beginContour();
        for (const auto& [X, Y] : placed[i]) shape->vertex(X, Y);
        if (i > 0) shape->endContour();
    }
    shape->endShape(true);
    shape->setFill(color_pack(color[0], color[1], color[2], color[3]));
    shape->noStroke();
    return shape.release();
}

SVGTextColor svg_parse_text_color(const std::string& text, const SVGTextColor& fallback) {
    if (!text.empty() && text[0] == '#') {
        const std::string digits = text.substr(1);
        // Digits past the sixth are ignored and alpha stays 1. "#ff8000" gives the bytes 255, 8 *
        // 16 + 0 = 128 and 0, that is 1.0, about 0.502 and 0.0.
        if (digits.size() >= 6) {
            SVGTextColor out{0.0f, 0.0f, 0.0f, 1.0f};
            for (int k = 0; k < 3; ++k) {
                const int byte = hex_digit(digits[static_cast<size_t>(2 * k)]) * 16 +
                                 hex_digit(digits[static_cast<size_t>(2 * k + 1)]);
                out[static_cast<size_t>(k)] = static_cast<float>(byte) / 255.0f;
            }
            return out;
        }
        if (digits.size() >= 3) {
            SVGTextColor out{0.0f, 0.0f, 0.0f, 1.0f};
            for (int k = 0; k < 3; ++k) {
                // One digit stands for two equal ones: 8 means 88 in hex, and 8 * 17 = 136 is that
                // value. Four or five digits also come here and use the first three.
                out[static_cast<size_t>(k)] = static_cast<float>(hex_digit(digits[static_cast<size_t>(k)]) * 17) / 255.0f;
            }
            return out;
        }
    }
    if (text == "black") return {0.0f, 0.0f, 0.0f, 1.0f};
    if (text == "white") return {1.0f, 1.0f, 1.0f, 1.0f};
    if (text == "red") return {1.0f, 0.0f, 0.0f, 1.0f};
    if (text == "green") return {0.0f, 0.5f, 0.0f, 1.0f};
    if (text == "blue") return {0.0f, 0.0f, 1.0f, 1.0f};
    // Names outside the list, rgb() forms and a # with fewer than three digits end here. The names
    // are matched case-sensitively.
    return fallback;
}

} // namespace velumo
