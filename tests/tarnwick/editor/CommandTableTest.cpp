// The key command table: its bindings, the matching rule, the mode order and
// the display text of a binding.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tarnwick/editor/CommandHandlers.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/CommentBox.h"
#include "velumo/platform/KeyMap.h"
#include "velumo/platform/PlatformEvent.h"
#include "velumo/runtime/InputState.h"

using namespace tarnwick;

namespace {

// The event a user produces for an entry's binding on a US keyboard.
KeyEventState event_for(const KeyCommand& c) {
    KeyEventState e;
    // A key of 0 marks a binding by scancode alone, so the event gets no character.
    if (c.key == 0) {
        e.scancode = c.scancode;
    } else {
        char base = static_cast<char>(c.key);
        // An upper-case binding means the letter with SHIFT held: 'R' becomes base 'r' plus the
        // SHIFT bit, while the key field below keeps 'R'.
        if (base >= 'A' && base <= 'Z') {
            base = static_cast<char>(base - 'A' + 'a');
            e.modifiers |= 0x0001; // left SHIFT
        }
        if (base == '?') {
            base = '/';
            e.modifiers |= 0x0001;
        }
        // Letter scancodes run on from 4 for 'a', so 'r' gives 4 + 17 = 21. Only letters, space
        // and '/' are covered; a binding to another character would need its own case here.
        e.scancode      = base == ' ' ? 44u : base == '/' ? 56u : static_cast<uint32_t>(4 + (base - 'a'));
        e.unshifted_key = static_cast<unsigned char>(base);
        e.key           = static_cast<unsigned char>(c.key);
    }
    // CTRL travels in its own flag and not in the modifier bits. SHIFT uses the right-hand bit
    // here and the left-hand one above, so both have to be recognised.
    switch (c.modifier) {
    case KeyModifier::CTRL: e.ctrl = true; break;
    case KeyModifier::SHIFT: e.modifiers |= 0x0002; break; // right SHIFT
    case KeyModifier::ALT:
        e.modifiers |= 0x0100;
        e.key = 0xAE; // what ALT+r may report instead of 'r'
        break;
    case KeyModifier::NONE: break;
    }
    return e;
}

// Gives the mode in which an entry can be resolved. It relies on the order of the command indices:
// the parameter commands form one unbroken range, and everything from COMMENT_FINISH on belongs to
// text editing. A command inserted in the wrong place would be tested in the wrong mode.
CommandMode mode_for(unsigned index) {
    CommandMode m;
    if (index == cmd::SELECT_PREVIOUS || index == cmd::SELECT_NEXT) m.keyboard_select = true;
    if (index >= cmd::PARAM_PREVIOUS && index <= cmd::PARAM_INCREASE_COARSE) m.parameter_mode = true;
    if (index >= cmd::COMMENT_FINISH) m.editing_text = true;
    return m;
}

// The case of the character sets no modifier, so a caller who wants SHIFT+r has to pass both 'R'
// and the SHIFT bit. Only letters and space get a correct scancode.
KeyEventState letter(char c, uint16_t modifiers = 0, bool ctrl = false) {
    KeyEventState e;
    const char    lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    e.key               = static_cast<unsigned char>(c);
    e.unshifted_key     = static_cast<unsigned char>(lower);
    e.scancode          = lower == ' ' ? 44u : static_cast<uint32_t>(4 + (lower - 'a'));
    e.modifiers         = modifiers;
    e.ctrl              = ctrl;
    return e;
}

// For keys that type no character: key and unshifted_key keep their defaults.
KeyEventState scancode(uint32_t sc, uint16_t modifiers = 0, bool ctrl = false) {
    KeyEventState e;
    e.scancode  = sc;
    e.modifiers = modifiers;
    e.ctrl      = ctrl;
    return e;
}

// Tests the matching rule without any mode, so one event may give several entries. Choosing one of
// them is left to resolve_key_command.
std::set<unsigned> matching(const KeyEventState& e) {
    std::set<unsigned> out;
    for (unsigned i = 0; i < command_count; ++i) {
        if (command_key_matches(i, e)) out.insert(i);
    }
    return out;
}

class CommandTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is a global that other tests resize and overwrite, so each test starts from an
        // empty one.
        command_table.clear();
        build_command_table();
    }
};

} // namespace

