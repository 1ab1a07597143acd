// The parameter editor and the text entry: see ParameterEditor.h.
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/EntityLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/ExpressionEvaluator.h"
#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/UndoRestore.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

// Builds the parameter list of parameter_target or, in global mode, of the project, and turns key
// presses into steps, typed values and text edits on it. While a text is being edited
// handle_text_entry_key consumes each key and handle_parameter_keys declines, so one key does not
// act twice. Steps and typed values go through tweak_with_undo, except MUTE; text edits on an
// entity hold a pending undo step that is committed when they end. The list is rebuilt on demand,
// so the selected row is remembered by name as well as by index. refresh_parameter_editor copies
// the outcome into info_frame.
int         parameter_index = 0;
// The name last chosen with PARAM_PREVIOUS or PARAM_NEXT. It is kept when a target has no such
// parameter, so the choice comes back with the next target that has one.
std::string parameter_name;
// The entry refers to its parameter by name, because the list it came from is a temporary copy.
std::string value_entry_parameter;
// The text the entry opened with; finishing with the same text counts as no edit.
std::string value_entry_initial;
bool        value_entry_shown = false;

namespace {

constexpr size_t parameter_name_width = 12;

// Whether the parameter's value now differs from `before` (a NaN on either
// side counts as a change; a parameter that cannot be read, too): a step
// that left the value as it was (at its limit) is no edit.
bool changed_from(const TweakParameter& parameter, float before) {
    if (!parameter.get) return true;
    const float after = parameter.get();
    return std::isnan(before) || std::isnan(after) || before != after;
}

// The names' column: 12 wide, or wider when a name needs it (EXPLODE_HOVER
// has 13 letters), so a value never runs into its name.
size_t name_column(const std::vector<TweakParameter>& parameters) {
    size_t width = parameter_name_width;
    for (const TweakParameter& p : parameters) width = std::max(width, utf8_length(p.name) + 1);
    return width;
}

bool editor_on() { return parameter_target != nullptr || global_parameter_mode; }

bool is_comment_box(const TarnwickEntity* e) { return dynamic_cast<const TarnwickCommentBox*>(e) != nullptr; }

// Parts that have an owner are edited through it; null stays null.
TarnwickEntity* owner_or_self(TarnwickEntity* e) {
    if (e == nullptr) return nullptr;
    TarnwickEntity* o = e->owner();
    return o != nullptr ? o : e;
}

// n must be at least 1, since 0 would turn the index into -1. Both callers return on an empty list
// first.
void clamp_parameter_index(size_t n) {
    if (parameter_index < 0) {
        parameter_index = 0;
    } else if (static_cast<size_t>(parameter_index) >= n) {
        parameter_index = static_cast<int>(n) - 1;
    }
}

bool is_return(const KeyEventState& event) {
    return command_key_matches(cmd::COMMENT_FINISH, event) || command_key_matches(cmd::COMMENT_FINISH_KEYPAD, event);
}

// Opens the numeric entry with the present value, multiplied by input_scale into the unit the user
// types, and the cursor at the end. p.get must be set. The target and mode are recorded along with
// it, to tell whose value is being typed.
void open_value_entry(const TweakParameter& p) {
    value_entry_parameter = p.name;
    const double value    = static_cast<double>(p.input_scale) * static_cast<double>(p.get());
    value_entry_initial   = format_entry_value(value);
    value_entry_owner        = parameter_target;
    value_entry_owner_global = global_parameter_mode;
    value_entry.text         = value_entry_initial;
    value_entry.begin_edit(value_entry.text.size());
}

void start_text_edit(const TweakParameter& p) {
    // The project name is edited without an undo step; an entity's text opens one and keeps the
    // old text in text_before_edit.
    if (global_parameter_mode) {
        project_name_text.begin_edit(project_name_text.text.size());
    } else {
        auto* text = dynamic_cast<TarnwickTextEditable*>(parameter_target);
        if (text == nullptr) return;
        begin_undo_step(pending_undo_text_edit, "EDIT " + entity_label(*parameter_target));
        text_before_edit    = text->text;
        pending_is_creation = false;
        text->begin_edit(text->text.size());
    }
    velumo::console("EDIT ", p.name, " started");
}

// a comment box's own edit starts with the editor
void start_comment_edit(TarnwickCommentBox& box) {
    begin_undo_step(pending_undo_text_edit, "EDIT " + entity_label(box));
    text_before_edit    = box.text;
    pending_is_creation = false;
    box.begin_edit(box.text.size());
    velumo::console("EDIT COMMENT started");
}

} // namespace

