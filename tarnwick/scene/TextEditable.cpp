// Editable text. Typed characters are ASCII, but a text may hold UTF-8 from
// a file or a folder name, so deleting and moving step over whole code
// points: a byte cut out of a sequence would leave invalid UTF-8 behind.
#include "tarnwick/scene/TextEditable.h"

#include <limits>

#include "velumo/core/Logging.h"

namespace tarnwick {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// where the code point that ends at `end` starts; one byte back for a byte
// that does not end a well-formed lead-and-continuations run
size_t code_point_start(const std::string& text, size_t end) {
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_continuation(text[start])) --start;
    const unsigned char lead = static_cast<unsigned char>(text[start]);
    const size_t length = lead >= 0xF0u ? 4 : lead >= 0xE0u ? 3 : lead >= 0xC0u ? 2 : 1;
    return length == end - start ? start : end - 1;
}

} // namespace

TarnwickTextEditable::~TarnwickTextEditable() = default;

bool TarnwickTextEditable::accepts_char(int code) const { return code >= 32 && code <= 126; }
void TarnwickTextEditable::text_changed() {}
size_t TarnwickTextEditable::length_limit() const { return std::numeric_limits<size_t>::max(); }

bool TarnwickTextEditable::insert_char(int code) {
    if (!accepts_char(code)) return false;
    if (text.size() >= length_limit()) {
        velumo::warning("the text is full: ", length_limit(), " characters at most");
        return false;
    }
    cursor = clamped_cursor();
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(cursor), static_cast<char>(code));
    ++cursor;
    return true;
}

void TarnwickTextEditable::backspace() {
    cursor = clamped_cursor();
    if (cursor == 0) return;
    const size_t start = code_point_start(text, cursor);
    text.erase(start, cursor - start);
    cursor = start;
}

void TarnwickTextEditable::move_cursor_left() {
    cursor = clamped_cursor();
    if (cursor > 0) cursor = code_point_start(text, cursor);
}

void TarnwickTextEditable::move_cursor_right() {
    cursor = clamped_cursor();
    if (cursor < text.size()) ++cursor;
    while (cursor < text.size() && is_continuation(text[cursor])) ++cursor;
}

void TarnwickTextEditable::begin_edit(size_t at) {
    editing = true;
    cursor  = at;
    cursor  = clamped_cursor();
}

void TarnwickTextEditable::end_edit() {
    if (!editing) return;
    editing = false;
    text_changed();
}

} // namespace tarnwick
