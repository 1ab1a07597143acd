#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>

#include "SketchProbe.h"
#include "support/StopSignalScope.h"
#include "support/TestPaths.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/FrameLoop.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/Shutdown.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"
#include "velumo/runtime/Startup.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;
using platform::AppResult;

namespace {

char  program_name[] = "lifecycle_probe";
char* no_arguments[] = {program_name, nullptr};

class FrameLoop : public probe::LifecycleTestWithRecorders {
protected:
    void start() { ASSERT_EQ(AppInit(nullptr, 1, no_arguments), AppResult::Continue); }
    // the setup turn, then the journal starts afresh
    void start_and_set_up() {
        start();
        AppIterate(nullptr);
        probe::journal.clear();
    }
    void turns(int count) {
        for (int i = 0; i < count; ++i) AppIterate(nullptr);
    }
    int count_of(const std::string& prefix) {
        int count = 0;
        for (const std::string& entry : probe::journal) count += entry.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
};

FrameworkEvent event_of(uint16_t type) {
    FrameworkEvent event;
    event.type = type;
    return event;
}

FrameworkEvent key_down(uint32_t scancode, uint32_t key_code) {
    FrameworkEvent event = event_of(EVENT_KEY_DOWN);
    event.key.scancode   = scancode;
    event.key.key_code   = key_code;
    event.key.repeat     = false;
    return event;
}

} // namespace

TEST_F(FrameLoop, SetupTurnRunsSetupAndDrawsNothingThenFramesCountFromZero) {
    start();
    probe::journal.clear();
    AppIterate(nullptr);
    EXPECT_TRUE(probe::journal_has("setup"));
    EXPECT_EQ(count_of("draw"), 0);
    EXPECT_EQ(frameCount, 0);

    frameRate(0); // every turn draws
    AppIterate(nullptr);
    EXPECT_TRUE(probe::journal_has("draw 0"));
    EXPECT_EQ(frameCount, 1);
}

TEST_F(FrameLoop, AFrameRunsUpdateThenTheSubsystemsAroundDrawThenPost) {
    probe::hooks.settings = [&] {
        add_subsystem(recorder_a.get());
        frameRate(0);
    };
    start_and_set_up();
    AppIterate(nullptr);
    EXPECT_EQ(probe::journal, (std::vector<std::string>{"recA.update_loop", "update", "recA.draw_pre", "draw 0",
                                                        "recA.draw_post", "post"}));
}

TEST_F(FrameLoop, InputThatArrivesBeforeSetupReachesTheSketchAfterSetup) {
    for (const bool queued_delivery : {true, false}) {
        probe::reset();
        set_hid_events_in_update_loop(queued_delivery);
        start();
        dispatch_event(key_down(4, 'a'));
        EXPECT_FALSE(probe::journal_has("keyPressed")) << "queued delivery: " << queued_delivery;
        AppIterate(nullptr);
        const int setup_at = probe::position_of("setup");
        const int key_at   = probe::position_of("keyPressed");
        ASSERT_GE(key_at, 0) << "queued delivery: " << queued_delivery;
        EXPECT_LT(setup_at, key_at) << "queued delivery: " << queued_delivery;
        EXPECT_EQ(key, static_cast<uint32_t>('a'));

        // after setup, immediate delivery is immediate again
        probe::journal.clear();
        dispatch_event(key_down(5, 'b'));
        EXPECT_EQ(probe::journal_has("keyPressed"), !queued_delivery);
        AppQuit(nullptr, AppResult::Success);
    }
    set_hid_events_in_update_loop(true);
}

// A stop signal ends the run as a quit does, but the input that came before
// it still reaches the sketch (a CTRL+s pressed just before CTRL+C saves),
// with the stop held back while it runs, and no frame is drawn after it.
// Before setup, input never reaches the sketch, a stop or not.
TEST_F(FrameLoop, AStopEndsTheRunAfterTheInputThatCameBeforeIt) {
    velumo_test::StopSignalScope handlers; // the process's own put back afterwards
    for (const int signal : velumo::stop_signals) {
        for (const bool set_up : {true, false}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + (set_up ? ", after setup" : ", before setup"));
            probe::reset();
            velumo::clear_stop_signal();
            probe::hooks.settings = [] { frameRate(0); }; // every turn would draw
            int stop_inside_key   = -1;
            probe::hooks.key_pressed = [&] { stop_inside_key = velumo::stop_signal_unless_held(); };
            if (set_up) {
                start_and_set_up();
            } else {
                start();
                probe::journal.clear();
            }
            dispatch_event(key_down(22, 's'));
            velumo_test::raise_stop(signal); // AppInit installed the handlers
            AppResult result = AppIterate(nullptr);
            // the platform delivers what it still holds before the run ends
            if (result == AppResult::Continue) dispatch_event(key_down(4, 'a'));
            for (int turn = 0; turn < 3 && result == AppResult::Continue; ++turn) result = AppIterate(nullptr);
            EXPECT_EQ(result, AppResult::Success);
            EXPECT_FALSE(is_running());
            EXPECT_EQ(count_of("draw"), 0);
            if (!set_up) {
                EXPECT_FALSE(probe::journal_has("setup")) << "a stop before setup runs none";
            }
            EXPECT_EQ(count_of("keyPressed"), set_up ? 2 : 0);
            if (set_up) {
                EXPECT_EQ(stop_inside_key, 0) << "the stop was not held back";
            }
            EXPECT_EQ(velumo::stop_signal(), signal) << "the held stop counts again";
            AppQuit(nullptr, AppResult::Success);
            velumo::clear_stop_signal();
        }
    }
}

