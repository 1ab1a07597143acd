/*
 * Feeds hand-built FrameworkEvents to the HID events subsystem and checks the input globals a
 * sketch reads and the callbacks that fire. The recording callbacks append a short text to one
 * shared list or store their argument, so tests can compare order, count and payload. The fixture
 * resets the runtime, empties the records, registers the callbacks and then creates the subsystem.
 * Most tests go through deliver(), which takes the update-loop road; the delivery test also calls
 * the immediate one.
 */
#include "velumo/runtime/SubsystemHIDEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FreshRuntime.h"

using namespace velumo;

namespace {

// The callbacks are plain functions with no object to write to, so the records live at file scope
// and SetUp() has to empty them before each test.
std::vector<std::string> calls;
std::vector<Touch>       last_touches;
std::string              last_drop;

void on_key_pressed() { calls.push_back("keyPressed"); }
void on_key_released() { calls.push_back("keyReleased"); }
// Reads the globals while the callback runs, so the recorded text shows that the position was
// already updated when the press was reported.
void on_mouse_pressed() { calls.push_back("mousePressed@" + std::to_string(int(mouseX)) + "," + std::to_string(int(mouseY))); }
void on_mouse_released() { calls.push_back("mouseReleased"); }
void on_mouse_moved() { calls.push_back("mouseMoved"); }
void on_mouse_dragged() { calls.push_back("mouseDragged"); }
void on_wheel(float x, float y) { calls.push_back("wheel " + std::to_string(x) + " " + std::to_string(y)); }
// Keeps a copy, so a test can compare what the callback was given with the global touches list.
void on_touches(const std::vector<Touch>& t) {
    calls.push_back("touches");
    last_touches = t;
}
// Assigning a null pointer to a std::string is undefined, so a null path is recorded as a readable
// text instead.
void on_dropped(const char* path) { last_drop = path ? path : "(null)"; }

// Leaves the modifiers alone; the modifiers test fills them in on the returned event.
FrameworkEvent key_event(uint16_t type, uint32_t scancode, uint32_t key_code, bool repeat) {
    FrameworkEvent e;
    e.type         = type;
    e.key.scancode = scancode;
    e.key.key_code = key_code;
    e.key.repeat   = repeat;
    return e;
}

FrameworkEvent motion(float x, float y) {
    FrameworkEvent e;
    e.type           = EVENT_MOUSE_MOTION;
    e.mouse_motion.x = x;
    e.mouse_motion.y = y;
    return e;
}

FrameworkEvent button(uint16_t type, uint32_t which, float x, float y) {
    FrameworkEvent e;
    e.type                = type;
    e.mouse_button.button = which;
    e.mouse_button.x      = x;
    e.mouse_button.y      = y;
    return e;
}

// The deltas are fixed at 1 and 2, so a test can tell the axes apart after scaling: with a y
// factor of 3, dy becomes 6.
FrameworkEvent finger(uint16_t type, uint64_t id, float x, float y, float pressure) {
    FrameworkEvent e;
    e.type             = type;
    e.finger.finger_id = id;
    e.finger.x         = x;
    e.finger.y         = y;
    e.finger.dx        = 1;
    e.finger.dy        = 2;
    e.finger.pressure  = pressure;
    return e;
}

class HIDEvents : public ::testing::Test {
protected:
    // The reset comes first because it puts process-wide state back, and the callbacks registered
    // below have to outlast it.
    void SetUp() override {
        velumo_test::reset_runtime_state();
        calls.clear();
        last_touches.clear();
        last_drop.clear();
        set_key_pressed_callback(on_key_pressed);
        set_key_released_callback(on_key_released);
        set_mouse_pressed_callback(on_mouse_pressed);
        set_mouse_released_callback(on_mouse_released);
        set_mouse_moved_callback(on_mouse_moved);
        set_mouse_dragged_callback(on_mouse_dragged);
        set_mouse_wheel_callback(on_wheel);
        set_touches_changed_callback(on_touches);
        set_dropped_callback(on_dropped);
        hid.reset(create_subsystem_hid_events());
    }
    void TearDown() override { velumo_test::reset_runtime_state(); }

    // the default road: queued delivery at the next frame
    void deliver(FrameworkEvent e) { hid->event_in_update_loop(e); }

    std::unique_ptr<Subsystem> hid;
};

} // namespace

