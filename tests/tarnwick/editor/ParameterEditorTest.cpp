// The parameter editor: the number entry's first text and the expressions
// it takes, one undo step per parameter however often it is stepped, MUTE
// without a step, bool and enum stepping, the index clamp, text keys, and a
// comment box that is created with its edit and cancelled by UNDO.
#include "EditingFixture.h"
#include "tarnwick/editor/InfoFrame.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/UndoRestore.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/support/TestEntity.h"
#include "tarnwick/view/InfoOverlay.h"

using namespace tarnwick;
using tarnwick_test::EditingFixture;

namespace {

// an entity whose parameters are fields of the test
class Tweakable : public tarnwick_test::TestEntity {
public:
    // The starting values matter to the tests: 0.5 leaves VOLUME room to step both ways, mode 2 is
    // the last of three options, and scaled 2.5 reads as 250 in the entry.
    float volume = 0.5f, mute = 0.0f, flag = 0.0f, mode = 2.0f, level = 1.0f, scaled = 2.5f;

    // Builds a fresh list on each call, but the getters and setters point at this entity's fields,
    // so a list must not be used after the entity is gone. The order is fixed: tests rely on
    // VOLUME at 0, FLAG at 2, MODE at 3 and SCALED at 5.
    std::vector<TweakParameter> get_tweak_parameters() override {
        std::vector<TweakParameter> list;
        // The inner lambdas copy the pointer v; capturing it by reference would leave them with a
        // dead parameter once number returns.
        auto number = [](const char* name, float* v) {
            TweakParameter p;
            p.name = name;
            p.get  = [v] { return *v; };
            p.set  = [v](float x) { *v = x; };
            return p;
        };
        TweakParameter vol = number("VOLUME", &volume);
        vol.step           = 0.01f;
        vol.coarse_step    = 0.1f;
        vol.min            = 0.0f;
        vol.max            = 1.0f;
        list.push_back(vol);
        // Built just like FLAG apart from its name and field, yet MuteTogglesWithoutAStep expects
        // a toggle of it to leave no undo step.
        TweakParameter m = number("MUTE", &mute);
        m.kind           = TweakParameter::BOOL;
        list.push_back(m);
        TweakParameter f = number("FLAG", &flag);
        f.kind           = TweakParameter::BOOL;
        list.push_back(f);
        TweakParameter e = number("MODE", &mode);
        e.kind           = TweakParameter::ENUM;
        // The float value serves as an index into these options, so mode 2.0 is shown as C.
        e.options        = {"A", "B", "C"};
        list.push_back(e);
        TweakParameter x = number("LEVEL", &level);
        x.exponential    = true;
        list.push_back(x);
        TweakParameter s = number("SCALED", &scaled);
        // The entry shows the stored value times this factor and divides what is typed by it: 2.5
        // shows as 250, and a typed 50 stores 0.5.
        s.input_scale    = 100.0f;
        list.push_back(s);
        return list;
    }
};

class ParameterEditorTest : public EditingFixture {
protected:
    Tweakable entity;
    void      SetUp() override {
        // The base fixture goes first, then the entity is made current, so that parameter mode is
        // entered with a target already in place.
        EditingFixture::SetUp();
        current_entity = &entity;
        enter_parameter_mode();
    }
    void TearDown() override {
        // The entity is a member of the fixture and dies with it, so the global pointer is cleared
        // here to keep it from dangling into the next test.
        current_entity = nullptr;
        EditingFixture::TearDown();
    }
    // Selects by name and leaves it to restore_parameter_index to find the matching index, so
    // tests need not know a parameter's position.
    void select(const std::string& name) {
        parameter_name = name;
        restore_parameter_index();
    }
    // An open text entry gets the key first, and only a key it declines reaches the parameter
    // keys. That is how one Return opens an entry and the next one closes it.
    static void press(uint32_t scancode, uint16_t modifiers = 0) {
        KeyEventState k = scancode_key(scancode, modifiers);
        if (!handle_text_entry_key(k)) handle_parameter_keys(k);
    }
    // Characters go to the text entry alone and the result is ignored, so an entry has to be open
    // before this is called.
    static void type(const std::string& text) {
        for (char c : text) handle_text_entry_key(char_key(c));
    }
    // Backspace removes what stands before the cursor, so this needs an open entry with the cursor
    // at the end of its text; with the cursor at the start the loop would not finish.
    static void clear_entry() {
        while (!value_entry.text.empty()) press(scancode_backspace);
    }
};

} // namespace

