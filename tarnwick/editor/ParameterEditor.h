#pragma once
// The parameter editor: the list of an entity's or the project's tweak
// parameters shown in the INFO overlay, chosen with UP/DOWN, stepped with
// LEFT/RIGHT (SHIFT: coarse), typed after RETURN as a small arithmetic
// expression, and the in-place text edits (project name, room name, speech
// text, comment boxes).
//
// The decision a reader would not guess: consecutive changes of one
// parameter of one entity make one undo step. The first change records the
// step and remembers "<id>:<name>" in `last_tweak_key`; later changes with
// the same key while that step is still the stored one just run. Any other
// recorded step, an undo or a project change empties the key. MUTE is
// stepped without any step at all: UNDO never takes back a mute. A change,
// merged or recorded, is unsaved work only when it changed the value.
//
// The list is rebuilt for every key and every frame and dropped after use:
// its records call into the entity they were made from.
//
// Main thread, with the scene lock held (the key hook's plain branch, the
// frame hook's locked half).
#include <functional>
#include <string>
#include <vector>

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/scene/TweakParameter.h"

namespace tarnwick {

extern int         parameter_index;       // the selected line; clamped to the list at each key
extern std::string parameter_name;        // the name last chosen with UP/DOWN
extern std::string value_entry_parameter; // the parameter the number entry edits
extern std::string value_entry_initial;   // the text the entry opened with
extern bool        value_entry_shown;     // display: the number entry is open

// NAME and the global settings in global mode, the entity's own list with a
// parameter target, else empty
std::vector<TweakParameter> get_tweak_parameters();

// parameter_index := the place of parameter_name in the list, else 0
void restore_parameter_index();
// PARAM and CTRL+click: opens the editor on the current entity (its owner for
// a handle) or on the global settings, or closes it when it shows that entity
void toggle_parameter_mode();
void enter_parameter_mode();
// PARAM_GLOBAL
void toggle_global_parameter_mode();
// ends a running text edit (kept) and closes the editor
void leave_parameter_mode();

// Runs the change inside an undo step labelled "TWEAK <name> <GLOBAL or
// entity label>", merged with the stored step when it changed the same
// parameter last; no step when the value stays.
void tweak_with_undo(const TweakParameter& parameter, const std::function<void()>& action);

// The number entry's first text: "%.6g" of the value, "%.6f" when that has
// an exponent, trailing zeros and point dropped, "-0" as "0".
std::string format_entry_value(double value);

// The parameter keys while the editor is on and nothing is being typed:
// UP/DOWN, LEFT/RIGHT (SHIFT coarse), RETURN or keypad ENTER (number entry or
// text edit). True when the key was one of them.
bool handle_parameter_keys(const KeyEventState& event);

// RETURN in the number entry: applies the typed expression ("INVALID: " +
// text when it does not parse)
void apply_tweak_entry();

// Every key but ESCAPE while `editing_text` returns a text: RETURN ends the
// edit (or applies the number entry), BACKSPACE, LEFT, RIGHT move and delete,
// accepted characters go in. False (nothing done) when no text is edited.
bool handle_text_entry_key(const KeyEventState& event);

// Ends the running text edit keeping its text (the number entry's value is
// discarded), with "EDIT finished: '...'" or "TWEAK discarded: '...'".
// False when no text is edited.
bool end_running_text_edit();
// ESCAPE's first case: the same, but only when the edited text is not a
// comment box (ESCAPE then also closes the editor, which is the key hook's).
bool abort_text_edit();

// CREATE(COMMENT): a new empty comment box at the snapped mouse, edited at once.
void create_comment();

// The frame's display state: title, lines, selected line and cursor column
// into `info_frame`.
void refresh_parameter_editor();

// Back to the start state (tests).
void reset_parameter_editor();

} // namespace tarnwick