TEST_F(HIDEvents, HeldKeyUpdatesStateOnEveryRepeatButPressesOnceWhenRepeatsAreIgnored) {
    ignore_key_repeat = true;
    deliver(key_event(EVENT_KEY_DOWN, 4, 'a', false));
    // The repeat carries another key on purpose: key and keyCode must change to 'b' and 5 although
    // no second press is recorded. key comes from key_code and keyCode from scancode.
    deliver(key_event(EVENT_KEY_DOWN, 5, 'b', true));
    EXPECT_EQ(calls, std::vector<std::string>{"keyPressed"});
    EXPECT_TRUE(isKeyPressed);
    EXPECT_EQ(key, uint32_t('b'));
    EXPECT_EQ(keyCode, 5u);
    deliver(key_event(EVENT_KEY_UP, 5, 'b', false));
    EXPECT_FALSE(isKeyPressed);
    EXPECT_EQ(calls.back(), "keyReleased");
}

// The modifiers a key event carried, not the keyboard's state when the
// callback runs: a chord released before the next frame keeps its SHIFT.
TEST_F(HIDEvents, KeyModifiersAreTheEventsOwnDuringItsCallback) {
    std::vector<uint16_t> seen;
    // A lambda without captures can't reach a local vector, but it can use a static pointer, which
    // is aimed at this test's vector.
    static std::vector<uint16_t>* into = nullptr;
    into = &seen;
    set_key_pressed_callback([] { into->push_back(keyModifiers); });
    set_key_released_callback([] { into->push_back(keyModifiers); });
    // One key goes down, a second is pressed and released under it, then the first is let go with
    // modifiers 0. Each callback has to see its own event's value, which gives 1, 1, 1, 0.
    for (const auto& [type, scancode, mods] : {std::tuple{EVENT_KEY_DOWN, 225u, uint16_t(0x0001)},
                                               std::tuple{EVENT_KEY_DOWN, 44u, uint16_t(0x0001)},
                                               std::tuple{EVENT_KEY_UP, 44u, uint16_t(0x0001)},
                                               std::tuple{EVENT_KEY_UP, 225u, uint16_t(0x0000)}}) {
        FrameworkEvent e     = key_event(type, scancode, 0, false);
        e.key.modifiers      = mods;
        deliver(e);
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{1, 1, 1, 0}));
    EXPECT_EQ(keyModifiers, 0u);
    // The callbacks stay registered until TearDown(), while the vector ends with this function, so
    // the pointer must not outlive it.
    into = nullptr;
}

TEST_F(HIDEvents, RepeatsPressAgainUnlessIgnored) {
    deliver(key_event(EVENT_KEY_DOWN, 4, 'a', false));
    deliver(key_event(EVENT_KEY_DOWN, 4, 'a', true));
    EXPECT_EQ(calls, (std::vector<std::string>{"keyPressed", "keyPressed"}));
}

// The two factors differ, so swapped axes would show: 110 * 2 = 220 and 60 * 0.5 = 30. The
// previous position is held in scaled units too, 100 * 2 = 200 and 40 * 0.5 = 20.
TEST_F(HIDEvents, MotionIsScaledAndRemembersThePreviousPosition) {
    set_input_scale(2.0f, 0.5f);
    deliver(motion(100, 40));
    deliver(motion(110, 60));
    EXPECT_FLOAT_EQ(mouseX, 220);
    EXPECT_FLOAT_EQ(mouseY, 30);
    EXPECT_FLOAT_EQ(pmouseX, 200);
    EXPECT_FLOAT_EQ(pmouseY, 20);
    EXPECT_EQ(calls, (std::vector<std::string>{"mouseMoved", "mouseMoved"}));
}

TEST_F(HIDEvents, AClickWithoutMotionLandsWhereItHappenedAndDragsFollow) {
    set_input_scale(2.0f, 2.0f);
    // No motion came before, so the position can only be the button event's own: 15 * 2 = 30 and
    // 20 * 2 = 40.
    deliver(button(EVENT_MOUSE_BUTTON_DOWN, 3, 15, 20));
    EXPECT_EQ(calls.back(), "mousePressed@30,40");
    EXPECT_TRUE(isMousePressed);
    EXPECT_EQ(mouseButton, 3);
    // With a button held, a motion is reported as a drag and not as a move.
    deliver(motion(16, 20));
    EXPECT_EQ(calls.back(), "mouseDragged");
    deliver(button(EVENT_MOUSE_BUTTON_UP, 3, 17, 21));
    EXPECT_EQ(calls.back(), "mouseReleased");
    EXPECT_FALSE(isMousePressed);
    // -1 stands for no button held. The release also moves the pointer, to 17 * 2 = 34.
    EXPECT_EQ(mouseButton, -1);
    EXPECT_FLOAT_EQ(mouseX, 34);
}

TEST_F(HIDEvents, WheelIsPassedUnscaledAndDropsPassTheirPath) {
    // A factor of 2 is set so that a wheel scaled by mistake would read 1.0 and -2.5.
    set_input_scale(2.0f, 2.0f);
    FrameworkEvent wheel;
    wheel.type          = EVENT_MOUSE_WHEEL;
    wheel.mouse_wheel.x = 0.5f;
    wheel.mouse_wheel.y = -1.25f;
    deliver(wheel);
    EXPECT_EQ(calls.back(), "wheel 0.500000 -1.250000");

    FrameworkEvent drop;
    drop.type      = EVENT_DROP_FILE;
    drop.drop.path = "/tmp/dropped.wav";
    deliver(drop);
    EXPECT_EQ(last_drop, "/tmp/dropped.wav");
}

