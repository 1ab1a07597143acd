#pragma once
// TarnwickTextEditable: the text the editor types into, with its edit flag,
// cursor, character filter and end-of-edit hook. Comment boxes,
// speech generators, rooms and the editor's own texts derive from it.
//
// The cursor is a byte index that may lie past the end (a reload or an undo
// can shorten the text under it): every edit below clamps it to the text's
// length first, and readers use `clamped_cursor`. Main thread only.
#include <cstddef>
#include <string>

namespace tarnwick {

class TarnwickTextEditable {
public:
    std::string text;
    bool        editing = false;
    size_t      cursor  = 0;

    TarnwickTextEditable() = default;
    virtual ~TarnwickTextEditable();
    // true for printable ASCII, 32 .. 126
    virtual bool accepts_char(int code) const;
    // called once each time an edit ends, right after the editing flag is cleared
    virtual void text_changed();
    // the most bytes typing may make the text hold
    virtual size_t length_limit() const;

    size_t clamped_cursor() const { return cursor < text.size() ? cursor : text.size(); }

    // What the editor does with typed keys:
    // an accepted character goes in at the cursor, which advances; returns
    // whether it was taken (not when the text is at its length limit: a warning)
    bool insert_char(int code);
    // deletes the character before the cursor (nothing at the start)
    void backspace();
    void move_cursor_left();
    void move_cursor_right();
    // sets editing with the cursor at the given place (clamped)
    void begin_edit(size_t at);
    // clears editing and calls text_changed; nothing when no edit is open
    void end_edit();
};

} // namespace tarnwick
