#pragma once
// The editor's key commands: one fixed table of 55 entries that holds every
// command name, help text and key binding, the rule that decides whether the
// current key event triggers an entry, and the text a binding shows in the
// OPS overlay.
//
// Entries are addressed by index (`cmd::PLAY`...), and several entries share
// one key (UP selects an entity or a parameter, LEFT steps a parameter or
// moves a text cursor): `command_key_matches` answers for one entry only, and
// the caller decides by mode which entry a shared key means.
// `resolve_key_command` writes that order down. CTRL is tracked by the
// editor itself (`ctrl_held`), never taken from the platform's modifier
// state. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

class TarnwickTextEditable;

enum class KeyModifier : uint32_t { NONE = 0, CTRL = 1, SHIFT = 2, ALT = 3 };

struct KeyCommand {
    int8_t      key      = 0; // the character; 0 when the binding is a scancode
    uint32_t    scancode = 0; // platform scancode, used only when key is 0
    std::string name;
    std::string help;
    uint32_t    group    = 0; // 1 listed in the OPS overlay, 2 navigation and text keys
    KeyModifier modifier = KeyModifier::NONE;
};

constexpr unsigned command_count = 55;

// The table indices, part of the interface: the input hooks test entries by them.
namespace cmd {
enum : unsigned {
    CREATE_LISTENER = 0,
    CREATE_GENERATOR,
    CREATE_MANIPULATOR,
    CREATE_TRANSPORTER,
    CREATE_PATH,
    CREATE_COMMENT,
    SELECT,
    SELECT_RECT,
    SELECT_RECT_ADD,
    SELECT_RECT_SUBTRACT,
    DRAG, // 10
    COPY,
    ATTACH,
    DETACH,
    DELETE,
    DELETE_ALL,
    PARAM,
    PARAM_GLOBAL,
    PLAY,
    MUTE,
    AUDITION, // 20
    ALIGN,
    VIEW,
    VIEW_RESET,
    UNSTACK,
    ENTER_ROOM,
    LEAVE_ROOM,
    SOLO,
    GROUP,
    UNGROUP,
    ABORT, // 30
    OSD_INFO,
    OSD_OPS,
    FULLSCREEN,
    NEW_PROJECT,
    SAVE_PROJECT,
    SAVE_AS_NEW_PROJECT,
    OPEN_PROJECT,
    RELOAD_SAMPLES,
    RECORD,
    UNDO, // 40
    QUIT,
    SELECT_PREVIOUS,
    SELECT_NEXT,
    PARAM_PREVIOUS,
    PARAM_NEXT,
    PARAM_DECREASE,
    PARAM_INCREASE,
    PARAM_DECREASE_COARSE,
    PARAM_INCREASE_COARSE,
    COMMENT_FINISH, // 50: RETURN
    COMMENT_FINISH_KEYPAD, // keypad ENTER
    COMMENT_DELETE_CHARACTER,
    COMMENT_CURSOR_LEFT,
    COMMENT_CURSOR_RIGHT,
};
} // namespace cmd

// Platform scancodes and modifier bits the bindings and hooks use.
constexpr uint32_t scancode_return       = 40;
constexpr uint32_t scancode_escape       = 41;
constexpr uint32_t scancode_backspace    = 42;
constexpr uint32_t scancode_right        = 79;
constexpr uint32_t scancode_left         = 80;
constexpr uint32_t scancode_down         = 81;
constexpr uint32_t scancode_up           = 82;
constexpr uint32_t scancode_keypad_enter = 88;
constexpr uint32_t scancode_left_ctrl    = 224;
constexpr uint32_t scancode_right_ctrl   = 228;
constexpr uint16_t key_modifier_shift    = 0x0003;
constexpr uint16_t key_modifier_alt      = 0x0300;
constexpr uint16_t key_modifier_caps     = 0x2000; // Caps Lock is on

// true for the scancodes of the keys that only change how the others are
// read: the eight modifier keys (224 .. 231) and the three lock keys (Caps
// Lock 57, Scroll Lock 71, Num Lock 83), which run no command of their own
bool is_modifier_scancode(uint32_t scancode);
bool is_ctrl_scancode(uint32_t scancode);

extern std::vector<KeyCommand> command_table;
// true while a CTRL key is down: set by the key-down hook, cleared by keyReleased
extern bool ctrl_held;

// Makes `command_table` exactly the 55 entries (again, when called twice).
void build_command_table();

// One key event as the matching rule sees it.
struct KeyEventState {
    uint32_t key           = 0; // the framework's `key` (carries SHIFT and Caps Lock: SHIFT+r is 'R')
    uint32_t scancode      = 0; // the framework's `keyCode`
    uint16_t modifiers     = 0; // the platform's modifier bits the key event carried
    uint32_t unshifted_key = 0; // the key the scancode gives with no modifier
    bool     ctrl          = false;
};

// The present event: the framework's key, keyCode and the modifiers that
// came with it (not the keyboard's state now: at a few frames per second a
// quick SHIFT+SPACE is over before its callback runs), the unshifted key,
// and `ctrl_held`.
KeyEventState current_key_event();

// Whether the event triggers entry `index`; false for an index past the
// table. Caps Lock never changes the entry: the event's key has Caps Lock
// taken back out, so SHIFT alone reaches an upper-case binding.
bool command_key_matches(unsigned index, const KeyEventState& event);
// ... for the present event
bool command_key_matches(unsigned index);

// The display text of a binding: "l", "⇧+r", "ALT+r", "CTRL+⇧+g", "⇧+SPACE", "ESC".
std::string key_binding_name(const KeyCommand& command);

// What decides between entries that share a key.
struct CommandMode {
    bool editing_text    = false; // `editing_text` returns a text
    bool parameter_mode  = false; // a parameter target or global parameter mode
    bool keyboard_select = false;
};

// The one entry a key press means in the given mode, in the order the key
// hook tests them: with CTRL held only the CTRL entries; else ABORT first;
// while a text is edited only its five editing entries; otherwise the
// SHIFT and ALT forms before the plain ones that also match them, UP and DOWN
// by selection or parameter mode, LEFT and RIGHT only in parameter mode.
// -1 when no entry applies (a typed character for the text being edited).
int resolve_key_command(const KeyEventState& event, const CommandMode& mode);

// The keyword table behind the "( + NUMBER )" create commands.
struct CreateVariants {
    int                      command = 0; // index into command_table
    std::string              keyword;
    std::vector<std::string> variants; // digit 1, 2, ... in order
};

extern const std::vector<CreateVariants> create_variants;
// the create command that waits for its number, or null
extern const CreateVariants* pending_create;

// the create_variants record of a command index, or null
const CreateVariants* find_create_variants(unsigned command);

// The text that typed keys go to now, or null: the value entry while it
// still belongs to the current item (otherwise its half-typed value is
// dropped and its edit flag cleared), the project name in global parameter
// mode, or the parameter target itself when it is a text being edited.
TarnwickTextEditable* editing_text();

} // namespace tarnwick