// A stop that comes while the sketch works through input (a key whose
// command runs for seconds, which looks at the stop and ends) ends that
// turn: no frame is drawn after the stop, whatever stopped the run (a
// signal, or the display's loss, which no signal brings).
TEST_F(FrameLoop, AStopThatComesDuringInputEndsTheTurnWithoutAFrame) {
    velumo_test::StopSignalScope handlers; // the process's own put back afterwards
    struct Stop {
        const char* what;
        int         signal;
        bool        raised; // by a signal, else recorded without one
    };
    const Stop stops[] = {{"SIGHUP", SIGHUP, true},   {"SIGINT", SIGINT, true},
                          {"SIGQUIT", SIGQUIT, true}, {"SIGTERM", SIGTERM, true},
                          {"the display lost", SIGHUP, false}};
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        probe::reset();
        velumo::clear_stop_signal();
        probe::hooks.settings    = [] { frameRate(0); }; // every turn would draw
        probe::hooks.key_pressed = [&] {
            if (stop.raised) {
                velumo_test::raise_stop(stop.signal);
            } else {
                velumo::stop_without_signal(stop.signal, "the display was lost");
            }
        };
        start_and_set_up();
        dispatch_event(key_down(21, 'r'));
        AppIterate(nullptr);
        EXPECT_EQ(count_of("keyPressed"), 1);
        EXPECT_EQ(count_of("draw"), 0) << "a frame was drawn after the stop";
        EXPECT_EQ(count_of("update"), 0);
        AppResult result = AppResult::Continue;
        for (int turn = 0; turn < 3 && result == AppResult::Continue; ++turn) result = AppIterate(nullptr);
        EXPECT_EQ(result, AppResult::Success);
        EXPECT_EQ(count_of("draw"), 0);
        AppQuit(nullptr, AppResult::Success);
        velumo::clear_stop_signal();
    }
}

TEST_F(FrameLoop, NoLoopDrawsOnceAndOnceMorePerRedraw) {
    probe::hooks.settings = [] { frameRate(0); };
    probe::hooks.setup    = [] { noLoop(); };
    start_and_set_up();
    turns(4);
    EXPECT_EQ(count_of("draw"), 1);

    redraw();
    turns(3);
    EXPECT_EQ(count_of("draw"), 2);

    loop();
    turns(3);
    EXPECT_EQ(count_of("draw"), 5);
}

