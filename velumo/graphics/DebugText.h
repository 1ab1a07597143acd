#pragma once
// A small on-screen list of "label : value" lines for quick inspection,
// drawn with the built-in glyph atlas of `g`, 10 units apart, the
// separators lined up under the longest label.
//
// The list is process-wide and unguarded: fill it and draw it on the thread
// that draws, typically within one `draw()`.
#include <string>

namespace velumo {

// Empties the list; the next lines are drawn from (x, y) down.
void debug_text_begin(float x, float y);
void debug_text(const std::string& label, const std::string& value);
// Nothing without `g` or lines.
void debug_text_draw();

} // namespace velumo