TEST_F(CommandTableTest, EveryBindingResolvesToItsCommand) {
    // An assertion that ends the test, because the loop indexes the table directly.
    ASSERT_EQ(command_table.size(), 55u);
    for (unsigned i = 0; i < command_count; ++i) {
        const KeyCommand& c = command_table[i];
        if (i == cmd::COMMENT_FINISH_KEYPAD) {
            EXPECT_EQ(resolve_key_command(event_for(c), mode_for(i)), static_cast<int>(i));
            continue;
        }
        EXPECT_EQ(resolve_key_command(event_for(c), mode_for(i)), static_cast<int>(i)) << i << " " << c.name;
        EXPECT_TRUE(command_key_matches(i, event_for(c))) << i << " " << c.name;
    }
}

TEST_F(CommandTableTest, TableShape) {
    int listed = 0;
    // The comparison adds 1 for each entry of group 1 and 0 for the others.
    for (const auto& c : command_table) listed += c.group == 1;
    EXPECT_EQ(listed, 42);
    EXPECT_EQ(command_table[cmd::ABORT].scancode, 41u);
    EXPECT_EQ(command_table[cmd::ABORT].group, 1u);
    EXPECT_EQ(command_table[cmd::COMMENT_FINISH].name, command_table[cmd::COMMENT_FINISH_KEYPAD].name);
    EXPECT_EQ(command_table[cmd::RECORD].name, "RECORD");
    EXPECT_EQ(command_table[cmd::UNGROUP].help, "UNGROUP ROOM");
    EXPECT_EQ(command_table[cmd::COMMENT_CURSOR_RIGHT].name, "COMMENT_CURSOR_RIGHT");

    // longer and shorter tables are brought back to the same 55 entries
    command_table.resize(70);
    build_command_table();
    EXPECT_EQ(command_table.size(), 55u);
    command_table.resize(3);
    // A spoiled entry shows that a rebuild rewrites the entries already there and doesn't just
    // append the lacking ones.
    command_table[0].name = "junk";
    build_command_table();
    ASSERT_EQ(command_table.size(), 55u);
    EXPECT_EQ(command_table[0].name, "CREATE(LISTENER)");
}

TEST_F(CommandTableTest, SharedKeysUnderModifiers) {
    using S = std::set<unsigned>;
    // SHIFT+r doesn't match the plain 'r' binding as well, so letters need no precedence between
    // the two.
    EXPECT_EQ(matching(letter('R', 0x0001)), S({cmd::SELECT_RECT_ADD}));
    KeyEventState alt_r = letter('r', 0x0100);
    alt_r.key           = 0xAE; // ALT changed the character
    EXPECT_EQ(matching(alt_r), S({cmd::SELECT_RECT_SUBTRACT}));
    // The other ALT bit with the character left at 'r': the plain binding now matches along with
    // the ALT one. Above, the changed character ruled the plain one out.
    EXPECT_EQ(matching(letter('r', 0x0200)), S({cmd::SELECT_RECT, cmd::SELECT_RECT_SUBTRACT}));
    EXPECT_EQ(matching(letter('r', 0, true)), S({cmd::RELOAD_SAMPLES}));
    EXPECT_EQ(matching(letter('R', 0x0001, true)), S({cmd::RECORD}));
    // SHIFT doesn't change the character of the space bar, so SELECT matches too and the
    // resolution has to prefer PLAY.
    EXPECT_EQ(matching(letter(' ', 0x0001)), S({cmd::SELECT, cmd::PLAY}));
    EXPECT_EQ(matching(letter(' ')), S({cmd::SELECT}));

    // with CTRL held the keypad ENTER, the arrows and ESC match nothing
    for (uint32_t sc : {88u, 79u, 80u, 81u, 82u, 41u, 40u}) EXPECT_TRUE(matching(scancode(sc, 0, true)).empty()) << sc;
    // ALT or SHIFT entries never match while CTRL is held
    EXPECT_TRUE(matching(letter(' ', 0x0001, true)).empty());
    EXPECT_FALSE(command_key_matches(cmd::SELECT_RECT_SUBTRACT, letter('r', 0x0100, true)));
    // An index past the end of the table must give false and not read beyond it.
    EXPECT_FALSE(command_key_matches(200, letter('l')));
}