std::vector<TweakParameter> get_tweak_parameters() {
    std::vector<TweakParameter> list;
    if (global_parameter_mode) {
        // NAME has no getter here, only a text to show, and is put ahead of the global settings'
        // own parameters.
        TweakParameter name;
        name.name   = "NAME";
        name.kind   = TweakParameter::TEXT;
        name.format = [] { return project_name_value_text(); };
        list.push_back(std::move(name));
        for (TweakParameter& p : global_settings().get_tweak_parameters()) list.push_back(std::move(p));
    } else if (parameter_target != nullptr) {
        list = parameter_target->get_tweak_parameters();
    }
    return list;
}

// Finds the remembered name in the new target's list and falls back to the first row.
// parameter_name itself is not changed by a miss.
void restore_parameter_index() {
    const std::vector<TweakParameter> list = get_tweak_parameters();
    parameter_index                        = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == parameter_name) {
            parameter_index = static_cast<int>(i);
            return;
        }
    }
}

// Opens the editor on the current entity or its owner, or on the global settings when nothing is
// current. A comment box goes straight into text editing.
void enter_parameter_mode() {
    if (current_entity != nullptr) {
        TarnwickEntity* e     = owner_or_self(current_entity);
        global_parameter_mode = false;
        parameter_target      = e;
        if (auto* box = dynamic_cast<TarnwickCommentBox*>(e)) start_comment_edit(*box);
    } else {
        parameter_target      = nullptr;
        global_parameter_mode = true;
    }
    restore_parameter_index();
}

void toggle_parameter_mode() {
    if (editor_on()) {
        TarnwickEntity* e = owner_or_self(current_entity);
        // Closes only when nothing else is asked for. With another entity current, or coming from
        // the global list with an entity current, the key moves the editor there instead.
        if (e == nullptr || e == parameter_target) {
            leave_parameter_mode();
            return;
        }
    }
    enter_parameter_mode();
}

void toggle_global_parameter_mode() {
    if (global_parameter_mode) {
        leave_parameter_mode();
        return;
    }
    parameter_target      = nullptr;
    global_parameter_mode = true;
    restore_parameter_index();
}

void leave_parameter_mode() { end_text_editing(); }

// Runs a change and makes it undoable, folding repeated changes of one parameter into one step.
// The key joins entity id and name, as in "7:SPEED", with id 0 for the global settings. Holding a
// key for twenty steps thus stores one snapshot, taken before the first, and one undo takes back
// all twenty.
void tweak_with_undo(const TweakParameter& parameter, const std::function<void()>& action) {
    const int         id  = global_parameter_mode || parameter_target == nullptr ? 0 : parameter_target->id;
    const std::string key = std::to_string(id) + ":" + parameter.name;
    const float before = parameter.get ? parameter.get() : 0.0f;
    // Folding needs the stored step to still be there, to belong to the same parameter and to have
    // no other operation pending.
    if (undo_available && key == last_tweak_key && pending_undo == pending_undo_none) {
        action(); // belongs to the stored step
        if (changed_from(parameter, before)) note_project_change();
        return;
    }
    // An operation still pending is closed first, so its step stays separate from this one.
    commit_pending_undo();
    // Taken before the action, since it has to hold the old value. If the value turns out
    // unchanged it is dropped, and the stored undo step is not replaced by an empty one.
    UndoSnapshot snapshot = take_undo_snapshot();
    action();
    if (!parameter.get || !changed_from(parameter, before)) return;
    const std::string owner =
        global_parameter_mode || parameter_target == nullptr ? "GLOBAL" : entity_label(*parameter_target);
    set_undo_snapshot(std::move(snapshot), "TWEAK " + parameter.name + " " + owner);
    // Set only once the step is stored, so the next change with this key can join it.
    last_tweak_key = key;
}

// Writes a value as a person would type it, without exponent or trailing zeros. 0.00001 first
// prints as "1e-05", is printed again as "0.000010" and ends as "0.00001"; 1234567 goes through
// "1.23457e+06" to "1234567".
std::string format_entry_value(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    std::string text = buffer;
    if (text.find('e') != std::string::npos) {
        std::snprintf(buffer, sizeof buffer, "%.6f", value);
        text = buffer;
    }
    // Zeros are stripped only after a decimal point, or "100" would shrink to "1".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // Tiny negative values end up here: -0.0000001 prints as "-0.000000" and is stripped to "-0".
    if (text == "-0") text = "0";
    return text;
}

