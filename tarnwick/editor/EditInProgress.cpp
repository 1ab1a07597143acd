// The edit still being made: see EditInProgress.h.
#include "tarnwick/editor/EditInProgress.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tarnwick/editor/AttachTarget.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/TarnwickEntity.h"
#include "tarnwick/scene/TransporterPath.h"
#include "velumo/core/TextUtils.h"

namespace tarnwick {

namespace {

bool typed_value_changed() { return editing_text() == &value_entry && value_entry.text != value_entry_initial; }

void append_position(std::string& mark, TarnwickEntity* entity) {
    const Vec3* p = entity->position();
    if (p == nullptr) return;
    char text[64];
    std::snprintf(text, sizeof text, " %.9g,%.9g,%.9g", static_cast<double>(p->x), static_cast<double>(p->y),
                  static_cast<double>(p->z)); // nine digits tell every two floats apart
    mark += text;
}

// Where everything a held operation moves stands, with the handles of
// each: the current entity, COPY's copy, the selection. One a
// transporter carries is left out: the hold does not move it, the
// transport does, while nothing is edited. False when the hold moves nothing.
bool append_held_positions(std::string& mark) {
    bool moves = false;
    std::vector<TarnwickEntity*> held{current_entity, grabbed_entity};
    if (grabbed_entity != nullptr) held.push_back(grabbed_entity->owner());
    held.insert(held.end(), selection.begin(), selection.end());
    std::vector<TarnwickEntity*> handles;
    for (TarnwickEntity* entity : held) {
        if (entity == nullptr || rides_transporter(entity)) continue;
        moves = true;
        append_position(mark, entity);
        handles.clear();
        entity->append_children(handles);
        for (TarnwickEntity* handle : handles) {
            if (handle != nullptr) append_position(mark, handle);
        }
    }
    return moves;
}

} // namespace

bool edit_in_progress() {
    // a held operation has changed the scene since its step was opened
    if (pending_undo == pending_undo_always) return creating_path == nullptr || creating_path->handles.size() > 1;
    if (pending_undo == pending_undo_text_edit) {
        if (pending_is_creation) return true; // a new comment box is an edit, whatever it holds
        const TarnwickTextEditable* text = editing_text();
        if (text != nullptr && text != &value_entry && text->text != text_before_edit) return true;
    }
    return typed_value_changed();
}

std::string edit_in_progress_mark() {
    if (!edit_in_progress()) return "";
    const TarnwickTextEditable* text = editing_text();
    // built by appending: GCC 12's -Wrestrict misreads "literal" + string&& at -O3
    std::string mark = std::to_string(pending_undo);
    mark += ' ';
    if (text != nullptr) mark += text->text;
    if (creating_path != nullptr) {
        mark += ' ';
        mark += std::to_string(creating_path->handles.size());
    }
    // which entity's text: the same words typed into another comment are another edit
    mark += ' ';
    mark += std::to_string(reinterpret_cast<std::uintptr_t>(text));
    if (pending_undo != pending_undo_always) return mark;
    std::string positions;
    const bool  moves = append_held_positions(positions);
    if (!drag_active) {
        mark += positions;
        return mark;
    }
    // A DRAG, COPY or ATTACH places what it holds by the mouse, snapped to
    // the grid: where the snapped mouse is tells where the hold has taken
    // it, before the next frame carries a move out (a slow frame that takes
    // the move and the request together) and after, alike. A move within
    // the grid's cell, or of a hold whose every entity a transporter
    // carries, moves nothing.
    if (moves) {
        const Vec3 to = snapped_mouse_scene();
        char       mouse[48];
        std::snprintf(mouse, sizeof mouse, " mouse %.9g,%.9g", static_cast<double>(to.x), static_cast<double>(to.y));
        mark += mouse;
    }
    return mark;
}

std::string edit_left_out_of_a_copy() {
    if (!typed_value_changed()) return "";
    const std::string owner = value_entry_owner != nullptr ? entity_label(*value_entry_owner) : "GLOBAL";
    return "the value typed for " + value_entry_parameter + " " + owner + " ( '" +
           velumo::one_line_name(value_entry.text) + "' ) is not in it";
}

} // namespace tarnwick
