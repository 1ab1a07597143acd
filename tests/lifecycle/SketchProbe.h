#pragma once
// A sketch whose callbacks the tests choose: this test program defines the
// sketch callbacks (as a sketch does) and forwards each to a replaceable
// function, writing every call into one journal. Test subsystem records
// journal their slots too ("<name>.<slot>"), so a test reads the order of
// everything that ran from one list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/Shutdown.h"
#include "velumo/runtime/Subsystem.h"

namespace probe {

struct SketchHooks {
    std::function<void()>                                settings;
    std::function<void(const std::vector<std::string>&)> arguments;
    std::function<void()>                                setup;
    std::function<void()>                                draw;
    std::function<void()>                                update;
    std::function<void()>                                key_pressed;
    std::function<void()>                                shutdown;
};

extern SketchHooks              hooks;
extern std::vector<std::string> journal;

// Puts the framework back to its load state (settings, subsystem pointers
// and callbacks, run state, queue, input state) and empties the journal.
void reset();

bool journal_has(const std::string& entry);
// Position of the first entry, or -1.
int position_of(const std::string& entry);

// Test records, made with `new` (the runtime frees those it owns). Slots
// journal "<name>.<slot>"; `name` must be one of "gfx", "audio", "recA",
// "recB". The graphics record's main graphics is `test_graphics`.
velumo::SubsystemGraphics* new_graphics_record();
velumo::SubsystemAudio*    new_audio_record();
velumo::Subsystem*         new_recorder(char which); // 'A' or 'B'

extern velumo::PGraphics test_graphics;
extern bool              graphics_render_to_buffer_argument;
extern bool              audio_threaded_argument;
extern bool              recorder_init_result;

// Every lifecycle test starts from the load state and quits what it started.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        velumo::AppQuit(nullptr, velumo::platform::AppResult::Success);
        reset();
    }
};

// The same with two recorder subsystems that the test may register.
class LifecycleTestWithRecorders : public LifecycleTest {
protected:
    // outlive the quit in TearDown, which still finds them registered
    std::unique_ptr<velumo::Subsystem> recorder_a{new_recorder('A')};
    std::unique_ptr<velumo::Subsystem> recorder_b{new_recorder('B')};
};

} // namespace probe
