#pragma once
// TarnwickCommentBox: a framed block of text at a place in the scene, with no
// sound of its own. It sizes itself from its text while it draws:
// lines of 40 characters, the box as wide as the widest line and as tall as
// the lines, a blinking cursor while it is edited. Picked anywhere inside.
//
// A long text must not cost every frame: the layout is kept and made again
// only when the text, the edit state, the cursor or the font changed; only
// the lines inside the window are drawn; and a text holds at most
// `comment_max_length` bytes, typed or loaded (a longer one loads cut, with
// a warning).
//
// Not touched by the audio thread: typing, editing and `draw` (which writes
// `size`) run on the main thread; `draw` reads only main-thread state, so it
// runs after the frame released the scene mutex.
#include <string>
#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"
#include "tarnwick/scene/TextEditable.h"

namespace tarnwick {

constexpr size_t comment_line_length   = 40;
constexpr float  comment_padding       = 8.0f;
constexpr float  fallback_line_height  = 22.0f;
constexpr int    cursor_blink_frames   = 30; // visible for 30 frames, hidden for 30
constexpr size_t comment_max_length    = 65536;

// Cuts the shown text into lines of 40 characters plus the spaces that follow
// them (words are split where the 40th character falls); one empty line when
// the text is empty.
std::vector<std::string> break_comment_lines(const std::string& shown);

// What `draw` computes from the text and the current font before drawing.
struct CommentBoxLayout {
    std::vector<std::string> lines;
    float                    ascent      = 0.0f;
    float                    line_height = 0.0f; // ascent + descent, or 22 when that is not above 0
    int                      cursor_line = -1;   // -1: no cursor (not editing, or past every line)
    float                    cursor_x    = 0.0f; // offset from the text's left edge
    float                    width       = 0.0f; // box width: widest line (or cursor) + 16
    float                    height      = 0.0f; // lines x line height + 16
};

// The layout of a box with this text on g's current font. While editing the
// shown text has one space appended and the cursor (clamped) is placed.
CommentBoxLayout layout_comment_box(velumo::PGraphics& g, const std::string& text, bool editing, size_t cursor);

class TarnwickCommentBox : public TarnwickEntity, public TarnwickTextEditable {
public:
    Vec3  corner;             // the top-left corner: the entity's position
    float size[2]{0.0f, 0.0f}; // width and height, written by draw; 0 x 0 until drawn

    TarnwickCommentBox() = default;

    size_t                  length_limit() const override { return comment_max_length; }

    void                    draw(velumo::PGraphics& g) override;
    Vec3*                   position() override { return &corner; }
    void                    set_position(const Vec3& p) override { corner = p; }
    float                   radius() override; // half the diagonal of the last drawn size
    void                    set_radius(float) override {} // the size follows the text
    std::string             type_id() const override { return "comment_box"; }
    std::string             display_name() const override { return "Comment"; }
    int                     kind() const override { return KIND_COMMENT; }
    void                    draw_selection(velumo::PGraphics& g, float margin) override;
    void                    save(velumo::JSONObject& out) override;
    void                    load(const velumo::JSONObject& in) override;
    TarnwickEntity*         pick(const Vec3& p, float& best_distance) override;

private:
    // the layout of the last draw and what it was made from
    CommentBoxLayout   layout_;
    std::string        layout_text_;
    bool               layout_editing_ = false;
    size_t             layout_cursor_  = 0;
    const void*        layout_font_    = nullptr;
    bool               layout_made_    = false;
    const CommentBoxLayout& current_layout(velumo::PGraphics& g);
};

} // namespace tarnwick
