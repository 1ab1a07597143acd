// The editor's key commands: see CommandTable.h.
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/project/ProjectPath.h"

#include <initializer_list>

#include "tarnwick/editor/EditorState.h"
#include "tarnwick/scene/TarnwickEntity.h"
#include "velumo/platform/KeyMap.h"
#include "velumo/platform/PlatformEvent.h"
#include "velumo/runtime/InputState.h"

namespace tarnwick {

// Empty until build_command_table has run; till then command_key_matches refuses every index and
// resolve_key_command gives -1.
std::vector<KeyCommand> command_table;
bool                    ctrl_held = false;

// find_create_variants hands out pointers into this vector; it is const, so it never reallocates
// under them. The order of each variants list is the order of the digits: for GENERATOR, 1 is
// OSCILLATOR and 4 is SPEECH.
const std::vector<CreateVariants> create_variants = {
    {cmd::CREATE_LISTENER, "LISTENER", {"MONO", "STEREO"}},
    {cmd::CREATE_GENERATOR, "GENERATOR", {"OSCILLATOR", "SAMPLE", "ROOM", "SPEECH"}},
    {cmd::CREATE_MANIPULATOR, "MANIPULATOR", {"PITCH", "RADIUS", "CUTOFF", "VOLUME", "TRIGGER", "Q"}},
    {cmd::CREATE_TRANSPORTER, "TRANSPORTER", {"CIRCLE", "AB"}},
};
const CreateVariants* pending_create = nullptr;

namespace {

using M = KeyModifier;

KeyCommand by_key(char key, const char* name, const char* help, M modifier = M::NONE, uint32_t group = 1) {
    return KeyCommand{static_cast<int8_t>(key), 0, name, help, group, modifier};
}
// The key stays 0, which makes command_key_matches compare scancodes instead of characters. Group
// 2 is the default here, so an entry meant for the OPS overlay must pass 1, as ABORT does.
KeyCommand by_scancode(uint32_t scancode, const char* name, const char* help, M modifier = M::NONE,
                       uint32_t group = 2) {
    return KeyCommand{0, scancode, name, help, group, modifier};
}

// in index order; build_command_table checks the count
std::vector<KeyCommand> table_entries() {
    // The position in this list is the entry's index, so it has to follow the cmd enum row by row:
    // DRAG is the eleventh row and cmd::DRAG is 10. A row added or moved here needs the same
    // change in the enum, or the indices after it name other commands.
    return {
        by_key('l', "CREATE(LISTENER)", "CREATE LISTENER ( + NUMBER )"),
        by_key('g', "CREATE(GENERATOR)", "CREATE GENERATOR ( + NUMBER )"),
        by_key('m', "CREATE(MANIPULATOR)", "CREATE MANIPULATOR ( + NUMBER )"),
        by_key('t', "CREATE(TRANSPORTER)", "CREATE TRANSPORTER ( + NUMBER )"),
        by_key('n', "CREATE(PATH)", "CREATE PATH ( HOLD + CLICK POINTS )"),
        by_key('?', "CREATE(COMMENT)", "CREATE COMMENT ( RETURN TO FINISH )"),
        by_key(' ', "SELECT", "TOGGLE SELECTION MODE"),
        by_key('r', "SELECT_RECT", "SELECT IN RECTANGLE ( HOLD + MOVE )"),
        by_key('R', "SELECT_RECT_ADD", "ADD RECTANGLE TO SELECTION ( HOLD + MOVE )"),
        by_key('r', "SELECT_RECT_SUBTRACT", "REMOVE RECTANGLE FROM SELECTION ( HOLD + MOVE )", M::ALT),
        by_key('d', "DRAG", "DRAG ( HOLD + MOVE )"),
        by_key('c', "COPY", "COPY ( HOLD + MOVE )"),
        by_key('a', "ATTACH", "ATTACH TO TRANSPORTER ( HOLD + MOVE )"),
        by_key('A', "DETACH", "DETACH FROM TRANSPORTER"),
        by_key('x', "DELETE", "DELETE"),
        by_key('X', "DELETE_ALL", "DELETE ALL"),
        by_key('p', "PARAM", "ENTER/LEAVE PARAMETER MODE"),
        by_key('G', "PARAM_GLOBAL", "ENTER/LEAVE GLOBAL PARAMETER MODE"),
        by_key(' ', "PLAY", "PLAY / PAUSE TRANSPORTERS", M::SHIFT),
        by_key('M', "MUTE", "MUTE / BYPASS"),
        by_key('T', "AUDITION", "AUDITION TRIGGERED GENERATOR ( HOLD )"),
        by_key('L', "ALIGN", "ALIGN TRANSPORTERS ( REWIND TO START )"),
        by_key('v', "VIEW", "VIEW ( HOLD + MOVE, WHEEL )"),
        by_key('V', "VIEW_RESET", "RESET VIEW"),
        by_key('u', "UNSTACK", "EXPLODE STACKED ENTITIES ( HOLD )"),
        by_key('e', "ENTER_ROOM", "ENTER ROOM"),
        by_key('E', "LEAVE_ROOM", "LEAVE ROOM"),
        by_key('s', "SOLO", "SOLO CURRENT ROOM"),
        by_key('g', "GROUP", "GROUP SELECTION INTO ROOM", M::CTRL),
        by_key('G', "UNGROUP", "UNGROUP ROOM", M::CTRL),
        by_scancode(scancode_escape, "ABORT", "ABORT PENDING OPERATIONS", M::NONE, 1),
        by_key('i', "OSD_INFO", "SHOW/HIDE INFO", M::CTRL),
        by_key('I', "OSD_OPS", "SHOW/HIDE OPS", M::CTRL),
        by_key('f', "FULLSCREEN", "TOGGLE FULLSCREEN", M::CTRL),
        by_key('n', "NEW(PROJECT)", "NEW PROJECT", M::CTRL),
        by_key('s', "SAVE(PROJECT)", "SAVE PROJECT", M::CTRL),
        by_key('S', "SAVE_AS_NEW(PROJECT)", "SAVE PROJECT AS NEW", M::CTRL),
        by_key('o', "OPEN(PROJECT)", "OPEN PROJECT", M::CTRL),
        by_key('r', "RELOAD(SAMPLES)", "RELOAD SAMPLES", M::CTRL),
        by_key('R', "RECORD", "START/STOP RECORDING", M::CTRL),
        by_key('z', "UNDO", "UNDO / REDO LAST EDIT", M::CTRL),
        by_key('q', "QUIT", "QUIT APPLICATION", M::CTRL),
        by_scancode(scancode_up, "SELECT_PREVIOUS", "SELECT PREVIOUS ENTITY"),
        by_scancode(scancode_down, "SELECT_NEXT", "SELECT NEXT ENTITY"),
        by_scancode(scancode_up, "PARAM_PREVIOUS", "SELECT PREVIOUS PARAMETER"),
        by_scancode(scancode_down, "PARAM_NEXT", "SELECT NEXT PARAMETER"),
        by_scancode(scancode_left, "PARAM_DECREASE", "DECREASE PARAMETER"),
        by_scancode(scancode_right, "PARAM_INCREASE", "INCREASE PARAMETER"),
        by_scancode(scancode_left, "PARAM_DECREASE_COARSE", "DECREASE PARAMETER ( COARSE )", M::SHIFT),
        by_scancode(scancode_right, "PARAM_INCREASE_COARSE", "INCREASE PARAMETER ( COARSE )", M::SHIFT),
        by_scancode(scancode_return, "COMMENT_FINISH", "FINISH EDITING COMMENT"),
        by_scancode(scancode_keypad_enter, "COMMENT_FINISH", "FINISH EDITING COMMENT"),
        by_scancode(scancode_backspace, "COMMENT_DELETE_CHARACTER", "DELETE CHARACTER BEFORE CURSOR"),
        by_scancode(scancode_left, "COMMENT_CURSOR_LEFT", "MOVE CURSOR LEFT"),
        by_scancode(scancode_right, "COMMENT_CURSOR_RIGHT", "MOVE CURSOR RIGHT"),
    };
}

bool is_upper_letter(int8_t key) { return key >= 'A' && key <= 'Z'; }

// Covers the scancodes the table binds; for others it gives null, and key_binding_name then shows
// the bare number.
const char* scancode_name(uint32_t scancode) {
    switch (scancode) {
    case scancode_return: return "RETURN";
    case scancode_escape: return "ESC";
    case scancode_backspace: return "BACKSPACE";
    case scancode_right: return "RIGHT";
    case scancode_left: return "LEFT";
    case scancode_down: return "DOWN";
    case scancode_up: return "UP";
    case scancode_keypad_enter: return "ENTER";
    default: return nullptr;
    }
}

const char* const shift_prefix = "\xE2\x87\xA7+"; // ⇧+

// The framework's key turns a letter's case over under Caps Lock, as typed
// text wants; a command is chosen by the key with SHIFT only, as the OPS
// overlay shows it, so a Caps Lock left on runs no other command.
static_assert(key_modifier_caps == velumo::platform::KEYMOD_CAPS);
// With Caps Lock on, a plain r arrives as 'R' and is turned back to 'r', while SHIFT+r arrives as
// 'r' and becomes 'R'. Keys that are not the letters a to z pass unchanged.
uint32_t key_without_caps_lock(const KeyEventState& event) {
    if ((event.modifiers & key_modifier_caps) == 0) return event.key;
    if (event.key >= 'a' && event.key <= 'z') return event.key - 'a' + 'A';
    if (event.key >= 'A' && event.key <= 'Z') return event.key - 'A' + 'a';
    return event.key;
}

} // namespace

bool is_modifier_scancode(uint32_t scancode) {
    return (scancode >= 224 && scancode <= 231) || scancode == 57 || scancode == 71 || scancode == 83;
}
bool is_ctrl_scancode(uint32_t scancode) { return scancode == scancode_left_ctrl || scancode == scancode_right_ctrl; }

void build_command_table() {
    std::vector<KeyCommand> entries = table_entries();
    static_assert(command_count == 55);
    command_table.resize(command_count);
    // Each entry is assigned over the old one, so a second call restores the same table instead of
    // appending to it. The strings can be moved because entries is a local list built afresh on
    // each call.
    for (unsigned i = 0; i < command_count && i < entries.size(); ++i) command_table[i] = std::move(entries[i]);
}

KeyEventState current_key_event() {
    KeyEventState e;
    e.key           = velumo::key;
    e.scancode      = velumo::keyCode;
    e.modifiers     = velumo::keyModifiers;
    // The 0 asks for the key with no modifier applied; command_key_matches reads it for ALT
    // entries only.
    e.unshifted_key = velumo::platform::key_from_scancode(velumo::keyCode, 0);
    e.ctrl          = ctrl_held;
    return e;
}

// Tests the key or scancode first, then the modifier. A true answer does not mean the entry is the
// one to run: SHIFT+SPACE matches both SELECT and PLAY, and resolve_key_command settles which
// comes first.
bool command_key_matches(unsigned index, const KeyEventState& event) {
    if (index >= command_table.size()) return false;
    const KeyCommand& e = command_table[index];
    if (e.key != 0) {
        // ALT may change the character the platform reports, so ALT entries compare the bare key
        const uint32_t key = e.modifier == KeyModifier::ALT ? event.unshifted_key : key_without_caps_lock(event);
        // The stored key is a signed byte; going through unsigned char keeps a negative one from
        // being sign-extended into a huge 32-bit value that no key of one byte could equal.
        if (key != static_cast<uint32_t>(static_cast<unsigned char>(e.key))) return false;
    } else if (event.scancode != e.scancode) {
        return false;
    }
    switch (e.modifier) {
    // SHIFT and ALT are deliberately not looked at: an upper-case binding such as 'R' already
    // carries SHIFT in its character. This is also why a plain entry matches the SHIFT form of a
    // key whose character stays the same, such as SPACE or an arrow.
    case KeyModifier::NONE: return !event.ctrl;
    // SHIFT is not tested here either; the character alone separates GROUP ('g') from UNGROUP
    // ('G').
    case KeyModifier::CTRL: return event.ctrl;
    // The mask has two bits, and either one is enough.
    case KeyModifier::SHIFT: return !event.ctrl && (event.modifiers & key_modifier_shift) != 0;
    case KeyModifier::ALT: return !event.ctrl && (event.modifiers & key_modifier_alt) != 0;
    }
    return false;
}

bool command_key_matches(unsigned index) { return command_key_matches(index, current_key_event()); }

// Builds the text from the inside out, the key's own name first and the prefixes after it. For
// UNGROUP, 'G' gives "⇧+g", and CTRL in front makes it "CTRL+⇧+g".
std::string key_binding_name(const KeyCommand& command) {
    std::string text;
    const bool  upper = is_upper_letter(command.key);
    if (upper) {
        text = shift_prefix + std::string(1, static_cast<char>(command.key - 'A' + 'a'));
    } else if (command.key == ' ') {
        text = "SPACE";
    } else if (command.key != 0) {
        text = std::string(1, static_cast<char>(command.key));
    } else if (const char* name = scancode_name(command.scancode)) {
        text = name;
    } else {
        text = std::to_string(command.scancode);
    }
    // An upper-case letter has its SHIFT prefix already, so it is left out here; otherwise such a
    // binding with the SHIFT modifier would show it twice.
    if (!upper && command.modifier == KeyModifier::SHIFT) text = shift_prefix + text;
    if (command.modifier == KeyModifier::ALT) text = "ALT+" + text;
    if (command.modifier == KeyModifier::CTRL) text = "CTRL+" + text;
    return text;
}

// Works in stages, and the first stage that decides returns. The CTRL and text stages return even
// when nothing matched, while the parameter and selection stages let an unmatched key go on to the
// general commands.
int resolve_key_command(const KeyEventState& event, const CommandMode& mode) {
    auto first_match = [&](std::initializer_list<unsigned> indices) -> int {
        for (unsigned i : indices) {
            if (command_key_matches(i, event)) return static_cast<int>(i);
        }
        return -1;
    };
    if (is_ctrl_scancode(event.scancode)) return -1; // CTRL itself only arms the CTRL entries
    if (event.ctrl) {
        for (unsigned i = 0; i < command_table.size(); ++i) {
            // The modifier test comes first because the other entries need CTRL up and could not
            // match. A key without a CTRL entry ends in -1 below, so CTRL+l does not create a
            // listener.
            if (command_table[i].modifier == KeyModifier::CTRL && command_key_matches(i, event)) return static_cast<int>(i);
        }
        return -1;
    }
    // Tested ahead of the modes, so ESC aborts during text entry as well.
    if (command_key_matches(cmd::ABORT, event)) return cmd::ABORT;
    if (mode.editing_text) {
        // Returned even when it is -1: an 'l' typed into a comment must not fall through to
        // CREATE_LISTENER. LEFT and RIGHT mean the cursor here, as the parameter entries are not
        // reached.
        return first_match({cmd::COMMENT_FINISH, cmd::COMMENT_FINISH_KEYPAD, cmd::COMMENT_DELETE_CHARACTER,
                            cmd::COMMENT_CURSOR_LEFT, cmd::COMMENT_CURSOR_RIGHT});
    }
    if (mode.parameter_mode) {
        // The coarse entries stand before the plain ones, which ignore SHIFT: SHIFT+LEFT matches
        // both PARAM_DECREASE_COARSE (48) and PARAM_DECREASE (46), and the first in the list wins.
        const int step = first_match({cmd::PARAM_PREVIOUS, cmd::PARAM_NEXT, cmd::PARAM_DECREASE_COARSE,
                                      cmd::PARAM_INCREASE_COARSE, cmd::PARAM_DECREASE, cmd::PARAM_INCREASE});
        // Other keys go on to the general commands, so that 'p' still resolves to PARAM and can
        // leave the mode.
        if (step >= 0) return step;
    } else if (mode.keyboard_select) {
        // Reached only outside parameter mode, so with both flags set UP and DOWN step through
        // parameters, not entities.
        const int select = first_match({cmd::SELECT_PREVIOUS, cmd::SELECT_NEXT});
        if (select >= 0) return select;
    }
    // the SHIFT and ALT forms first: the plain entry of the same key matches them too
    const int modified = first_match({cmd::PLAY, cmd::SELECT_RECT_SUBTRACT});
    if (modified >= 0) return modified;
    // Stops before SELECT_PREVIOUS (42), where the navigation and text entries begin. They count
    // only in their modes; scanned here, RETURN would give COMMENT_FINISH with no text being
    // edited. A plain entry added for general use therefore has to stand below that index.
    for (unsigned i = 0; i < command_table.size() && i < cmd::SELECT_PREVIOUS; ++i) {
        if (command_table[i].modifier == KeyModifier::NONE && command_key_matches(i, event)) return static_cast<int>(i);
    }
    return -1;
}

// CREATE_PATH and CREATE_COMMENT have no record and give null, as do the indices that create
// nothing.
const CreateVariants* find_create_variants(unsigned command) {
    for (const auto& v : create_variants) {
        if (v.command == static_cast<int>(command)) return &v;
    }
    return nullptr;
}

// Looks at the value entry first, then the project name, then the parameter target, and returns
// the first that is being edited. It is not a pure question: asking can end a value entry whose
// item is no longer current.
TarnwickTextEditable* editing_text() {
    if (value_entry.editing) {
        // The first condition requires a current item at all. Without it, a null target and a null
        // owner with both global flags false would compare equal, and the entry would live on with
        // nothing to apply to.
        const bool same_item = (parameter_target != nullptr || global_parameter_mode) &&
                               parameter_target == value_entry_owner &&
                               global_parameter_mode == value_entry_owner_global;
        if (same_item) return &value_entry;
        // The search goes on after this, so a text of the new item can take the keys in the same
        // call.
        value_entry.editing = false;
    }
    if (global_parameter_mode && project_name_text.editing) return &project_name_text;
    if (parameter_target != nullptr) {
        // The cast gives null for a target that is not a text, such as one with only numeric
        // parameters; typed keys then have no text to go to.
        auto* text = dynamic_cast<TarnwickTextEditable*>(parameter_target);
        if (text != nullptr && text->editing) return text;
    }
    return nullptr;
}

} // namespace tarnwick