TEST_F(HIDEvents, FingersKeepOneTouchPerIdAndReportEveryChange) {
    set_input_scale(2.0f, 3.0f);
    const uint64_t id = 0x1234567800000007ull; // only the low 32 bits name the touch
    deliver(finger(EVENT_FINGER_DOWN, id, 10, 10, 0.5f));
    // A second down with the same id updates the existing touch instead of adding one: x is 20 * 2
    // = 40 and y is 10 * 3 = 30.
    deliver(finger(EVENT_FINGER_DOWN, id, 20, 10, 0.6f));
    ASSERT_EQ(last_touches.size(), 1u);
    EXPECT_EQ(last_touches[0].id, 7);
    EXPECT_FLOAT_EQ(last_touches[0].x, 40);
    EXPECT_FLOAT_EQ(last_touches[0].y, 30);
    EXPECT_FLOAT_EQ(last_touches[0].dy, 6);
    EXPECT_FLOAT_EQ(last_touches[0].pressure, 0.6f);

    calls.clear();
    deliver(finger(EVENT_FINGER_MOTION, 99, 50, 50, 1.0f)); // unknown finger: no change, still reported
    EXPECT_EQ(calls, std::vector<std::string>{"touches"});
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_FLOAT_EQ(touches[0].x, 40);

    deliver(finger(EVENT_FINGER_MOTION, id, 5, 6, 0.1f));
    EXPECT_FLOAT_EQ(touches[0].x, 10);
    EXPECT_FLOAT_EQ(touches[0].y, 18);
    // Lifting the finger removes its touch before the callback runs, so the callback's copy is
    // empty as well.
    deliver(finger(EVENT_FINGER_UP, id, 5, 6, 0));
    EXPECT_TRUE(touches.empty());
    EXPECT_TRUE(last_touches.empty());
}

TEST_F(HIDEvents, DeliveryRoadFollowsTheUpdateLoopSwitch) {
    const FrameworkEvent e = key_event(EVENT_KEY_DOWN, 4, 'a', false);
    hid->event(e); // immediate delivery is not the default road
    EXPECT_TRUE(calls.empty());
    set_hid_events_in_update_loop(false);
    // Once the switch is off the two roads trade places: event() delivers at once and
    // event_in_update_loop() drops the event, so exactly one press is recorded.
    hid->event(e);
    FrameworkEvent copy = e;
    hid->event_in_update_loop(copy);
    EXPECT_EQ(calls, std::vector<std::string>{"keyPressed"});
}

TEST_F(HIDEvents, IgnoresEventsOutsideTheInputRange) {
    FrameworkEvent resized;
    resized.type              = EVENT_WINDOW_RESIZED;
    resized.window_size.width = 5;
    deliver(resized);
    FrameworkEvent pad;
    pad.type = EVENT_GAMEPAD_BUTTON_DOWN;
    deliver(pad);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(is_main_window_input_event(key_event(EVENT_KEY_UP, 1, 1, false)));
    EXPECT_FALSE(is_main_window_input_event(pad));
}

TEST_F(HIDEvents, InputScaleRefusesFactorsThatAreNotPositive) {
    struct Case {
        float x, y, expect_x, expect_y;
    };
    const float nan = std::nanf("");
    // Each axis is judged alone, and a refused factor becomes 1 instead of keeping the previous
    // value: after {2, 3}, the case {0, 3} gives 1 and 3. NaN has its own case because comparisons
    // such as x <= 0 are false for it.
    for (const Case c : {Case{2, 3, 2, 3}, Case{0, 3, 1, 3}, Case{-2, 0, 1, 1}, Case{nan, 0.5f, 1, 0.5f}}) {
        set_input_scale(c.x, c.y);
        EXPECT_FLOAT_EQ(input_scale_x, c.expect_x);
        EXPECT_FLOAT_EQ(input_scale_y, c.expect_y);
    }
}

TEST_F(HIDEvents, RecordNamesItselfAndAsksForEventsOnly) {
    EXPECT_STREQ(hid->name(), "HID Events ( mouse, keyboard, drag-n-dr... )");
    const SubsystemFlags flags = hid->get_flags();
    EXPECT_TRUE(flags.events);
    EXPECT_FALSE(flags.video || flags.audio || flags.gamepad || flags.camera);
    EXPECT_EQ(hid->init, nullptr);
    EXPECT_EQ(hid->hint, nullptr);
}
