// The on-screen texts: see OnScreenDisplay.h.
#include "tarnwick/project/AppState.h"
#include "tarnwick/view/OnScreenDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/view/InfoOverlay.h"
#include "velumo/core/Color.h"
#include "velumo/core/Logging.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

bool                    osd_background_pass = false;
velumo::PFont*          osd_header_font     = nullptr;
velumo::PFont*          osd_body_font       = nullptr;

namespace {

constexpr float overlay_top  = 32.0f;
constexpr float info_left    = 10.0f;
constexpr float box_alpha    = 0.75f;
constexpr float block_alpha  = 1.0f;
// The smallest the OPS list shrinks to so that it fits the window's height:
// its text is still read at a glance there. A window lower than that needs
// cuts the list with a "..." line instead.
constexpr float min_ops_scale = 0.5f;

// the line's text, or in the box pass its box: `box_width` wide, one line high, centred on the text
void draw_line_or_box(velumo::PGraphics& g, const std::string& line, float box_width, float alpha, float& y, float x,
                      float line_height = osd_line_height) {
    if (!osd_background_pass) {
        g.text(line, x, y, 0.0f);
    } else if (!line.empty()) {
        const velumo::PackedColor bg     = background_color();
        const float               centre = y + (g.textDescent() - g.textAscent()) / 2.0f;
        g.pushStyle();
        g.noStroke();
        g.fill(velumo::color_pack(velumo::color_red(bg), velumo::color_green(bg), velumo::color_blue(bg), alpha));
        g.rect(x, centre - line_height / 2.0f, box_width, line_height);
        g.popStyle();
    }
    y += line_height;
}

// the font's text size times `scale` while it lives, then the size it had:
// the body font is the whole interface's, and only the OPS list shrinks
class ScaledTextSize {
public:
    ScaledTextSize(velumo::PGraphics& g, velumo::PFont* font, float scale)
        : font_(font), size_(font != nullptr ? font->text_size : 0.0f) {
        if (font_ != nullptr && scale != 1.0f) g.textSize(size_ * scale);
    }
    ~ScaledTextSize() {
        if (font_ != nullptr) font_->text_size = size_;
    }
    ScaledTextSize(const ScaledTextSize&)            = delete;
    ScaledTextSize& operator=(const ScaledTextSize&) = delete;

private:
    velumo::PFont* font_;
    float          size_;
};

} // namespace

std::string osd_line_text(const std::string& left, const std::string& right) {
    return right.empty() ? left : left + overlay_separator + right;
}

void draw_osd_line(velumo::PGraphics& g, const std::string& left, const std::string& right, float& y, float x,
                   float line_height) {
    const std::string line = osd_line_text(left, right);
    draw_line_or_box(g, line, osd_background_pass ? g.textWidth(line) : 0.0f, box_alpha, y, x, line_height);
}

void draw_osd_block_line(velumo::PGraphics& g, const std::string& text, float box_width, float& y, float x) {
    draw_line_or_box(g, text, box_width, block_alpha, y, x);
}

void draw_ops_line(velumo::PGraphics& g, const KeyCommand& command, size_t width, float& y, float x) {
    draw_osd_line(g, pad_to_width(key_binding_name(command), width) + command.help, "", y, x);
}

void draw_ops_overlay(velumo::PGraphics& g, float x, float y) {
    std::vector<const KeyCommand*> listed;
    size_t                         widest = 0;
    for (const KeyCommand& c : command_table) {
        if (c.group != 1) continue;
        listed.push_back(&c);
        widest = std::max(widest, utf8_length(key_binding_name(c)));
    }
    const size_t width = widest + 1; // at least one blank after every binding
    // Every binding is listed in a window of the usual sizes: a list that
    // would run past the bottom edge shrinks, its text and its line height
    // together, until its last line fits (down to min_ops_scale).
    const float body_descent = osd_body_font != nullptr ? osd_body_font->get_descent(g.pixelDensity()) : g.textDescent();
    const float full_bottom  = y + static_cast<float>(listed.size()) * osd_line_height + body_descent;
    const float fitting     = full_bottom <= g.height || !(full_bottom > y)
                                  ? 1.0f
                                  : std::clamp((g.height - y) / (full_bottom - y), min_ops_scale, 1.0f);
    // whole quarter pixels, rounded down: the last line never misses the edge by a rounding
    const float line_height = std::floor(osd_line_height * fitting * 4.0f) / 4.0f;
    const float scale       = line_height / osd_line_height;
    g.fill(foreground_color());
    g.textFont(osd_header_font);
    {
        const ScaledTextSize header(g, osd_header_font, scale);
        draw_osd_line(g, ops_header, "", y, x, line_height);
    }
    g.textFont(osd_body_font);
    const ScaledTextSize body(g, osd_body_font, scale);
    // The list stays inside the window: lines are cut at its right edge (the
    // body font is monospaced) and, in a window too low for even the smallest
    // list, a "..." line ends it above the bottom edge.
    const float  advance = g.textWidth("M");
    const size_t fit     = advance > 0.0f ? static_cast<size_t>(std::max(0.0f, (g.width - x) / advance)) : SIZE_MAX;
    const float  descent = g.textDescent();
    const auto   fits    = [&](float baseline) { return baseline + descent <= g.height; };
    for (size_t i = 0; i < listed.size(); ++i) {
        const bool last = i + 1 == listed.size();
        if (!last && !fits(y + line_height)) {
            if (fits(y)) draw_osd_line(g, "...", "", y, x, line_height);
            break;
        }
        const KeyCommand& c = *listed[i];
        draw_osd_line(g, cut_to_width(pad_to_width(key_binding_name(c), width) + c.help, fit), "", y, x, line_height);
    }
    g.textFont(nullptr);
}

float ops_overlay_left(float window_width) { return window_width / 2.0f; }

std::vector<OverlayArea> draw_overlays(velumo::PGraphics& g, float window_width, InfoOverlayDrawer info) {
    std::vector<OverlayArea> warning;
    if (!show_ops && !show_info && leave_warning_text().empty()) return warning;
    for (bool boxes : {true, false}) {
        osd_background_pass = boxes;
        float info_top      = overlay_top;
        warning             = draw_leave_warning(g, info_left, info_top);
        if (show_ops) draw_ops_overlay(g, ops_overlay_left(window_width), overlay_top);
        if (show_info && info != nullptr) info(g, info_left, info_top);
    }
    osd_background_pass = false;
    return warning;
}

} // namespace tarnwick