TEST_F(FrameLoop, ClosingTheMainWindowKeepsTheRunGoingWithAudio) {
    probe::hooks.settings = [] {
        size(100, 100);
        audio(0, 2, 48000, 256, DEFAULT, DEFAULT, false);
        frameRate(0);
        window_close_quits                 = false;
        create_subsystem_graphics_callback = probe::new_graphics_record;
        create_subsystem_audio_callback    = probe::new_audio_record;
    };
    start_and_set_up();
    ASSERT_EQ(g, &probe::test_graphics);

    dispatch_event(event_of(EVENT_WINDOW_CLOSE_REQUESTED));
    EXPECT_TRUE(probe::journal_has("windowClosed"));
    EXPECT_TRUE(probe::journal_has("gfx.shutdown"));
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(subsystem_graphics, nullptr);
    EXPECT_EQ(subsystem_hid_events, nullptr);
    EXPECT_EQ(registered_subsystems().size(), 2u); // audio and libraries
    EXPECT_TRUE(is_running());

    dispatch_event(event_of(EVENT_QUIT)); // the platform's quit after its last window: swallowed
    EXPECT_TRUE(is_running());

    probe::journal.clear();
    AppIterate(nullptr);
    EXPECT_TRUE(probe::journal_has("audio.update_loop"));
    EXPECT_TRUE(probe::journal_has("update"));
    EXPECT_EQ(count_of("draw"), 0); // graphics is on but has no `g`

    dispatch_event(event_of(EVENT_QUIT));
    EXPECT_FALSE(is_running());
}

TEST_F(FrameLoop, CloseRequestEndsTheRunByDefault) {
    start_and_set_up();
    dispatch_event(event_of(EVENT_WINDOW_CLOSE_REQUESTED));
    EXPECT_FALSE(is_running());
    EXPECT_EQ(AppIterate(nullptr), AppResult::Success);
}

TEST_F(FrameLoop, RequestedWindowCloseHappensAtTheEndOfTheTurn) {
    probe::hooks.settings = [] {
        size(100, 100);
        frameRate(0);
        create_subsystem_graphics_callback = probe::new_graphics_record;
    };
    probe::hooks.draw = [] {
        request_window_close();
        EXPECT_NE(g, nullptr); // still there for the rest of this frame
    };
    start_and_set_up();
    AppIterate(nullptr);
    EXPECT_EQ(probe::position_of("post") + 1, probe::position_of("windowClosed"));
    EXPECT_EQ(g, nullptr);
    EXPECT_TRUE(is_running());
}

TEST_F(FrameLoop, ResizeWithoutAReadableWindowSizeCallsNoWindowResized) {
    probe::hooks.settings = [] {
        size(100, 100);
        create_subsystem_graphics_callback = probe::new_graphics_record; // makes `g`, opens no window
    };
    start_and_set_up();
    FrameworkEvent resized     = event_of(EVENT_WINDOW_RESIZED);
    resized.window_size.width  = 640;
    resized.window_size.height = 480;
    dispatch_event(resized);
    EXPECT_EQ(count_of("windowResized"), 0); // the event's own size is not trusted
}

TEST_F(FrameLoop, PausedTurnsNeitherDriveSubsystemsNorDrainTheQueue) {
    probe::hooks.settings = [&] {
        add_subsystem(recorder_a.get());
        frameRate(0);
    };
    start_and_set_up();
    dispatch_event(event_of(EVENT_WILL_ENTER_BACKGROUND));
    turns(2);
    EXPECT_TRUE(probe::journal.empty());
    EXPECT_EQ(event_queue.size(), 1u);

    dispatch_event(event_of(EVENT_DID_ENTER_FOREGROUND));
    AppIterate(nullptr);
    EXPECT_TRUE(probe::journal_has("recA.queued 33"));
    EXPECT_TRUE(probe::journal_has("recA.queued 34"));
    EXPECT_TRUE(event_queue.empty());
}

TEST_F(FrameLoop, EscapeEndsTheRunOnlyWhileEscapeQuits) {
    for (const bool quits : {true, false}) {
        probe::reset();
        escape_quits = quits;
        start_and_set_up();
        dispatch_event(key_down(41, 27));
        EXPECT_EQ(is_running(), !quits);
        EXPECT_EQ(event_queue.size(), 1u); // queued for the subsystems either way
        AppQuit(nullptr, AppResult::Success);
    }
}

namespace {

enum class Guard { none, keeps, ends };

int  guard_questions = 0;
bool guard_ends      = true;

bool counting_guard() {
    ++guard_questions;
    return guard_ends;
}

bool journaling_guard() {
    probe::journal.push_back("guard");
    return counting_guard();
}

} // namespace