// Caps Lock types capitals but is no command: every letter binding, pressed
// with Caps Lock off and on, SHIFT up and down, as the platform hands the key
// over (its case is SHIFT xor Caps Lock). The entries matched never depend on
// Caps Lock, and SHIFT alone reaches the upper-case bindings.
TEST_F(CommandTableTest, CapsLockChangesNoCommand) {
    using velumo::platform::KEYMOD_CAPS;
    int rows = 0;
    for (unsigned i = 0; i < command_count; ++i) {
        const KeyCommand& c     = command_table[i];
        const bool        upper = c.key >= 'A' && c.key <= 'Z';
        // Bindings by scancode and to space or '?' have no case, so Caps Lock can't affect them.
        if (!upper && (c.key < 'a' || c.key > 'z')) continue;
        const uint32_t lower = static_cast<uint32_t>(upper ? c.key - 'A' + 'a' : c.key);
        for (const bool shift : {false, true}) {
            std::set<unsigned> matched[2];
            for (const bool caps : {false, true}) {
                KeyEventState e;
                e.modifiers = static_cast<uint16_t>((shift ? 0x0001 : 0) | (caps ? KEYMOD_CAPS : 0) |
                                                    (c.modifier == KeyModifier::ALT ? 0x0100 : 0));
                // With SHIFT and Caps Lock both down the character is lower-case again, so 'R'
                // arrives as 'r' although SHIFT is held. The unshifted key stays lower-case in all
                // four combinations.
                e.key           = velumo::platform::apply_key_modifiers(lower, e.modifiers);
                e.unshifted_key = lower;
                e.scancode      = 4 + (lower - 'a');
                e.ctrl          = c.modifier == KeyModifier::CTRL;
                matched[caps]   = matching(e);
                ++rows;
            }
            const std::string row = c.name + (shift ? " SHIFT" : "");
            // This fails if matching goes by the case of the character alone: Caps Lock with r
            // would then reach the 'R' binding.
            EXPECT_EQ(matched[true], matched[false]) << row << ": Caps Lock changed the command";
            // ALT compares the bare key, so ALT+SHIFT+r is ALT+r too
            if (shift == upper || c.modifier == KeyModifier::ALT) {
                // A lower-case binding expects SHIFT up and an upper-case one SHIFT down, which is
                // what shift == upper says.
                EXPECT_TRUE(matched[false].count(i) == 1 && matched[true].count(i) == 1) << row;
            } else {
                EXPECT_TRUE(matched[false].count(i) == 0 && matched[true].count(i) == 0) << row;
            }
        }
    }
    // Two SHIFT states times two Caps Lock states for 38 letter bindings make 152 rows. The count
    // shows that the filter at the top of the loop skips no letter, and it has to change when a
    // letter binding is added or removed.
    EXPECT_EQ(rows, 4 * 38) << "every letter binding is a row";
}

TEST_F(CommandTableTest, ResolutionFollowsTheMode) {
    // The values are positional: text editing, parameter mode, keyboard selection. Reordering the
    // fields of CommandMode would silently change what these modes mean.
    const CommandMode plain{}, param{false, true, false}, select{false, false, true}, editing{true, false, false};
    // Both PLAY and SELECT match this event; the entry that asks for SHIFT wins.
    EXPECT_EQ(resolve_key_command(letter(' ', 0x0001), plain), int(cmd::PLAY));
    EXPECT_EQ(resolve_key_command(letter(' '), plain), int(cmd::SELECT));
    // The arrows have no meaning of their own. Up does nothing in the plain mode and selects the
    // previous item under keyboard selection, and left, below, depends on the mode in the same
    // way.
    EXPECT_EQ(resolve_key_command(scancode(82), plain), -1);
    EXPECT_EQ(resolve_key_command(scancode(82), select), int(cmd::SELECT_PREVIOUS));
    EXPECT_EQ(resolve_key_command(scancode(81), param), int(cmd::PARAM_NEXT));
    EXPECT_EQ(resolve_key_command(scancode(79, 0x0001), param), int(cmd::PARAM_INCREASE_COARSE));
    EXPECT_EQ(resolve_key_command(scancode(80), param), int(cmd::PARAM_DECREASE));
    EXPECT_EQ(resolve_key_command(scancode(80), editing), int(cmd::COMMENT_CURSOR_LEFT));
    EXPECT_EQ(resolve_key_command(scancode(80), plain), -1);
    // while a text is edited letters are typed, ESC still aborts, CTRL commands still run
    EXPECT_EQ(resolve_key_command(letter('x'), editing), -1);
    EXPECT_EQ(resolve_key_command(scancode(41), editing), int(cmd::ABORT));
    EXPECT_EQ(resolve_key_command(letter('z', 0, true), editing), int(cmd::UNDO));
    // a CTRL key itself is no command
    EXPECT_EQ(resolve_key_command(scancode(224, 0, true), plain), -1);
    EXPECT_EQ(resolve_key_command(letter('G', 0x0001, true), plain), int(cmd::UNGROUP));
    EXPECT_EQ(resolve_key_command(letter('G', 0x0001), plain), int(cmd::PARAM_GLOBAL));
}