// Returns whether the key was consumed; false lets the caller try it as another command.
// Selection, stepping and RETURN are tested one after the other on the same event.
bool handle_parameter_keys(const KeyEventState& event) {
    if (!editor_on() || editing_text() != nullptr) return false;
    std::vector<TweakParameter> list = get_tweak_parameters();
    if (list.empty()) return false;
    const int n = static_cast<int>(list.size());
    // The list may have become shorter since the last key, so the index is brought into range
    // before it is used.
    clamp_parameter_index(list.size());

    bool used = false;
    if (command_key_matches(cmd::PARAM_PREVIOUS, event)) {
        // Adding n keeps the remainder from going negative: in a list of 5, row 0 goes to (0 - 1 +
        // 5) % 5 = 4.
        parameter_index = (parameter_index - 1 + n) % n;
        parameter_name  = list[static_cast<size_t>(parameter_index)].name;
        used            = true;
    }
    if (command_key_matches(cmd::PARAM_NEXT, event)) {
        parameter_index = (parameter_index + 1) % n;
        parameter_name  = list[static_cast<size_t>(parameter_index)].name;
        used            = true;
    }
    const bool decrease_coarse = command_key_matches(cmd::PARAM_DECREASE_COARSE, event);
    const bool increase_coarse = command_key_matches(cmd::PARAM_INCREASE_COARSE, event);
    const bool coarse          = decrease_coarse || increase_coarse;
    int        direction       = 0;
    // The coarse bindings count as a direction too; `coarse` only tells step_by which step size to
    // take.
    if (decrease_coarse || command_key_matches(cmd::PARAM_DECREASE, event)) {
        direction = -1;
    } else if (increase_coarse || command_key_matches(cmd::PARAM_INCREASE, event)) {
        direction = 1;
    }
    if (direction != 0) {
        TweakParameter& p = list[static_cast<size_t>(parameter_index)];
        // Only an entity's MUTE takes this path; a global parameter of that name would be
        // undoable.
        if (!global_parameter_mode && p.name == "MUTE") {
            const float before = p.get ? p.get() : 0.0f;
            p.step_by(direction, coarse); // never an undo step, but an edit
            if (changed_from(p, before)) note_project_change();
        } else {
            // Capturing p by reference works because tweak_with_undo runs the action before it
            // returns, while list is still unchanged.
            tweak_with_undo(p, [&p, direction, coarse] { p.step_by(direction, coarse); });
        }
        used = true;
    }
    if (is_return(event)) {
        list = get_tweak_parameters(); // a step may have changed the list (SPEED becomes BEATS)
        if (list.empty()) return true;
        clamp_parameter_index(list.size());
        const TweakParameter& p = list[static_cast<size_t>(parameter_index)];
        if (accepts_typed_value(p)) {
            open_value_entry(p);
        } else if (p.kind == TweakParameter::TEXT) {
            start_text_edit(p);
        }
        // RETURN is consumed even on a parameter that takes neither a typed value nor text.
        used = true;
    }
    return used;
}

// Closes the entry and applies what was typed, as one undoable tweak.
void apply_tweak_entry() {
    const std::string text = value_entry.text;
    value_entry.editing    = false;
    // Also protects precision: 0.12345678 is shown as 0.123457, and confirming it untouched must
    // not store the rounded value.
    if (text == value_entry_initial) return;
    const std::vector<TweakParameter> list = get_tweak_parameters();
    // Looked up again by name, because the list can have changed since the entry opened. If the
    // parameter is gone or no longer takes a typed value, the text is dropped.
    const auto it = std::find_if(list.begin(), list.end(), [](const TweakParameter& p) {
        return p.name == value_entry_parameter && accepts_typed_value(p);
    });
    if (it == list.end()) return;
    TweakEntryResult status = tweak_entry_empty;
    tweak_with_undo(*it, [&] { status = apply_tweak_entry_text(*it, text); });
    if (status == tweak_entry_invalid) osd_message("INVALID: " + text);
}

