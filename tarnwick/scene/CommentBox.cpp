// Comment boxes: line breaking, layout, drawing, picking and JSON.
#include "tarnwick/scene/CommentBox.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/shell/View.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/RunState.h"

namespace tarnwick {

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
    const std::string shown = editing ? text + " " : (text.empty() ? std::string("/* */") : text);
    layout.lines            = break_comment_lines(shown);

    layout.ascent      = g.textAscent();
    layout.line_height = layout.ascent + g.textDescent();
    if (!(layout.line_height > 0.0f)) layout.line_height = fallback_line_height;

    float widest = 0.0f;
    for (const auto& line : layout.lines) widest = std::max(widest, g.textWidth(without_trailing_spaces(line)));

    if (editing) {
        size_t k = std::min(cursor, text.size());
        for (size_t n = 0; n < layout.lines.size(); ++n) {
            const size_t line_length = layout.lines[n].size();
            if (k < line_length) {
                layout.cursor_line = static_cast<int>(n);
                layout.cursor_x    = g.textWidth(layout.lines[n].substr(0, k));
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

void TarnwickCommentBox::draw(velumo::PGraphics& g) {
    g.pushStyle();
    g.textFont(application_text_font);
    const CommentBoxLayout layout = layout_comment_box(g, text, editing, cursor);
    size[0]                       = layout.width;
    size[1]                       = layout.height;

    const float x = drawn_position.x, y = drawn_position.y;
    g.strokeWeight(1.0f);
    g.stroke(foreground_color(1.0f));
    g.fill(background_color());
    g.rect(x, y, size[0], size[1]);

    const bool cursor_visible = (velumo::frameCount / cursor_blink_frames) % 2 == 0;
    g.noStroke();
    g.fill(foreground_color(1.0f));
    for (size_t n = 0; n < layout.lines.size(); ++n) {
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
}

TarnwickEntity* TarnwickCommentBox::pick(const Vec3& p, float& best_distance) {
    if (!pickable) return nullptr;
    const float x = corner.x, y = corner.y, w = size[0], h = size[1];
    if (!(p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h)) return nullptr;
    const float d = distance(p, Vec3{x + 0.5f * w, y + 0.5f * h, 0.0f});
    if (!(d < best_distance)) return nullptr;
    best_distance = d;
    return this;
}

} // namespace tarnwick
