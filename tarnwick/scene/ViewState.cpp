// View state, theme colours, hex colours, the icon size clamp and the text cursor.
#include "tarnwick/scene/ViewState.h"

#include <cmath>
#include <limits>

#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

// Holds the scene's pan, zoom and theme colours as plain globals and turns them into values that
// drawing code can use directly. Icon sizing reads the zoom through effective_view_zoom rather
// than from the global, and the text cursor mixes both theme colours. reset_view restores only pan
// and zoom, so the colours and the font survive it.
ViewPan             view_pan;
float               view_zoom             = 1.0f;
velumo::PackedColor current_background    = default_background();
velumo::PackedColor current_foreground    = default_foreground();
velumo::PFont*      application_text_font = nullptr;

velumo::PackedColor default_background() { return velumo::color_pack(0.2f, 0.2f, 0.2f, 1.0f); }
velumo::PackedColor default_foreground() { return velumo::color_pack(1.0f, 1.0f, 1.0f, 1.0f); }

velumo::PackedColor background_color() { return current_background; }
velumo::PackedColor foreground_color() { return current_foreground; }

velumo::PackedColor foreground_color(float opacity) {
    if (opacity >= 1.0f) return current_foreground;
    // The comparison is also false for NaN, so the unsigned conversion below never sees a negative
    // or NaN value.
    const float    factor = opacity > 0.0f ? opacity : 0.0f;
    const uint32_t alpha  = current_foreground >> 24;
    // Alpha 255 at opacity 0.5 gives 127.5, stored as 127.
    const auto     scaled = static_cast<uint32_t>(static_cast<float>(alpha) * factor);
    return (current_foreground & 0x00FFFFFFu) | (scaled << 24);
}

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

bool parse_hex_color(std::string& text, velumo::PackedColor& color) {
    // The '#' is removed even when parsing then fails: "#12" returns false and leaves "12" in the
    // text.
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    if (text.size() != 6) return false;
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[2 * i]);
        const int low  = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        channel[i] = high * 16 + low;
    }
    color = velumo::color_pack_bytes(channel[0], channel[1], channel[2], 255);
    return true;
}

float effective_view_zoom() {
    // NaN fails both comparisons and the infinity test, so without this line it would be returned
    // as it is.
    if (std::isnan(view_zoom)) return 1.0f;
    if (view_zoom < min_view_zoom) return min_view_zoom;
    if (std::isinf(view_zoom)) return std::numeric_limits<float>::max();
    return view_zoom;
}

// At zoom 2 a size of 4 covers 8 pixels, is raised to 16 and comes back as 8 scene units.
float clamp_icon_size(float size) {
    const float zoom   = effective_view_zoom();
    const float pixels = size * zoom;
    if (pixels < 16.0f) return 16.0f / zoom;
    if (pixels > 96.0f) return 96.0f / zoom;
    return pixels / zoom;
}

void draw_text_cursor(velumo::PGraphics& g, float x, float y) {
    const float top    = y - g.textCapHeight();
    const float bottom = y;
    g.pushStyle();
    g.noStroke();
    g.fill(velumo::PGraphics::lerpColor(background_color(), foreground_color(), 0.5f));
    g.rect(x - 1.0f, top, 2.0f, bottom - top);
    g.circle(x, top, 2.0f);
    g.circle(x, bottom, 2.0f);
    g.popStyle();
}

void reset_view() {
    view_pan  = ViewPan{};
    view_zoom = 1.0f;
}

} // namespace tarnwick
