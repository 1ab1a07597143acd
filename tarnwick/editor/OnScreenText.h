#pragma once
// The texts the editor puts on screen: the last five status messages, and the
// code-point widths its text lines are measured and padded in (a binding
// shows "⇧", so bytes are not columns). The overlays (OnScreenDisplay.h)
// draw them. A text that is not valid UTF-8 is still measured and cut without
// reading past its end. Main thread only.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace tarnwick {

constexpr size_t osd_max_lines = 5;

// oldest first, at most osd_max_lines
extern std::deque<std::string> osd_lines;

// Logs the text on the console and keeps it as the newest message line.
void osd_message(const std::string& text);

// The number of code points: every byte but the continuation bytes 0x80..0xBF.
size_t utf8_length(const std::string& text);

// The text cut before its (width + 1)th code point, or padded with spaces to `width` code points.
std::string pad_to_width(const std::string& text, size_t width);

// The text whole when it has at most `width` code points, else cut to
// `width` with its end replaced by "..." (only dots when `width` is 3 or less).
std::string cut_to_width(const std::string& text, size_t width);

// The text in lines of at most `width` code points, broken after the last
// word that fits (the blanks at a break are dropped) and inside a word
// longer than a line. A width of 0 leaves the text whole, in one line.
std::vector<std::string> wrap_to_width(const std::string& text, size_t width);

} // namespace tarnwick