// Returns true for each key while a text is being edited, so typing cannot trigger commands. A key
// above 0x7f that matches no case is swallowed without inserting anything.
bool handle_text_entry_key(const KeyEventState& event) {
    TarnwickTextEditable* t = editing_text();
    if (t == nullptr) return false;
    const bool finish = event.scancode == scancode_return || event.scancode == scancode_keypad_enter;
    // The value entry is tested first because it is applied as a tweak; the other texts were
    // changed in place and only need their undo step committed.
    if (finish && t == &value_entry) {
        apply_tweak_entry();
    } else if (finish) {
        if (pending_undo == pending_undo_text_edit) commit_pending_undo();
        t->end_edit();
        // A comment box has the editor open just for its text, so finishing closes the editor too.
        // Other targets keep their parameter list.
        if (is_comment_box(parameter_target)) parameter_target = nullptr;
        velumo::console("EDIT finished: '", t->text, "'");
    } else if (event.scancode == scancode_backspace) {
        t->backspace();
    } else if (event.scancode == scancode_left) {
        t->move_cursor_left();
    } else if (event.scancode == scancode_right) {
        t->move_cursor_right();
    } else if (event.key <= 0x7f) {
        t->insert_char(static_cast<int>(event.key));
    }
    return true;
}

// Ends whichever text edit is running, and returns false when there is none. A typed value is
// discarded unapplied, while a name or comment keeps what was typed, since its text was edited in
// place.
bool end_running_text_edit() {
    TarnwickTextEditable* t = editing_text();
    if (t == nullptr) return false;
    if (pending_undo == pending_undo_text_edit) commit_pending_undo();
    t->end_edit();
    if (t == &value_entry) {
        velumo::console("TWEAK discarded: '", t->text, "'");
    } else {
        velumo::console("EDIT finished: '", t->text, "'");
    }
    return true;
}

bool abort_text_edit() {
    // A comment box's edit is left running and reported as not handled.
    if (is_comment_box(parameter_target)) return false;
    return end_running_text_edit();
}

// Adds an empty comment box at the snapped mouse position and starts typing in it. current_scene
// must not be null, and mouse_scene_snapped must be up to date.
void create_comment() {
    velumo::console("creating comment");
    // The step is opened before the box joins the scene; its label stays empty until there is a
    // box to name.
    begin_undo_step(pending_undo_text_edit, "");
    auto box      = std::make_unique<TarnwickCommentBox>();
    box->pickable = true;
    box->set_position(mouse_scene_snapped);
    // Taken before the move below empties `box`. The scene owns the object from then on, and its
    // address does not change.
    TarnwickCommentBox* created = box.get();
    current_scene->comments.push_back(std::move(box));
    pending_snapshot.label = "CREATE " + entity_label(*created);
    text_before_edit.clear();
    created->begin_edit(0);
    pending_is_creation   = true;
    global_parameter_mode = false;
    parameter_target      = created;
    velumo::console("EDIT COMMENT started");
}

// Rebuilds the editor's part of info_frame from the present state: header, one padded line for
// each parameter, selected row and cursor column.
void refresh_parameter_editor() {
    InfoFrame& f = info_frame;
    f.parameter_header = global_parameter_mode       ? "GLOBAL"
                         : parameter_target != nullptr ? entity_label(*parameter_target)
                                                       : "-";
    f.parameter_lines.clear();
    const TarnwickTextEditable* t = editing_text();
    value_entry_shown             = t == &value_entry;
    const std::vector<TweakParameter> parameters = get_tweak_parameters();
    const size_t                      column     = name_column(parameters);
    for (const TweakParameter& p : parameters) {
        // While a value is being typed, its row shows the typed text instead of the stored value.
        const std::string value =
            value_entry_shown && p.name == value_entry_parameter ? value_entry.text : p.shown_text();
        f.parameter_lines.push_back(pad_to_width(p.name, column) + value);
    }
    const int lines      = static_cast<int>(f.parameter_lines.size());
    // Clamped for display only; parameter_index itself is left alone.
    f.parameter_selected = lines == 0 || parameter_index < 0 ? 0 : std::min(parameter_index, lines - 1);
    f.parameter_cursor   = -1;
    if (t != nullptr && !is_comment_box(parameter_target) && lines > 0) {
        // The value starts after the name column, so with a column of 12 and the cursor at 3 this
        // gives 15. It stays -1 when no text is edited or the target is a comment box.
        f.parameter_cursor = static_cast<int>(column + t->clamped_cursor());
    }
}

void reset_parameter_editor() {
    parameter_index = 0;
    parameter_name.clear();
    value_entry_parameter.clear();
    value_entry_initial.clear();
    value_entry_shown = false;
}

} // namespace tarnwick