TEST_F(CommandTableTest, BindingNames) {
    struct Case {
        unsigned    index;
        const char* shown;
    } cases[] = {
        {cmd::CREATE_LISTENER, "l"},          {cmd::CREATE_COMMENT, "?"},         {cmd::SELECT, "SPACE"},
        {cmd::SELECT_RECT_ADD, "⇧+r"},        {cmd::SELECT_RECT_SUBTRACT, "ALT+r"}, {cmd::PLAY, "⇧+SPACE"},
        {cmd::UNGROUP, "CTRL+⇧+g"},           {cmd::GROUP, "CTRL+g"},             {cmd::ABORT, "ESC"},
        {cmd::PARAM_DECREASE_COARSE, "⇧+LEFT"}, {cmd::COMMENT_FINISH, "RETURN"},   {cmd::COMMENT_FINISH_KEYPAD, "ENTER"},
        {cmd::COMMENT_DELETE_CHARACTER, "BACKSPACE"}, {cmd::SELECT_NEXT, "DOWN"}, {cmd::QUIT, "CTRL+q"},
    };
    // An upper-case binding is shown as ⇧ and the lower-case letter, whereas '?' is shown as
    // itself without a ⇧.
    for (const auto& c : cases) EXPECT_EQ(key_binding_name(command_table[c.index]), c.shown) << c.index;
    // A scancode without a name of its own is shown as its number.
    EXPECT_EQ(key_binding_name(KeyCommand{0, 57, "X", "X", 2, KeyModifier::NONE}), "57");
    // an upper-case letter with the SHIFT modifier still shows one ⇧
    EXPECT_EQ(key_binding_name(KeyCommand{'Q', 0, "X", "X", 1, KeyModifier::SHIFT}), "⇧+q");
}

TEST_F(CommandTableTest, CreateVariants) {
    ASSERT_EQ(create_variants.size(), 4u);
    const CreateVariants* m = find_create_variants(cmd::CREATE_MANIPULATOR);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->keyword, "MANIPULATOR");
    // The positions are checked as well as the names, so reordering the variants fails here.
    EXPECT_EQ(m->variants[4], "TRIGGER");
    EXPECT_EQ(m->variants[5], "Q");
    EXPECT_EQ(find_create_variants(cmd::CREATE_GENERATOR)->variants,
              (std::vector<std::string>{"OSCILLATOR", "SAMPLE", "ROOM", "SPEECH"}));
    // A command without variants gives null, so a caller has to test the result before using it.
    EXPECT_EQ(find_create_variants(cmd::CREATE_PATH), nullptr);
    EXPECT_EQ(pending_create, nullptr);
    // 224 to 231 are the left and right CTRL, SHIFT, ALT and GUI keys.
    for (uint32_t sc = 224; sc <= 231; ++sc) EXPECT_TRUE(is_modifier_scancode(sc));
    for (uint32_t sc : {57u, 71u, 83u}) EXPECT_TRUE(is_modifier_scancode(sc)); // the lock keys
    // Mostly direct neighbours of the accepted codes, to catch a range that is one too wide: 56
    // and 58 around 57, 82 and 84 around 83, and 232 just after 231.
    for (uint32_t sc : {4u, 56u, 58u, 82u, 84u, 232u}) EXPECT_FALSE(is_modifier_scancode(sc));
}

namespace {
// Resets the globals that decide what editing_text returns. The test below calls it first and
// last, so it neither depends on earlier state nor leaves any behind.
void clear_editor() {
    value_entry.editing      = false;
    value_entry_owner        = nullptr;
    value_entry_owner_global = false;
    parameter_target         = nullptr;
    global_parameter_mode    = false;
    project_name_text.editing = false;
}
} // namespace

