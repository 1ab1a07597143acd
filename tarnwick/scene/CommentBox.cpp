// Comment boxes: line breaking, layout, drawing, picking and JSON.
#include "tarnwick/scene/CommentBox.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/RunState.h"

namespace tarnwick {

// Spaces after a full line stay on that line, so the next one starts with something visible: with
// a limit of 4, "abcd  ef" would give "abcd  " and "ef". No char is dropped, and
// layout_comment_box relies on that when it counts the cursor through the lines. Empty input still
// gives one empty line.
std::vector<std::string> break_comment_lines(const std::string& shown) {
    std::vector<std::string> lines;
    const size_t             length = shown.size();
    size_t                   o      = 0;
    while (o < length) {
        size_t e = std::min(o + comment_line_length, length);
        while (e < length && shown[e] == ' ') ++e;
        lines.push_back(shown.substr(o, e - o));
        o = e;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

namespace {
std::string without_trailing_spaces(const std::string& line) {
    const size_t end = line.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}
} // namespace

CommentBoxLayout layout_comment_box(velumo::PGraphics& g, const std::string& text, bool editing, size_t cursor) {
    CommentBoxLayout layout;
    // The space added while editing gives a cursor at the end of the text a char to stand on: for
    // "abc" with cursor 3, the line "abc " has length 4 and the search below finds it.
    const std::string shown = editing ? text + " " : (text.empty() ? std::string("/* */") : text);
    layout.lines            = break_comment_lines(shown);

    layout.ascent      = g.textAscent();
    layout.line_height = layout.ascent + g.textDescent();
    // Written as a negation so that a NaN height takes the fallback as well as zero or a negative
    // one.
    if (!(layout.line_height > 0.0f)) layout.line_height = fallback_line_height;

    float widest = 0.0f;
    for (const auto& line : layout.lines) widest = std::max(widest, g.textWidth(without_trailing_spaces(line)));

    if (editing) {
        size_t k = std::min(cursor, text.size());
        for (size_t n = 0; n < layout.lines.size(); ++n) {
            const size_t line_length = layout.lines[n].size();
            // k is the cursor's offset from the start of line n; each line passed takes its length
            // off, so a cursor just past a line's last char lands at the start of the next.
            if (k < line_length) {
                layout.cursor_line = static_cast<int>(n);
                layout.cursor_x    = g.textWidth(layout.lines[n].substr(0, k));
                // The widths above leave out trailing spaces, so a cursor standing behind some
                // could otherwise fall outside the box.
                widest             = std::max(widest, layout.cursor_x);
                break;
            }
            k -= line_length;
        }
    }
    layout.width  = widest + 2.0f * comment_padding;
    layout.height = static_cast<float>(layout.lines.size()) * layout.line_height + 2.0f * comment_padding;
    return layout;
}

const CommentBoxLayout& TarnwickCommentBox::current_layout(velumo::PGraphics& g) {
    // Outside editing the cursor counts as 0, so moving it then does not force a new layout. A
    // rebuild measures with the font set on g, which draw sets before it calls this.
    const size_t at = editing ? clamped_cursor() : 0;
    if (!layout_made_ || layout_editing_ != editing || layout_cursor_ != at || layout_font_ != application_text_font ||
        layout_text_ != text) {
        layout_         = layout_comment_box(g, text, editing, at);
        layout_text_    = text;
        layout_editing_ = editing;
        layout_cursor_  = at;
        layout_font_    = application_text_font;
        layout_made_    = true;
    }
    return layout_;
}

namespace {

// The lines [first, last) of a box whose first baseline row starts at `top`
// that fall inside g's height on screen; every line when the view does not
// map scene y to screen y in a usable way.
std::pair<size_t, size_t> visible_lines(velumo::PGraphics& g, float x, float top, float line_height, size_t count) {
    const float s0   = g.screenY(x, top);
    const float step = g.screenY(x, top + line_height) - s0;
    // A step that is zero, negative or NaN (a flattened or flipped view) cannot be divided into
    // rows, so nothing is culled.
    if (!std::isfinite(s0) || !std::isfinite(step) || !(step > 0.0f)) return {0, count};
    const double first = std::floor((0.0 - s0) / step) - 1.0;
    // One spare line is kept on each side. With s0 = -100, step 20 and a height of 200, first is 4
    // and last is 16 of 50 lines. The clamp comes before the cast because a negative double has no
    // defined value as size_t.
    const double last  = std::ceil((static_cast<double>(g.height) - s0) / step) + 1.0;
    const auto   clamp = [count](double v) { return static_cast<size_t>(std::clamp(v, 0.0, static_cast<double>(count))); };
    return {clamp(first), clamp(last)};
}

} // namespace

void TarnwickCommentBox::draw(velumo::PGraphics& g) {
    g.pushStyle();
    g.textFont(application_text_font);
    const CommentBoxLayout& layout = current_layout(g);
    // The box's size follows its text and is set here; radius, draw_selection and pick work from
    // the size last stored.
    size[0]                        = layout.width;
    size[1]                        = layout.height;

    const float x = drawn_position.x, y = drawn_position.y;
    g.strokeWeight(1.0f);
    g.stroke(foreground_color(1.0f));
    g.fill(background_color());
    g.rect(x, y, size[0], size[1]);

    const bool cursor_visible = (velumo::frameCount / cursor_blink_frames) % 2 == 0;
    g.noStroke();
    g.fill(foreground_color(1.0f));
    const auto [first, last] = visible_lines(g, x, y + comment_padding, layout.line_height, layout.lines.size());
    for (size_t n = first; n < last; ++n) {
        const float baseline = y + comment_padding + static_cast<float>(n) * layout.line_height + layout.ascent;
        if (static_cast<int>(n) == layout.cursor_line && cursor_visible) {
            draw_text_cursor(g, x + comment_padding + layout.cursor_x, baseline);
        }
        g.text(layout.lines[n], x + comment_padding, baseline);
    }
    g.textFont(nullptr);
    g.popStyle();
}

float TarnwickCommentBox::radius() { return 0.5f * std::sqrt(size[0] * size[0] + size[1] * size[1]); }

void TarnwickCommentBox::draw_selection(velumo::PGraphics& g, float margin) {
    g.rect(drawn_position.x - margin, drawn_position.y - margin, size[0] + 2.0f * margin, size[1] + 2.0f * margin);
}

void TarnwickCommentBox::save(velumo::JSONObject& out) {
    save_common(out);
    save_fields(out);
    out.setString("text", text);
}

void TarnwickCommentBox::load(const velumo::JSONObject& in) {
    load_common(in);
    load_fields(in);
    if (in.hasKey("text")) text = in.getString("text");
    if (text.size() > comment_max_length) {
        velumo::warning("comment box ", id, ": its text of ", text.size(), " bytes is cut to ", comment_max_length);
        // text[end] is the first byte to be cut, and it exists because the text is longer than the
        // limit. While it is a UTF-8 continuation byte the cut would split a code point, so end
        // moves back to the lead byte: with a limit of 10 and a three-byte character at bytes 8 to
        // 10, end becomes 8.
        size_t end = comment_max_length;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end; // whole code points
        text.resize(end);
    }
}

TarnwickEntity* TarnwickCommentBox::pick(const Vec3& p, float& best_distance) {
    if (!pickable) return nullptr;
    const float x = corner.x, y = corner.y, w = size[0], h = size[1];
    if (!(p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h)) return nullptr;
    const float d = distance(p, Vec3{x + 0.5f * w, y + 0.5f * h, 0.0f});
    // best_distance is shared by the entities asked in turn: only a centre strictly nearer than
    // the best so far takes the pick, so on a tie the earlier one keeps it.
    if (!(d < best_distance)) return nullptr;
    best_distance = d;
    return this;
}

} // namespace tarnwick