// Every request to quit passes one door, which the sketch may guard (unsaved
// work): the platform's quit, the main window's close request (with the quit
// the platform sends after its last window: one click, one question), Escape
// and the sketch's own request. A guard that says no keeps the run going.
TEST_F(FrameLoop, EveryRequestToQuitAsksTheSketchsGuardOnce) {
    struct Road {
        const char*           name;
        std::function<void()> request;
    };
    const Road roads[] = {
        {"the platform's quit", [] { dispatch_event(event_of(EVENT_QUIT)); }},
        {"the close button",
         [] {
             dispatch_event(event_of(EVENT_WINDOW_CLOSE_REQUESTED));
             dispatch_event(event_of(EVENT_QUIT));
         }},
        {"Escape", [] { dispatch_event(key_down(41, 27)); }},
        {"the sketch's quit key", [] { request_quit(); }},
    };
    for (const Road& road : roads) {
        for (const Guard guard : {Guard::none, Guard::keeps, Guard::ends}) {
            SCOPED_TRACE(std::string(road.name) + ", guard " + std::to_string(static_cast<int>(guard)));
            probe::reset();
            escape_quits = true;
            start_and_set_up();
            guard_questions = 0;
            guard_ends      = guard == Guard::ends;
            set_quit_guard(guard == Guard::none ? nullptr : &counting_guard);
            road.request();
            EXPECT_EQ(is_running(), guard == Guard::keeps);
            EXPECT_EQ(guard_questions, guard == Guard::none ? 0 : 1);
            AppQuit(nullptr, AppResult::Success);
        }
    }
}

// A request to quit behind input not yet handed to the sketch (a slow
// frame takes a key and the close button together) is judged once that
// input has reached the sketch, as a quit key pressed after it would be: a
// guard asking about unsaved work sees what the input did. A stop that
// comes first ends the run without the question.
TEST_F(FrameLoop, ARequestToQuitBehindInputIsJudgedAfterIt) {
    velumo_test::StopSignalScope handlers; // the process's own put back afterwards
    struct Road {
        const char*           name;
        std::function<void()> request;
    };
    const Road roads[] = {
        {"the platform's quit", [] { dispatch_event(event_of(EVENT_QUIT)); }},
        {"the close button",
         [] {
             dispatch_event(event_of(EVENT_WINDOW_CLOSE_REQUESTED));
             dispatch_event(event_of(EVENT_QUIT));
         }},
    };
    for (const Road& road : roads) {
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(std::string(road.name) + (stopped ? ", then a stop" : ""));
            probe::reset();
            velumo::clear_stop_signal();
            start_and_set_up();
            guard_questions = 0;
            guard_ends      = true;
            set_quit_guard(&journaling_guard);
            dispatch_event(key_down(4, 'a'));
            road.request();
            EXPECT_TRUE(is_running()) << "judged before the key reached the sketch";
            EXPECT_EQ(guard_questions, 0);
            if (stopped) velumo_test::raise_stop(SIGTERM);
            AppResult result = AppIterate(nullptr);
            const int key_at = probe::position_of("keyPressed");
            EXPECT_GE(key_at, 0) << "the key did not reach the sketch";
            if (stopped) {
                EXPECT_EQ(guard_questions, 0) << "asked after the stop";
            } else {
                EXPECT_EQ(guard_questions, 1);
                EXPECT_LT(key_at, probe::position_of("guard")) << "asked before the key reached the sketch";
                EXPECT_FALSE(is_running());
            }
            for (int turn = 0; turn < 3 && result == AppResult::Continue; ++turn) result = AppIterate(nullptr);
            EXPECT_EQ(result, AppResult::Success);
            set_quit_guard(nullptr);
            AppQuit(nullptr, AppResult::Success);
            velumo::clear_stop_signal();
        }
    }
}

