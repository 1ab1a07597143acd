// Editable text.
#include "tarnwick/scene/TextEditable.h"

namespace tarnwick {

TarnwickTextEditable::~TarnwickTextEditable() = default;

bool TarnwickTextEditable::accepts_char(int code) const { return code >= 32 && code <= 126; }
void TarnwickTextEditable::text_changed() {}

bool TarnwickTextEditable::insert_char(int code) {
    if (!accepts_char(code)) return false;
    cursor = clamped_cursor();
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(cursor), static_cast<char>(code));
    ++cursor;
    return true;
}

void TarnwickTextEditable::backspace() {
    cursor = clamped_cursor();
    if (cursor == 0) return;
    text.erase(cursor - 1, 1);
    --cursor;
}

void TarnwickTextEditable::move_cursor_left() {
    cursor = clamped_cursor();
    if (cursor > 0) --cursor;
}

void TarnwickTextEditable::move_cursor_right() {
    cursor = clamped_cursor();
    if (cursor < text.size()) ++cursor;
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
