#pragma once
// The on-screen texts drawn: the line drawer that both overlays (OPS and
// INFO) use, and the OPS overlay, the list of key commands. The message lines
// and the code-point widths come from the editor (OnScreenText.h).
//
// Every overlay is drawn twice per frame: once with `osd_background_pass`
// set, when each line draws only its box, then once more for the text, so
// no box of either overlay covers text of the other. Widths are counted in
// UTF-8 code points (a binding shows "⇧"), and a text that is not valid
// UTF-8 is still measured and cut without reading past its end. Main thread only.
#include <cstddef>
#include <string>
#include <vector>

#include "tarnwick/editor/OnScreenText.h"

namespace velumo {
class PGraphics;
class PFont;
} // namespace velumo

namespace tarnwick {

struct KeyCommand;

constexpr float osd_line_height = 22.0f;

// the overlays' header lines, and what stands between the two halves of a line
inline constexpr const char* info_header       = "INFO";
inline constexpr const char* ops_header        = "OPS";
inline constexpr const char* overlay_separator = " ";

// A rectangle of the window an overlay takes, in the graphics' coordinates.
struct OverlayArea {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// while true the line drawer draws boxes only, while false text only
extern bool osd_background_pass;
// the overlays' fonts, loaded by the set-up hook; null until then (the
// graphics object's current font is used). Not owned.
extern velumo::PFont* osd_header_font;
extern velumo::PFont* osd_body_font;

// One overlay line at baseline y: left, then " " and right when right is not
// empty. Draws its box or its text (by `osd_background_pass`); y moves down by
// one line height either way.
void draw_osd_line(velumo::PGraphics& g, const std::string& left, const std::string& right, float& y, float x,
                   float line_height = osd_line_height);
// One line of a block of lines whose boxes all have `box_width` (the widest
// line's width) and are opaque: the block reads as one panel, with nothing
// of the scene showing through it, between its columns or past its shorter
// lines. Otherwise as draw_osd_line with `text` on the left and nothing on
// the right.
void draw_osd_block_line(velumo::PGraphics& g, const std::string& text, float box_width, float& y, float x);
// the text draw_osd_line draws for the two halves
std::string osd_line_text(const std::string& left, const std::string& right);
// one OPS line: the binding padded to `width` code points, then the help text
void draw_ops_line(velumo::PGraphics& g, const KeyCommand& command, size_t width, float& y, float x);
// the header and every listed (group 1) command, the first line at baseline
// y, kept inside g's width and height: a list too long for the height is
// drawn smaller, down to half its size (cut lines end in "...", and in a
// window too low even for that a "..." line stands for the commands below
// the bottom edge)
void draw_ops_overlay(velumo::PGraphics& g, float x, float y);

// Where the OPS overlay starts in a window `window_width` wide: its middle.
float ops_overlay_left(float window_width);

// The frame's overlay drawing: the box pass, then the text pass, each drawing
// OPS at (`ops_overlay_left`, 32) when shown and the INFO overlay (`info`, may
// be null) at (10, 32) when shown, below the warning of a command to leave
// the project while one waits (draw_leave_warning, drawn with or without
// INFO). Nothing is touched when all three are off. Returns where the
// warning's lines lie (draw_leave_warning), none when none waits.
using InfoOverlayDrawer = void (*)(velumo::PGraphics& g, float x, float y);
std::vector<OverlayArea> draw_overlays(velumo::PGraphics& g, float window_width, InfoOverlayDrawer info);

} // namespace tarnwick