TEST_F(FrameLoop, KeyStateChangesAllAtOnceWithTheKeyPressedCall) {
    for (const bool quits : {true, false}) {
        probe::reset();
        escape_quits = quits;
        start_and_set_up();
        const uint32_t key_before = key, code_before = keyCode;
        dispatch_event(key_down(4, 'a'));
        // queued for the next turn: nothing of the key is visible yet
        EXPECT_EQ(key, key_before) << "escape_quits " << quits;
        EXPECT_EQ(keyCode, code_before) << "escape_quits " << quits;
        EXPECT_FALSE(isKeyPressed) << "escape_quits " << quits;
        AppIterate(nullptr);
        EXPECT_TRUE(probe::journal_has("keyPressed")) << "escape_quits " << quits;
        EXPECT_EQ(key, static_cast<uint32_t>('a'));
        EXPECT_EQ(keyCode, 4u);
        EXPECT_TRUE(isKeyPressed);
        AppQuit(nullptr, AppResult::Success);
    }
}

TEST_F(FrameLoop, QueuedEventsGoSubsystemBySubsystemAndDropsKeepTheirPath) {
    probe::hooks.settings = [&] {
        add_subsystem(recorder_a.get());
        add_subsystem(recorder_b.get());
        frameRate(0);
    };
    start_and_set_up();

    char           dropped[] = "/tmp/dropped.wav";
    FrameworkEvent drop      = event_of(EVENT_DROP_FILE);
    drop.drop.path           = dropped;
    dispatch_event(event_of(EVENT_WINDOW_SHOWN));
    dispatch_event(drop);
    dropped[1] = 'X'; // the platform's text is gone by the next turn

    AppIterate(nullptr);
    const std::vector<std::string> expected = {"recA.queued 4", "recA.queued 18 /tmp/dropped.wav", "recB.queued 4",
                                               "recB.queued 18 /tmp/dropped.wav"};
    std::vector<std::string> queued;
    for (const std::string& entry : probe::journal) {
        if (entry.find(".queued") != std::string::npos) queued.push_back(entry);
    }
    EXPECT_EQ(queued, expected);
}

namespace {

std::vector<std::string> folders_delivered;
void record_folder(const std::string& path) {
    folders_delivered.push_back(path);
    probe::journal.push_back("folder " + path);
}

} // namespace

// A dialog that finished between turns is handed over by the next turn, on
// the main thread, after the queued events and whether or not it draws.
TEST_F(FrameLoop, FinishedDialogReachesItsCallbackAtTheNextTurn) {
    velumo_test::TempDir bin;
    const auto           helper = bin / "zenity";
    velumo_test::write_file(helper, "#!/bin/sh\nprintf '/chosen\\n'\n");
    ::chmod(helper.c_str(), 0755);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin.path().c_str(), 1);
    folders_delivered.clear();
    probe::hooks.settings = [] { frameRate(1); }; // turns that draw nothing
    start_and_set_up();
    AppIterate(nullptr);
    selectFolder("Project", record_folder);
    for (int i = 0; i < 2000 && pending_file_dialog_results() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::setenv("PATH", old_path.c_str(), 1);
    ASSERT_EQ(pending_file_dialog_results(), 1u);
    EXPECT_TRUE(folders_delivered.empty());
    AppIterate(nullptr);
    EXPECT_EQ(folders_delivered, std::vector<std::string>{"/chosen"});
    EXPECT_EQ(count_of("draw"), 0);
}

// Input handed to the sketch came after the platform last found none
// waiting, the start of the turn before: a request read after a long turn
// (a command that ran for seconds) is dated by that, not by when the turn
// that hands it over got to it.
TEST_F(FrameLoop, InputCameAfterTheStartOfTheTurnBefore) {
    start_and_set_up();
    frameRate(0);
    // the turn's first key runs a command of 400 ms
    probe::hooks.key_pressed = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    dispatch_event(key_down(4, 'a'));
    const int64_t before_turn = millis();
    AppIterate(nullptr);
    probe::hooks.key_pressed = nullptr;
    const int64_t turn_began = input_came_after_ms();
    EXPECT_GE(turn_began, before_turn);
    EXPECT_LT(turn_began, before_turn + 400) << "dated by the end of the command, not the start of its turn";

    dispatch_event(key_down(5, 'b')); // came while the command ran
    EXPECT_EQ(input_came_after_ms(), turn_began) << "read before the next turn";
    AppIterate(nullptr);
    EXPECT_GE(input_came_after_ms(), turn_began + 400) << "the next turn's input came after this one began";
    AppQuit(nullptr, AppResult::Success);
}