TEST(EditingTextTest, FollowsTheCurrentItem) {
    clear_editor();
    TarnwickCommentBox a, b;
    EXPECT_EQ(editing_text(), nullptr);

    // the value entry belongs to the item it was opened for
    parameter_target    = &a;
    value_entry_owner   = &a;
    value_entry.editing = true;
    EXPECT_EQ(editing_text(), &value_entry);

    // another target: the half-typed value is dropped
    parameter_target = &b;
    // The call is more than a query: finding the entry owned by another item, it also closes it,
    // as the next line checks. The order of these two lines therefore matters.
    EXPECT_EQ(editing_text(), nullptr);
    EXPECT_FALSE(value_entry.editing);

    // a comment box being edited as the parameter target
    b.editing = true;
    // The result points to the text base of the box, so the box is converted to that type for the
    // comparison.
    EXPECT_EQ(editing_text(), static_cast<TarnwickTextEditable*>(&b));
    b.editing = false;

    // global parameter mode: the entry opened in global mode, then the project name
    parameter_target         = nullptr;
    global_parameter_mode    = true;
    value_entry_owner        = nullptr;
    // In global mode there is no owning item, so the owner is null and this flag alone tells that
    // the entry was opened there.
    value_entry_owner_global = true;
    value_entry.editing      = true;
    EXPECT_EQ(editing_text(), &value_entry);
    // The value entry is closed first, so that the project name is the only text being edited.
    value_entry.editing       = false;
    project_name_text.editing = true;
    EXPECT_EQ(editing_text(), &project_name_text);
    // no item at all: an open entry is not returned
    global_parameter_mode = false;
    value_entry.editing   = true;
    EXPECT_EQ(editing_text(), nullptr);
    EXPECT_FALSE(value_entry.editing);
    clear_editor();
}

namespace {
// Nothing resets these counters between the steps, so each expectation below includes the runs
// before it.
int plays = 0, selects = 0;
void count_play() { ++plays; }
void count_select() { ++selects; }
} // namespace

TEST(CommandHandlersTest, ShiftSpaceRunsPlayOnly) {
    build_command_table();
    clear_command_handlers();
    set_command_handler(cmd::PLAY, count_play);
    set_command_handler(cmd::SELECT, count_select);
    // Index 500 lies past the table of 55 entries, so the handler must not be stored.
    set_command_handler(500, count_play); // ignored
    KeyEventState shift_space;
    shift_space.key       = ' ';
    shift_space.scancode  = 44;
    shift_space.modifiers = 0x0001;
    EXPECT_EQ(run_key_command(shift_space, CommandMode{}), int(cmd::PLAY));
    EXPECT_EQ(plays, 1);
    // SELECT matches SHIFT+SPACE as well, so a zero here shows that one key press runs a single
    // handler.
    EXPECT_EQ(selects, 0);
    shift_space.modifiers = 0;
    EXPECT_EQ(run_key_command(shift_space, CommandMode{}), int(cmd::SELECT));
    EXPECT_EQ(selects, 1);
    // an entry without an action: resolved, nothing runs
    KeyEventState x;
    x.key      = 'x';
    x.scancode = 27;
    // The return value is the resolved command, not a sign that something ran: DELETE comes back
    // although it has no handler.
    EXPECT_EQ(run_key_command(x, CommandMode{}), int(cmd::DELETE));
    EXPECT_EQ(command_handler(cmd::DELETE), nullptr);
    // The handlers are global, so they are removed before another test can run a key command.
    clear_command_handlers();
    EXPECT_EQ(command_handler(cmd::PLAY), nullptr);
}

TEST(CommandTableGlobalsTest, PresentEventComesFromTheFramework) {
    build_command_table();
    // The form without an event argument builds its event from these globals: the character and
    // key code of the framework and the editor's own CTRL flag. 7 is the scancode of 'd', 4 + 3.
    ctrl_held        = false;
    velumo::key      = 'd';
    velumo::keyCode  = 7;
    EXPECT_TRUE(command_key_matches(cmd::DRAG));
    EXPECT_FALSE(command_key_matches(cmd::DELETE));
    ctrl_held = true;
    // The key is unchanged, so the CTRL flag alone makes the plain binding stop matching.
    EXPECT_FALSE(command_key_matches(cmd::DRAG));
    // Cleared so that no later test sees a key still held.
    ctrl_held       = false;
    velumo::key     = 0;
    velumo::keyCode = 0;
}
