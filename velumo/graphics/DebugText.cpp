// The debug line list; see DebugText.h.
#include "velumo/graphics/DebugText.h"

#include <algorithm>
#include <vector>

#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

struct DebugTextLine {
    std::string label;
    std::string value;
};

constexpr float DEBUG_LINE_SPACING = 10.0f;

struct DebugTextList {
    std::vector<DebugTextLine> lines;
    float                      x = 0.0f;
    float                      y = 0.0f;
};

// Built on the first call, so it is ready whichever of the functions below runs first.
DebugTextList& debug_list() {
    static DebugTextList list;
    return list;
}

} // namespace

void debug_text_begin(float x, float y) {
    DebugTextList& list = debug_list();
    list.lines.clear();
    list.x = x;
    list.y = y;
}

void debug_text(const std::string& label, const std::string& value) { debug_list().lines.push_back({label, value}); }

// Drawing leaves the list as it is: without a debug_text_begin the next frame's lines are appended
// below the old ones.
void debug_text_draw() {
    // Read once, so the null test and the drawing use the same pointer even if `g` is reassigned
    // meanwhile.
    PGraphics*           graphics = g.get();
    const DebugTextList& list     = debug_list();
    if (graphics == nullptr || list.lines.empty()) return;
    size_t column = 0;
    // Width is counted in bytes, so a label with multi-byte UTF-8 characters counts wider than it
    // is drawn.
    for (const DebugTextLine& line : list.lines) column = std::max(column, line.label.size());
    for (size_t i = 0; i < list.lines.size(); ++i) {
        const DebugTextLine& line = list.lines[i];
        // Line i starts 10 * i below y: with y = 20 the third line is at 40.
        graphics->text_builtin(format_label(line.label, static_cast<int>(column)) + line.value, list.x,
                               list.y + DEBUG_LINE_SPACING * static_cast<float>(i));
    }
}

} // namespace velumo
