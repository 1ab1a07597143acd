/*
 * Checks the list of subsystems: how ids are given out, how entries are removed, what is logged on
 * registration, and how a hint travels through the list. Subsystem records are locals whose
 * function slots are null unless a test fills them. Hint receivers write a letter and the code to
 * a shared log, which makes the calling order visible. Runtime state is reset before and after
 * each test, because the list, the verbose flag and the current graphics are global.
 */
#include "velumo/runtime/SubsystemRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreshRuntime.h"
#include "support/LogCapture.h"
#include "support/TextJoin.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/Hint.h"

using namespace velumo;
using velumo_test::joined;

namespace {

class SubsystemRegistry : public ::testing::Test {
protected:
    void SetUp() override { velumo_test::reset_runtime_state(); }
    void TearDown() override { velumo_test::reset_runtime_state(); }
};

std::vector<std::string> calls;

const char* named_alpha() { return "Alpha"; }
void        hint_a(uint16_t code) { calls.push_back(joined("a", std::to_string(code))); }
void        hint_c(uint16_t code) { calls.push_back(joined("c", std::to_string(code))); }

class RecordingGraphics : public PGraphics {
public:
    RecordingGraphics() : PGraphics(true) {}
    void hint(uint16_t code) override { calls.push_back(joined("g", std::to_string(code))); }
};

} // namespace

TEST_F(SubsystemRegistry, IdsFollowTheCounterAndRemovalFreesNoNumber) {
    // Ids are checked relative to this count, so the test does not depend on where the counter
    // stands.
    const int base = subsystem_registration_count();
    Subsystem first{}, second{}, third{}, fourth{};
    add_subsystem(&first);
    add_subsystem(nullptr); // ignored and not counted
    add_subsystem(&second);
    add_subsystem(&third);
    EXPECT_EQ(first.id, static_cast<int8_t>(base));
    EXPECT_EQ(second.id, static_cast<int8_t>(base + 1));
    EXPECT_EQ(third.id, static_cast<int8_t>(base + 2));

    EXPECT_TRUE(remove_subsystem(&second));
    // A second removal finds nothing and reports it by returning false.
    EXPECT_FALSE(remove_subsystem(&second));
    add_subsystem(&fourth);
    // The freed id base + 1 is not reused; fourth continues at base + 3 although only two
    // subsystems were left.
    EXPECT_EQ(fourth.id, static_cast<int8_t>(base + 3));
    EXPECT_EQ(registered_subsystems(), (std::vector<Subsystem*>{&first, &third, &fourth}));
}

TEST_F(SubsystemRegistry, RemovalTakesOnlyTheFirstOccurrence) {
    Subsystem one{}, two{};
    add_subsystem(&one);
    add_subsystem(&two);
    add_subsystem(&one);
    remove_subsystem(&one);
    // From one, two, one the first entry goes, which leaves two, one.
    EXPECT_EQ(registered_subsystems(), (std::vector<Subsystem*>{&two, &one}));
}

TEST_F(SubsystemRegistry, AnnouncesEachRegistrationWhenVerbose) {
    velumo_test::LogCapture log;
    Subsystem named{}, unnamed{};
    named.name = named_alpha;
    add_subsystem(&named);
    add_subsystem(&unnamed);
    // Switched off between registrations, so the third must add no line and the console stays at
    // two.
    verbose = false;
    Subsystem quiet{};
    add_subsystem(&quiet);
    const auto lines = log.console();
    ASSERT_EQ(lines.size(), 2u);
    // The label is padded to 39 columns: "added subsystem" has 15 characters, so 24 blanks follow
    // before the colon.
    const std::string label = "added subsystem" + std::string(39 - 15, ' ') + " : ";
    char              expected[64];
    std::snprintf(expected, sizeof expected, "SUBSYS(%02d) Alpha", named.id);
    EXPECT_NE(lines[0].find(label + expected), std::string::npos) << lines[0];
    // A subsystem without a name function is announced with a placeholder instead of a call
    // through null.
    EXPECT_NE(lines[1].find(") (unknown)"), std::string::npos) << lines[1];
}

TEST_F(SubsystemRegistry, HintsReachSubsystemsInOrderThenTheMainGraphics) {
    calls.clear();
    Subsystem a_sub{}, b_without_hint{}, c_sub{};
    a_sub.hint = hint_a;
    c_sub.hint = hint_c;
    // Added before a_sub, so the expected "c" before "a" shows registration order.
    add_subsystem(&c_sub);
    add_subsystem(&b_without_hint);
    registered_subsystems().push_back(nullptr); // null entries are skipped
    add_subsystem(&a_sub);

    hint(160);
    EXPECT_EQ(calls, (std::vector<std::string>{"c160", "a160"}));

    calls.clear();
    RecordingGraphics graphics;
    g = &graphics;
    hint(162);
    EXPECT_EQ(calls, (std::vector<std::string>{"c162", "a162", "g162"}));
    // Cleared because graphics is a local and the global pointer would outlive it.
    g = nullptr;
}