TEST(ParameterEntryFormat, FirstTextOfTheEntry) {
    // Whole numbers carry no decimal point and large ones no exponent, negative zero loses its
    // sign, and a value as small as 1e-7 comes out as 0.
    const std::pair<double, const char*> cases[] = {
        {1234567.0, "1234567"}, {0.1, "0.1"}, {-0.0, "0"}, {250.0, "250"}, {2.5, "2.5"}, {3.0, "3"}, {-0.25, "-0.25"},
        {1e-7, "0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(format_entry_value(value), text) << value;
}

TEST_F(ParameterEditorTest, TypedExpressions) {
    struct Case {
        const char* text;
        bool        valid;
        float       value;
    };
    // A sign may follow an operator, so -2--3 is -2 minus -3, which is 1. Division by zero counts
    // as invalid rather than giving infinity. The value in an invalid row is not read.
    const Case cases[] = {
        {"2*3+1", true, 7.0f}, {"-2--3", true, 1.0f}, {"+ 4 / 8", true, 0.5f}, {"1/0", false, 0},
        {"1 2", false, 0},     {"3*", false, 0},      {".", false, 0},         {"--", false, 0},
    };
    select("LEVEL");
    for (const Case& c : cases) {
        // No valid row results in 9, so finding 9 afterwards proves that a refused text left the
        // value alone.
        entity.level = 9.0f;
        press(scancode_return);
        ASSERT_EQ(editing_text(), &value_entry) << c.text;
        EXPECT_EQ(value_entry.text, "9");
        clear_entry();
        type(c.text);
        press(scancode_return);
        EXPECT_EQ(editing_text(), nullptr);
        if (c.valid) {
            // Exact comparison is fine here, because 7, 1 and 0.5 have exact float forms.
            EXPECT_EQ(entity.level, c.value) << c.text;
        } else {
            EXPECT_EQ(entity.level, 9.0f) << c.text;
            EXPECT_EQ(osd_lines.back(), std::string("INVALID: ") + c.text);
        }
    }
}

TEST_F(ParameterEditorTest, EntryShowsAndStoresThroughTheDisplayFactor) {
    select("SCALED");
    press(scancode_return);
    EXPECT_EQ(value_entry.text, "250");
    clear_entry();
    type("a5x0"); // letters never land in the entry
    EXPECT_EQ(value_entry.text, "50");
    press(scancode_return);
    EXPECT_EQ(entity.scaled, 0.5f);
}

// Closing the entry with its first text untouched counts as no change, so neither an undo step nor
// a message appears.
TEST_F(ParameterEditorTest, ReturnTwiceWithoutTypingRecordsNothing) {
    select("VOLUME");
    press(scancode_return);
    press(scancode_return);
    EXPECT_FALSE(undo_available);
    EXPECT_TRUE(osd_lines.empty());
}

TEST_F(ParameterEditorTest, StepsOfOneParameterMergeIntoOneUndoStep) {
    select("VOLUME");
    press(scancode_right);
    press(scancode_right);
    // Two fine steps, 0.5 + 0.01 + 0.01, compared with a tolerance since 0.01 has no exact float
    // form.
    EXPECT_FLOAT_EQ(entity.volume, 0.52f);
    const std::string label = "TWEAK VOLUME " + entity_label(entity);
    // One message for two presses shows that the second press joined the stored step.
    EXPECT_EQ(std::count(osd_lines.begin(), osd_lines.end(), label), 1);
    EXPECT_EQ(undo_slot.label, label);

    // Another step now occupies the undo slot, so the next press has nothing of its own to merge
    // with and must record and report a step again.
    set_undo_snapshot(UndoSnapshot{}, "OTHER");
    press(scancode_right);
    EXPECT_EQ(undo_slot.label, label); // a new step after another one
    EXPECT_EQ(osd_lines.back(), label);
}

TEST_F(ParameterEditorTest, MuteTogglesWithoutAStep) {
    select("MUTE");
    press(scancode_left);
    EXPECT_EQ(entity.mute, 1.0f);
    press(scancode_right);
    EXPECT_EQ(entity.mute, 0.0f);
    EXPECT_FALSE(undo_available);
    EXPECT_TRUE(osd_lines.empty());
}

// A step is unsaved work when it changed the value, and only then: MUTE
// too, which records no undo step, and a step merged into the parameter's
// stored one that finds the value at its limit changes nothing.
TEST_F(ParameterEditorTest, AStepIsUnsavedWorkExactlyWhenItChangedTheValue) {
    struct Case {
        const char* what;
        const char* name;
        // A pointer to member lets each row name the field it works on; entity.*c.field then reads
        // or writes it.
        float Tweakable::*field;
        float       before;
        uint32_t    key;
        bool        unsaved;
    };
    const Case cases[] = {
        {"MUTE toggled", "MUTE", &Tweakable::mute, 0.0f, scancode_left, true},
        {"a step", "VOLUME", &Tweakable::volume, 0.5f, scancode_right, true},
        {"a step merged into the stored one", "VOLUME", &Tweakable::volume, 0.5f, scancode_right, true},
        {"a step merged into the stored one, at the limit", "VOLUME", &Tweakable::volume, 1.0f, scancode_right, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a clean state, since a step stored by the row before could
        // otherwise be merged into. The entity and the mode have to be set up again after it.
        reset_editor_state();
        current_entity = &entity;
        enter_parameter_mode();
        select(c.name);
        // The row's description also acts as a switch: rows with "merged" in it first store a
        // step, so rewording one can change what it tests.
        if (std::string(c.what).find("merged") != std::string::npos) {
            // Starts one fine step below, so this press does change the value and gets stored. For
            // the limit row it goes from 0.99 to 1.0, the maximum.
            entity.*c.field = c.before - 0.01f;
            press(c.key); // the parameter's stored step
            ASSERT_EQ(undo_slot.label, "TWEAK VOLUME " + entity_label(entity));
        }
        // The field is written directly and the project marked saved after that, so only the press
        // that follows can count as unsaved work.
        entity.*c.field = c.before;
        mark_project_saved();
        press(c.key);
        EXPECT_EQ(has_unsaved_changes(), c.unsaved) << c.name << " now " << entity.*c.field;
    }
}

TEST_F(ParameterEditorTest, BoolEnumAndExponentialStepping) {
    struct Case {
        const char* name;
        uint32_t    key;
        uint16_t    modifiers;
        float Tweakable::*field;
        float       before, after;
    };
    const Case cases[] = {
        {"FLAG", scancode_left, 0, &Tweakable::flag, 0.0f, 1.0f},
        {"FLAG", scancode_right, 0, &Tweakable::flag, 1.0f, 0.0f},
        {"MODE", scancode_right, 0, &Tweakable::mode, 2.0f, 0.0f},  // last wraps to first
        {"MODE", scancode_left, 0, &Tweakable::mode, 0.0f, 2.0f},
        {"MODE", scancode_right, 0, &Tweakable::mode, 7.0f, 0.0f},  // out of range: first
        {"MODE", scancode_left, 0, &Tweakable::mode, -3.0f, 2.0f},  // ... or last
        {"LEVEL", scancode_right, 0, &Tweakable::level, 1.5f, 3.0f}, // doubles
        {"VOLUME", scancode_left, key_modifier_shift, &Tweakable::volume, 0.5f, 0.4f}, // SHIFT: coarse
    };
    for (const Case& c : cases) {
        select(c.name);
        // Each row sets its own starting value, so no row depends on what an earlier one left in
        // the same field.
        entity.*c.field = c.before;
        press(c.key, c.modifiers);
        EXPECT_FLOAT_EQ(entity.*c.field, c.after) << c.name << " from " << c.before;
    }
}

TEST_F(ParameterEditorTest, IndexClampsAndWraps) {
    parameter_index = 9;
    press(scancode_down); // clamped to 5 first, then wraps to 0
    EXPECT_EQ(parameter_index, 0);
    EXPECT_EQ(parameter_name, "VOLUME");
    // Going up from 0 wraps to the last of the six parameters, and the stored name follows the
    // index.
    press(scancode_up);
    EXPECT_EQ(parameter_index, 5);
    EXPECT_EQ(parameter_name, "SCALED");
}

TEST_F(ParameterEditorTest, DisplayLines) {
    select("FLAG");
    refresh_parameter_editor();
    EXPECT_EQ(info_frame.parameter_header, entity_label(entity));
    ASSERT_EQ(info_frame.parameter_lines.size(), 6u);
    // The name is padded to 12 characters and the value follows: VOLUME takes 6 and is followed by
    // 6 blanks.
    EXPECT_EQ(info_frame.parameter_lines[0], "VOLUME      0.50");
    EXPECT_EQ(info_frame.parameter_lines[2], "FLAG        OFF");
    EXPECT_EQ(info_frame.parameter_lines[3], "MODE        C");
    EXPECT_EQ(info_frame.parameter_selected, 2);
    // With no text being edited, the cursor position is -1.
    EXPECT_EQ(info_frame.parameter_cursor, -1);
    select("VOLUME");
    press(scancode_return);
    press(scancode_left);
    refresh_parameter_editor();
    EXPECT_EQ(info_frame.parameter_lines[0], "VOLUME      0.5");
    // The open entry holds 0.5 with the cursor behind it at 3; one press of left moves it to 2,
    // counted from the value column at 12.
    EXPECT_EQ(info_frame.parameter_cursor, 12 + 2);
}

// The global list holds a name longer than the usual column (EXPLODE_HOVER):
// every name keeps a blank before its value, the values start in one column,
// and the text cursor counts from there.
TEST_F(ParameterEditorTest, GlobalNamesStandApartFromTheirValues) {
    toggle_global_parameter_mode();
    refresh_parameter_editor();
    const std::vector<TweakParameter> parameters = get_tweak_parameters();
    ASSERT_EQ(info_frame.parameter_lines.size(), parameters.size());
    // The column is worked out from the first line, its length less that of its value, so the test
    // does not depend on a fixed width.
    const size_t column = info_frame.parameter_lines[0].size() - parameters[0].shown_text().size();
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string& line  = info_frame.parameter_lines[i];
        const std::string& name  = parameters[i].name;
        const std::string  value = parameters[i].shown_text();
        EXPECT_GT(column, name.size()) << line;
        // A failed EXPECT_GT does not stop the test, so the subtraction is guarded: unsigned sizes
        // would wrap round to a huge blank count.
        EXPECT_EQ(line, name + std::string(column > name.size() ? column - name.size() : 0, ' ') + value);
    }
    select("NAME");
    press(scancode_return);
    refresh_parameter_editor();
    EXPECT_EQ(info_frame.parameter_cursor, static_cast<int>(column + project_name_text.clamped_cursor()));
}

TEST_F(ParameterEditorTest, TextCursorKeysStopAtTheEnds) {
    TarnwickTextEditable& t = project_name_text;
    toggle_global_parameter_mode();
    select("NAME");
    press(scancode_return);
    ASSERT_EQ(editing_text(), &t);
    // The project name is empty at this point, so right has nowhere to go and backspace nothing to
    // remove.
    press(scancode_right);
    EXPECT_EQ(t.cursor, 0u);
    press(scancode_backspace);
    type("ab");
    press(scancode_left);
    press(scancode_left);
    // Two presses of left put the cursor before the a, where backspace must leave ab as it is.
    press(scancode_backspace);
    EXPECT_EQ(t.text, "ab");
    EXPECT_EQ(t.cursor, 0u);
    press(scancode_return);
    EXPECT_FALSE(t.editing);
    EXPECT_FALSE(undo_available); // the project name records no step
}

TEST_F(ParameterEditorTest, CommentCreatedEmptyStillRecordsItsCreation) {
    leave_parameter_mode();
    current_entity      = nullptr;
    mouse_scene_snapped = {64, 32, 0};
    create_comment();
    ASSERT_EQ(root_scene.comments.size(), 1u);
    TarnwickCommentBox* box = root_scene.comments[0].get();
    EXPECT_EQ(box->corner.x, 64.0f);
    EXPECT_EQ(editing_text(), box);
    const std::string label = "CREATE " + entity_label(*box);
    // Closing the edit with no text typed still keeps the box and records its creation as the undo
    // step.
    press(scancode_return);
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_EQ(undo_slot.label, label);
    EXPECT_EQ(osd_lines.back(), label);
}

TEST_F(ParameterEditorTest, CommentCancelledByUndoDisappears) {
    leave_parameter_mode();
    current_entity = nullptr;
    create_comment();
    type("hi");
    // The label is built while the box still exists, because the undo below removes it from the
    // scene.
    const std::string label = "CREATE " + entity_label(*root_scene.comments[0]);
    // With the new box's edit still open, undo cancels the creation instead of going back to a
    // stored step, so no step is left behind.
    undo_command();
    EXPECT_TRUE(root_scene.comments.empty());
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_EQ(pending_undo, pending_undo_none);
    EXPECT_FALSE(undo_available);
    EXPECT_EQ(osd_lines.back(), "CANCEL " + label);
}

TEST_F(ParameterEditorTest, EditOfAnExistingCommentRestoredByUndo) {
    leave_parameter_mode();
    auto box  = std::make_unique<TarnwickCommentBox>();
    box->text = "old";
    // Ownership moves to the scene on the next line, so a plain pointer is kept for the checks.
    auto* raw = box.get();
    root_scene.comments.push_back(std::move(box));
    current_entity = raw;
    toggle_parameter_mode(); // the box's edit starts with the editor
    ASSERT_EQ(editing_text(), raw);
    // Typing goes on at the end of the existing text, which makes old into older.
    type("er");
    EXPECT_EQ(raw->text, "older");
    // Unlike a cancelled creation, this keeps the box and only puts its former text back.
    undo_command();
    EXPECT_EQ(raw->text, "old");
    EXPECT_FALSE(raw->editing);
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_EQ(osd_lines.back(), "CANCEL EDIT " + entity_label(*raw));
}
