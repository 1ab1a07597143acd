// The "( + NUMBER )" create commands: digits, the create key again (with
// Caps Lock on too), other keys, modifier and lock keys, ABORT and UNDO.
#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/PendingCreate.h"
#include "tarnwick/support/TypedKeys.h"
#include "tarnwick/view/OnScreenDisplay.h"

using namespace tarnwick;
using tarnwick_test::under_caps_lock;

namespace {

KeyEventState typed(char c, uint32_t scancode) {
    KeyEventState e;
    e.key           = static_cast<unsigned char>(c);
    e.unshifted_key = e.key;
    e.scancode      = scancode;
    return e;
}
KeyEventState digit(char d) { return typed(d, d == '0' ? 39u : static_cast<uint32_t>(30 + (d - '1'))); }

class PendingCreateTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log;
    void SetUp() override {
        build_command_table();
        pending_create = nullptr;
        osd_lines.clear();
    }
    void TearDown() override {
        pending_create = nullptr;
        osd_lines.clear();
    }
};

} // namespace

TEST_F(PendingCreateTest, DigitsPickVariantsWithinTheKeyword) {
    struct Case {
        char                    key;
        PendingCreateStep::Kind kind;
        int                     variant;
    } cases[] = {
        {'5', PendingCreateStep::create, 4}, // trigger
        {'6', PendingCreateStep::create, 5}, // q
        {'1', PendingCreateStep::create, 0}, // pitch
        {'7', PendingCreateStep::kept, -1},
        {'0', PendingCreateStep::ended, -1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(arm_pending_create(cmd::CREATE_MANIPULATOR));
        const PendingCreateStep step = step_pending_create(digit(c.key));
        EXPECT_EQ(step.kind, c.kind) << c.key;
        EXPECT_EQ(step.variant, c.variant) << c.key;
        EXPECT_EQ(step.variants->keyword, "MANIPULATOR");
        EXPECT_EQ(pending_create != nullptr, c.kind == PendingCreateStep::kept) << c.key;
    }
    EXPECT_TRUE(log.console().empty());
    // a listener has two variants only: 3 leaves it waiting
    arm_pending_create(cmd::CREATE_LISTENER);
    EXPECT_EQ(step_pending_create(digit('3')).kind, PendingCreateStep::kept);
    EXPECT_NE(pending_create, nullptr);
}

TEST_F(PendingCreateTest, ModifiersKeepItAndTheSameKeyCancels) {
    EXPECT_FALSE(arm_pending_create(cmd::CREATE_PATH));
    EXPECT_EQ(step_pending_create(digit('1')).kind, PendingCreateStep::not_pending);

    ASSERT_TRUE(arm_pending_create(cmd::CREATE_MANIPULATOR));
    KeyEventState shift = typed(0, 225);
    EXPECT_EQ(step_pending_create(shift).kind, PendingCreateStep::kept);
    EXPECT_NE(pending_create, nullptr);
    // a lock key (Caps Lock noticed and switched off between the two keys) keeps it too
    for (const uint32_t lock : {57u, 71u, 83u}) {
        EXPECT_EQ(step_pending_create(typed(0, lock)).kind, PendingCreateStep::kept) << "scancode " << lock;
        EXPECT_NE(pending_create, nullptr) << "scancode " << lock;
    }
    EXPECT_EQ(step_pending_create(typed('m', 16)).kind, PendingCreateStep::cancelled);
    EXPECT_EQ(pending_create, nullptr);
    ASSERT_EQ(log.console().size(), 1u);
    EXPECT_NE(log.console()[0].find("CREATE MANIPULATOR cancelled"), std::string::npos);

    // another create key ends this one; the caller then handles it (arming the other)
    arm_pending_create(cmd::CREATE_MANIPULATOR);
    EXPECT_EQ(step_pending_create(typed('g', 10)).kind, PendingCreateStep::ended);
}

// Caps Lock changes no command, so it changes nothing of what the key after
// a create key means: g again cancels the waiting create, as the framework
// hands it over with Caps Lock on ('G'), and SHIFT+g (then 'g') is another
// command, which ends the wait as any other key does.
TEST_F(PendingCreateTest, TheSameKeyCancelsWhateverCapsLockSays) {
    struct Case {
        const char*             what;
        KeyEventState           event;
        PendingCreateStep::Kind kind;
    } cases[] = {
        {"g", typed('g', 10), PendingCreateStep::cancelled},
        {"g under Caps Lock", under_caps_lock('g'), PendingCreateStep::cancelled},
        {"SHIFT+g under Caps Lock", under_caps_lock('g', true), PendingCreateStep::ended},
    };
    for (const Case& c : cases) {
        log.clear();
        ASSERT_TRUE(arm_pending_create(cmd::CREATE_GENERATOR));
        EXPECT_EQ(step_pending_create(c.event).kind, c.kind) << c.what;
        EXPECT_EQ(pending_create, nullptr) << c.what;
        EXPECT_EQ(log.console().size(), c.kind == PendingCreateStep::cancelled ? 1u : 0u) << c.what;
    }
}

TEST_F(PendingCreateTest, AbortAndUndoEndIt) {
    EXPECT_FALSE(cancel_pending_create());
    arm_pending_create(cmd::CREATE_TRANSPORTER);
    EXPECT_TRUE(cancel_pending_create());
    EXPECT_NE(log.console().back().find("CREATE TRANSPORTER cancelled"), std::string::npos);

    EXPECT_FALSE(cancel_pending_create_for_undo());
    arm_pending_create(cmd::CREATE_GENERATOR);
    EXPECT_TRUE(cancel_pending_create_for_undo());
    EXPECT_EQ(osd_lines.back(), "CANCEL CREATE GENERATOR");
    EXPECT_EQ(pending_create, nullptr);
}
