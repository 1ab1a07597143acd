// The door of every command that leaves the project and the rule it asks.
//
// The rule, on its own clock: nothing unsaved goes ahead; unsaved work warns
// first; the same command confirms only once the warning has been seen for
// the reading time and until the confirmation time after that; sooner is
// the first request again, later warns anew; a request within a double
// click's interval of the one before is that one; a frame out of sight
// before the reading time is over starts it again, and only time between
// frames that saw it counts; an edit since the warning makes the next
// request a first one; another command warns for itself; the frame count
// goes ahead and leaves the work to keep.
//
// The door, through the program's entry points: every road to quit (CTRL+q,
// the close button, the platform's quit) asks once, says in a note on
// screen that a request came too soon, and then confirms; a request read
// after a long command is judged by when the frame loop last found no input; OPEN asks at its
// dialog's answer and opens the folder it waited with; what is and what is
// not an edit in progress, and when its mark changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EditingFixture.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditInProgress.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/editor/LeaveProject.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/support/FreshProcess.h"
#include "tarnwick/support/LogLines.h"
#include "tarnwick/support/TypedKeys.h"
#include "tarnwick/support/WarningInSight.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/FrameLoop.h"
#include "velumo/runtime/FrameworkEvent.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/RunState.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using namespace std::chrono_literals;
using tarnwick_test::keys;
using tarnwick_test::press;
using tarnwick_test::press_ctrl;
using tarnwick_test::typed;

namespace {

const std::string quit_warning = "UNSAVED CHANGES: CTRL+q OR THE CLOSE BUTTON AGAIN TO QUIT ( WITHIN 4 SECONDS )";
const std::string too_soon     = "TOO SOON: PRESS AGAIN IN A MOMENT";

velumo::FrameworkEvent event_of(uint16_t type) {
    velumo::FrameworkEvent event;
    event.type = type;
    return event;
}

void dispatch(uint16_t type) { velumo::dispatch_event(event_of(type)); }


// the warning has been in sight as long as a reader needs, and not past its time
void seen_for_a_reading() { tarnwick_test::warning_seen_for_a_reading(); }

} // namespace

TEST(LeaveRule, AnswersByWhatIsUnsavedAndHowLongTheWarningWasInSight) {
    enum Kind { request, frame, seen, unseen, edit };
    struct Step {
        Kind         kind;
        int64_t      at_ms;
        LeaveCommand command = LeaveCommand::quit;
        LeaveAnswer  answer  = LeaveAnswer::go;
        const char*  editing = ""; // the edit in progress as the request finds it
    };
    struct Case {
        const char*       what;
        bool              unsaved;
        std::vector<Step> steps; // a request's time is the one the door judges it by (request_time)
    };
    using C = LeaveCommand;
    using A = LeaveAnswer;
    // frames every `every` ms from `from` to `to`, each begun and then finding
    // the warning in sight or out of it, as the frame hook notes them (or
    // only begun, `sight` frame: drawing no warning)
    const auto frames = [](int64_t from, int64_t to, int64_t every = 50, Kind sight = seen) {
        std::vector<Step> steps;
        for (int64_t t = from; t <= to; t += every) {
            steps.push_back({frame, t});
            if (sight != frame) steps.push_back({sight, t});
        }
        return steps;
    };
    const auto join = [](std::vector<std::vector<Step>> parts) {
        std::vector<Step> steps;
        for (auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
        return steps;
    };
    const Step warn{request, 0, C::quit, A::warned};
    const Step shown{seen, 16}; // the frame after the request shows the warning
    const Case cases[] = {
        {"nothing unsaved", false,
         {{request, 0, C::quit, A::go}, {request, 10, C::new_project, A::go}, {request, 20, C::frame_count, A::go}}},
        // the second click of a double click, in the same frame's turn or the next
        {"two requests together", true, {warn, {request, 0, C::quit, A::same_request}}},
        {"two requests 100 ms apart", true, {warn, shown, {request, 100, C::quit, A::same_request}}},
        {"two requests 300 ms apart", true, {warn, shown, {request, 300, C::quit, A::same_request}}},
        {"two requests just under a double click's interval apart", true,
         {warn, shown, {request, double_click_ms - 1, C::quit, A::same_request}}},
        {"two requests a double click's interval apart: the second one too soon", true,
         {warn, shown, {request, double_click_ms, C::quit, A::repeated}}},
        {"a triple click: its third click, 600 ms after the first, too soon", true,
         {warn, shown, {request, 300, C::quit, A::same_request}, {request, 600, C::quit, A::repeated}}},
        {"a repeat before the warning is read, then the confirmation", true,
         join({{warn, shown, {request, double_click_ms, C::quit, A::repeated}}, frames(66, 1016),
               {{request, 16 + warning_read_ms, C::quit, A::go}}})},
        {"a request too soon, then its double click's second click once the warning is read: no confirmation", true,
         join({{warn}, frames(16, 1316),
               {{request, 800, C::quit, A::repeated},
                {request, 1100, C::quit, A::same_request},
                {request, 1300, C::quit, A::go}}})},
        {"a request every 400 ms: every other one is taken, and the first taken after the reading confirms", true,
         join({{warn}, frames(16, 1616),
               {{request, 400, C::quit, A::same_request},
                {request, 800, C::quit, A::repeated},
                {request, 1200, C::quit, A::same_request},
                {request, 1600, C::quit, A::go}}})},
        {"a confirmation just before the warning's time is out", true,
         join({{warn, shown}, frames(66, 16 + leave_confirm_ms), {{request, 16 + leave_confirm_ms, C::quit, A::go}}})},
        {"a request after the warning's time warns anew", true,
         join({{warn, shown}, frames(66, 116 + leave_confirm_ms),
               {{request, 17 + leave_confirm_ms, C::quit, A::warned}}})},
        {"the warning seen late (a slow frame): the wait counts from there", true,
         join({{warn, {seen, 2000}, {request, 2100, C::quit, A::repeated}}, frames(2050, 3000),
               {{request, 2000 + warning_read_ms, C::quit, A::go}}})},
        {"frames longer than the warning's time: the first frame after reading still confirms", true,
         {warn, {frame, 10}, shown, {frame, 20}, {seen, 20}, {request, 20, C::quit, A::same_request}, {frame, 6020},
          {seen, 6020}, {request, 6020, C::quit, A::go}}},
        {"frames longer than the warning's time: a later frame no longer does", true,
         {warn, {frame, 10}, shown, {frame, 6020}, {seen, 6020}, {frame, 12020}, {request, 12020, C::quit, A::warned}}},
        {"a warning no frame drew is never confirmed", true,
         join({{warn}, frames(50, 2 * leave_confirm_ms, 50, frame),
               {{request, 2 * leave_confirm_ms, C::quit, A::repeated}}})},
        {"a warning never in sight is never confirmed", true,
         join({{warn}, frames(50, 2 * leave_confirm_ms, 50, unseen),
               {{request, 2 * leave_confirm_ms, C::quit, A::repeated}}})},
        {"another command warns for itself", true,
         join({{{request, 0, C::new_project, A::warned}}, frames(16, 2000), {{request, 2000, C::quit, A::warned}},
               frames(2016, 2100), {{request, 2100, C::open_project, A::warned}}})},
        {"NEW confirmed", true,
         join({{{request, 0, C::new_project, A::warned}}, frames(16, 1516), {{request, 1500, C::new_project, A::go}}})},
        {"OPEN confirmed", true,
         join({{{request, 0, C::open_project, A::warned}}, frames(16, 1516),
               {{request, 1500, C::open_project, A::go}}})},
        {"the frame count has no one to confirm", true, {{request, 0, C::frame_count, A::go_keeping_work}}},
        {"a frame out of sight before the reading time is over: the time starts again once it shows", true,
         join({{warn}, frames(16, 866), {{frame, 900}, {unseen, 900}}, frames(1200, 1700),
               {{request, 1700, C::quit, A::repeated}}, frames(1750, 2200),
               {{request, 1200 + warning_read_ms, C::quit, A::go}}})},
        // at 3.7 frames a second: seen for 0.81 s, then a slow frame finds it out of sight a second after it showed
        {"seen for 0.81 s, then found out of sight by a slow frame: not read", true,
         join({{warn}, frames(0, 810, 270), {{frame, 1080}, {unseen, 1080}, {request, 1080, C::quit, A::repeated}},
               frames(1350, 2430, 270), {{request, 2430, C::quit, A::go}}})},
        {"seen for 0.88 s, then found out of sight by a slow frame: not read", true,
         join({{warn}, frames(0, 880, 220), {{frame, 1100}, {unseen, 1100}, {request, 1100, C::quit, A::repeated}},
               {{frame, 1700}, {unseen, 1700}, {request, 1700, C::quit, A::repeated}}})},
        {"seen, out of sight, seen: the gap does not count", true,
         join({{warn}, frames(0, 500), {{frame, 600}, {unseen, 600}}, frames(700, 1100),
               {{request, 1100, C::quit, A::repeated}}, frames(1150, 1700), {{request, 1700, C::quit, A::go}}})},
        {"out of sight once it was read: the confirmation stands", true,
         join({{warn}, frames(16, 16 + warning_read_ms), {{frame, 1100}, {unseen, 1100}, {request, 1500, C::quit, A::go}}})},
        {"an edit recorded after the warning: the next request is a first one", true,
         join({{warn}, frames(16, 1466), {{edit, 500}, {request, 1500, C::quit, A::warned}},
               frames(1516, 1516 + warning_read_ms), {{request, 1516 + warning_read_ms, C::quit, A::go}}})},
        {"an edit after NEW's warning", true,
         join({{{request, 0, C::new_project, A::warned}}, frames(16, 1466),
               {{edit, 500}, {request, 1500, C::new_project, A::warned}}})},
        {"an edit after OPEN's warning", true,
         join({{{request, 0, C::open_project, A::warned}}, frames(16, 1466),
               {{edit, 500}, {request, 1500, C::open_project, A::warned}}})},
        {"an edit begun after the warning", true,
         join({{warn}, frames(16, 1466), {{request, 1500, C::quit, A::warned, "comment 'h'"}}})},
        {"the edit in progress changed after the warning", true,
         join({{{request, 0, C::quit, A::warned, "comment 'h'"}}, frames(16, 1466),
               {{request, 1500, C::quit, A::warned, "comment 'hi'"}}, frames(1516, 1516 + warning_read_ms),
               {{request, 1516 + warning_read_ms, C::quit, A::go, "comment 'hi'"}}})},
        {"the edit in progress ended after the warning", true,
         join({{{request, 0, C::quit, A::warned, "comment 'hi'"}}, frames(16, 1466),
               {{edit, 700}, {request, 1500, C::quit, A::warned}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mark_project_saved();
        if (c.unsaved) note_project_change();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            if (step.kind == frame) note_frame_begun(step.at_ms);
            // the frame hook notes a frame's sight only while the warning waits to be read
            if ((step.kind == seen || step.kind == unseen) && leave_warning_unread())
                note_leave_warning_frame(step.at_ms, step.kind == seen);
            if (step.kind == edit) note_project_change();
            if (step.kind != request) continue;
            SCOPED_TRACE("request at " + std::to_string(step.at_ms));
            EXPECT_EQ(ask_to_leave(step.command, step.at_ms, step.editing), step.answer);
        }
        const bool kept = c.steps.back().answer == A::go_keeping_work;
        EXPECT_EQ(work_to_keep_at_end(), kept);
        mark_project_saved();
        EXPECT_FALSE(work_to_keep_at_end());
        EXPECT_FALSE(waiting_leave_warning(0).has_value()) << "a save drops the warning";
    }
}

// A request is judged by the earliest it can have come: the beginning of
// the frame it waited behind. A second click sent just after the warning
// showed and held up by a slow frame does not pass for one made after
// reading it.
TEST(LeaveRule, ARequestHeldUpByASlowFrameIsJudgedByWhenItCouldHaveCome) {
    mark_project_saved();
    note_project_change();
    EXPECT_EQ(request_time(5), 5) << "before any frame, a request's own time";
    EXPECT_EQ(ask_to_leave(LeaveCommand::quit, request_time(5)), LeaveAnswer::warned);
    note_frame_begun(10);
    note_leave_warning_frame(60, true); // the frame that shows the warning
    note_frame_begun(600);              // a frame of two seconds; the second click comes at 650 and waits for it
    note_leave_warning_frame(2590, true);
    EXPECT_EQ(ask_to_leave(LeaveCommand::quit, request_time(2600)), LeaveAnswer::repeated);
    note_frame_begun(2600); // a click handled after this frame came after 2600
    EXPECT_EQ(ask_to_leave(LeaveCommand::quit, request_time(2700)), LeaveAnswer::go);
    mark_project_saved();
    EXPECT_EQ(request_time(7), 7) << "a save forgets the frames";
}

// A request read after a long command (a reload of the library) came while
// it ran: judged by when the frame loop last found no input waiting, not by
// the frame that began once the command was done, it still confirms a
// warning read before it.
TEST(LeaveRule, ARequestReadAfterALongCommandIsJudgedByWhenItCouldHaveCome) {
    mark_project_saved();
    note_project_change();
    EXPECT_EQ(ask_to_leave(LeaveCommand::quit, request_time(5)), LeaveAnswer::warned);
    note_frame_begun(10);
    note_leave_warning_frame(60, true);
    note_frame_begun(1100);
    note_leave_warning_frame(1150, true); // read
    note_frame_begun(1200);
    note_leave_warning_frame(1250, true);
    // a command from 1300 to 8000; the second CTRL+q comes at 2300, and the frame after the command begins
    note_frame_begun(8000);
    note_leave_warning_frame(8050, true);
    EXPECT_EQ(request_time(8100, 1300), 1300);
    EXPECT_EQ(ask_to_leave(LeaveCommand::quit, request_time(8100, 1300)), LeaveAnswer::go);
    mark_project_saved();
}

// Every request to quit passes the framework's one door, and the program
// answers each with the rule: CTRL+q, the window's close button (the close
// request, then the platform's quit for its last window: one click) and the
// platform's quit from any other source. An unsaved edit: the first request
// warns, on one line and on screen; the same request at once changes
// nothing; one made once the warning has been read quits.
TEST(LeaveProject, EveryRoadToQuitAsksOnceThenTakesAConfirmationMadeAfterReading) {
    struct Road {
        const char*           name;
        std::function<void()> request;
    };
    const Road roads[] = {
        {"CTRL+q", [] { press_ctrl('q'); }},
        {"the close button",
         [] {
             dispatch(velumo::EVENT_WINDOW_CLOSE_REQUESTED);
             dispatch(velumo::EVENT_QUIT);
         }},
        {"the platform's quit", [] { dispatch(velumo::EVENT_QUIT); }},
    };
    build_command_table();
    guard_quit_requests(); // as the settings hook does
    velumo_test::LogCapture log;
    for (const Road& road : roads) {
        for (const bool unsaved : {false, true}) {
            SCOPED_TRACE(std::string(road.name) + (unsaved ? ", an unsaved edit" : ", nothing unsaved"));
            mark_project_saved();
            if (unsaved) note_project_change();
            velumo::running = true;
            log.clear();
            road.request();
            if (!unsaved) {
                EXPECT_FALSE(velumo::running) << "nothing unsaved: the first request quits";
                EXPECT_TRUE(log.console().empty() && log.problems().empty());
                continue;
            }
            EXPECT_TRUE(velumo::running) << "an unsaved edit is not dropped on one request";
            EXPECT_EQ(log.console().size() + log.problems().size(), 1u);
            EXPECT_TRUE(tarnwick_test::has_line(log.console(), quit_warning));
            EXPECT_EQ(leave_warning_text(), quit_warning) << "the warning waits on screen";
            EXPECT_EQ(leave_warning_note(), "");
            road.request();
            EXPECT_TRUE(velumo::running) << "the second click of a double click confirmed";
            EXPECT_EQ(leave_warning_note(), "") << "the second click of a double click is taken for a request too soon";
            // the next request waits behind a frame begun a double click's interval on
            note_frame_begun(request_time(velumo::millis()) + double_click_ms);
            road.request();
            EXPECT_TRUE(velumo::running) << "a second request before the warning was read is the first again";
            EXPECT_EQ(log.console().size(), 1u);
            EXPECT_EQ(leave_warning_text(), quit_warning) << "the warning's own text changed";
            EXPECT_EQ(leave_warning_note(), too_soon) << "the request too soon is not said on screen";
            seen_for_a_reading();
            EXPECT_EQ(leave_warning_note(), "") << "read, the warning waits for nothing more";
            road.request();
            EXPECT_FALSE(velumo::running) << "the confirmation quits";
            EXPECT_EQ(leave_warning_text(), "");
        }
    }
    velumo::set_quit_guard(nullptr);
    velumo::event_queue.clear();
    velumo::running = false;
}

// A CTRL+q pressed while a long command (a reload of the library) ran is
// read only by the turn after it, which begins once the warning's time is
// over. The door judges it by the start of the turn before, when the frame
// loop last found no input waiting, within the warning's time, so it
// confirms the warning read before the command and quits.
// A turn of the frame loop leaves that time behind for the whole process,
// where every later request would be judged by it: the case runs in a
// child of its own. Its frame clock counts from its first reading, so the
// frames before the turn lie below 0 on it.
TEST(LeaveProject, ARequestReadAfterALongCommandConfirmsTheWarningItCameInTimeFor) {
    if (!tarnwick_test::in_fresh_process()) {
        EXPECT_TRUE(tarnwick_test::passes_in_fresh_process());
        return;
    }
    build_command_table();
    guard_quit_requests();
    velumo_test::LogCapture log;
    mark_project_saved();
    note_project_change();
    velumo::running = true;
    // the turn that found no input waiting (one in the background, which only
    // sleeps), at a time the clock has read before
    int64_t came_after = 0;
    while (came_after <= 0) {
        velumo::paused = true;
        velumo::AppIterate(nullptr);
        velumo::paused = false;
        came_after     = velumo::input_came_after_ms();
    }
    // the warning, first seen so that its time ends 10 ms after that turn began
    const int64_t first_seen = came_after + 10 - leave_confirm_ms;
    note_frame_begun(first_seen - 50); // the first CTRL+q waited behind this frame
    press_ctrl('q');
    ASSERT_TRUE(velumo::running);
    ASSERT_TRUE(tarnwick_test::has_line(log.console(), quit_warning));
    note_leave_warning_frame(first_seen, true);
    note_frame_begun(first_seen + warning_read_ms);
    note_leave_warning_frame(first_seen + warning_read_ms, true); // read
    // the command runs past the warning's time; the frame after it begins
    while (velumo::millis() <= came_after + 10) std::this_thread::sleep_for(1ms);
    note_frame_begun(velumo::millis());
    press_ctrl('q'); // came while the command ran
    EXPECT_FALSE(velumo::running) << "a request in the warning's time, read after a long command, warned anew";
    EXPECT_EQ(log.console().size(), 1u) << ::testing::PrintToString(log.console());
    velumo::set_quit_guard(nullptr);
    velumo::event_queue.clear();
    velumo::running = false;
}

class OpenThroughTheDoor : public tarnwick_test::EditingFixture {
protected:
    velumo_test::TempDir dir;
    fs::path             other = dir / "other.tarnwick";
    std::string          old_path;

    void SetUp() override {
        EditingFixture::SetUp();
        old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        fs::create_directories(dir / "bin");
        ::setenv("PATH", (dir / "bin").c_str(), 1);
        fs::create_directories(other);
        velumo_test::write_file(other / "project.json",
                                R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                    "manipulators": [], "transporters": [], "generators": [],
                                    "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})");
        resource_folder = (dir / "res").string();
        install_key_commands();
        project_context.osd_message        = [](const std::string& text) { osd_message(text); };
        project_context.reset_editor_state = [] {
            clear_editor_references();
            reset_editor_state();
        };
    }
    void TearDown() override {
        velumo::close_file_dialogs();
        ::setenv("PATH", old_path.c_str(), 1);
        resource_folder.clear();
        project_path.clear();
        EditingFixture::TearDown();
    }

    // the dialog's helper on PATH answers `output` with `status` (1: cancelled)
    void dialog_answers(const std::string& output, int status = 0) {
        const fs::path helper = dir / "bin" / "zenity";
        velumo_test::write_file(helper, "#!/bin/sh\nprintf '%s' '" + output + "'\nexit " + std::to_string(status) + "\n");
        ::chmod(helper.c_str(), 0755);
    }
    // CTRL+o, then the turns of the frame loop that deliver a dialog's answer
    void press_ctrl_o() {
        press_ctrl('o');
        for (int i = 0; i < 2000 && velumo::pending_file_dialog_results() == 0; ++i) std::this_thread::sleep_for(5ms);
        velumo::poll_file_dialogs();
    }
    size_t dialogs_run() const {
        std::error_code ec;
        return fs::exists(dir / "asked", ec) ? velumo_test::read_file(dir / "asked").size() : 0;
    }
};

// OPEN with an unsaved edit asks when the dialog has answered, the folder
// named; CTRL+o once the warning is read opens that folder without a second
// dialog. A cancelled dialog and a folder that is no project replace nothing
// and ask nothing.
TEST_F(OpenThroughTheDoor, AsksAtTheAnswerAndOpensTheFolderThatWaited) {
    const fs::path asked = dir / "asked";
    // the helper counts its runs in `asked`, then answers `other`
    const fs::path helper = dir / "bin" / "zenity";
    velumo_test::write_file(helper, "#!/bin/sh\nprintf x >> '" + asked.string() + "'\nprintf '%s\\n' '" +
                                        other.string() + "'\n");
    ::chmod(helper.c_str(), 0755);
    keys("g1");
    ASSERT_TRUE(has_unsaved_changes());
    log.clear();
    press_ctrl_o();
    EXPECT_EQ(dialogs_run(), 1u);
    const std::string warning = "UNSAVED CHANGES: CTRL+o AGAIN TO OPEN 'other' ( WITHIN 4 SECONDS )";
    EXPECT_TRUE(tarnwick_test::has_line(log.console(), warning)) << ::testing::PrintToString(log.console());
    EXPECT_EQ(root_scene.generators.size(), 1u) << "the project was replaced";
    press_ctrl('o');
    EXPECT_EQ(root_scene.generators.size(), 1u) << "a CTRL+o before the warning was read opened it";
    seen_for_a_reading();
    press_ctrl('o');
    EXPECT_EQ(dialogs_run(), 1u) << "the confirmation asked for the folder again";
    EXPECT_TRUE(tarnwick_test::has_line(log.console(), "OPENED"));
    EXPECT_EQ(project_path, other.string());
    EXPECT_TRUE(root_scene.generators.empty());
}

TEST_F(OpenThroughTheDoor, ACancelledDialogOrAFolderThatIsNoProjectAsksNothing) {
    keys("g1");
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "no project");
        dialog_answers(cancelled ? "" : dir.path().string(), cancelled ? 1 : 0);
        log.clear();
        osd_lines.clear();
        press_ctrl_o();
        const std::string all = ::testing::PrintToString(log.console()) + ::testing::PrintToString(log.problems());
        EXPECT_EQ(all.find("UNSAVED CHANGES"), std::string::npos) << all;
        if (cancelled) {
            EXPECT_TRUE(tarnwick_test::has_line(
                log.console(),
                "opening project cancelled ( if no dialog appeared, start with `--project <folder>` instead )"))
                << all;
        } else {
            EXPECT_NE(all.find("is not a project"), std::string::npos) << all;
            EXPECT_EQ(std::count(osd_lines.begin(), osd_lines.end(), "OPEN REFUSED ( NOT A PROJECT )"), 1)
                << "the refusal is not on screen";
        }
        EXPECT_EQ(root_scene.generators.size(), 1u);
        EXPECT_FALSE(waiting_leave_warning(velumo::millis()).has_value());
    }
}

// A confirmed OPEN of a folder that stopped being a project while its
// warning waited refuses on screen as in the log, and replaces nothing.
TEST_F(OpenThroughTheDoor, AConfirmedOpenOfAFolderThatIsNoProjectSaysSoOnScreen) {
    dialog_answers(other.string());
    keys("g1");
    press_ctrl_o();
    ASSERT_EQ(waiting_leave_warning(velumo::millis()), LeaveCommand::open_project);
    fs::remove(other / "project.json");
    seen_for_a_reading();
    log.clear();
    osd_lines.clear();
    press_ctrl('o');
    const std::string all = ::testing::PrintToString(log.problems());
    EXPECT_NE(all.find("is not a project"), std::string::npos) << all;
    EXPECT_EQ(std::count(osd_lines.begin(), osd_lines.end(), "OPEN REFUSED ( NOT A PROJECT )"), 1)
        << "the refusal is only in the log";
    EXPECT_EQ(root_scene.generators.size(), 1u);
}

// What counts as an edit still being made: what its end would record.
class EditInProgressTest : public tarnwick_test::EditingFixture {};

TEST_F(EditInProgressTest, IsWhatItsEndWouldRecord) {
    struct Case {
        const char*           what;
        std::function<void()> make;
        bool                  in_progress;
    };
    const auto path_points = [](int points) {
        for (int i = 0; i < points; ++i) {
            mouse_scene = mouse_scene_snapped = Vec3{100.0f * static_cast<float>(i), 0.0f, 0.0f};
            mouse_pressed(typed('n'), true);
        }
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a new comment, nothing typed yet", [] { keys("?"); }, true},
        {"a new comment typed into", [] { keys("?ab"); }, true},
        {"an existing comment opened, unchanged",
         [] {
             keys("?ab");
             press(0x0d, scancode_return);
             current_entity = root_scene.comments.front().get();
             press('p');
         },
         false},
        {"an existing comment typed into",
         [] {
             keys("?ab");
             press(0x0d, scancode_return);
             current_entity = root_scene.comments.front().get();
             press('p');
             keys("c");
         },
         true},
        {"a path of one point", [&] { path_points(1); }, false},
        {"a path of two points", [&] { path_points(2); }, true},
        {"a value entry as it opened",
         [] {
             keys("g1");
             current_entity = root_scene.generators.front().get();
             press('p');
             press(0x0d, scancode_return);
         },
         false},
        {"a value typed",
         [] {
             keys("g1");
             current_entity = root_scene.generators.front().get();
             press('p');
             press(0x0d, scancode_return);
             keys("7");
         },
         true},
        {"the project name typed (the next save's name, no part of the project)",
         [] {
             press('G');
             press(0x0d, scancode_return);
             keys("song");
         },
         false},
        {"a create waiting for its number", [] { keys("g"); }, false},
        {"an entity held in DRAG",
         [] {
             keys("g1");
             current_entity  = root_scene.generators.front().get();
             keyboard_select = true; // no hover picks another
             mouse_scene = mouse_scene_snapped = Vec3{64.0f, 64.0f, 0.0f};
             HeldKeys held;
             held.key_down = true;
             held.drag     = true;
             std::vector<TarnwickEntity*> visible;
             update_frame_locked(held, visible);
         },
         true},
    };
    install_key_commands();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        install_key_commands();
        c.make();
        mark_project_saved(); // only what is still being made is left unsaved
        EXPECT_EQ(edit_in_progress(), c.in_progress);
        EXPECT_EQ(has_unsaved_changes(), c.in_progress);
        EXPECT_EQ(window_title_text().ends_with(" *"), c.in_progress) << window_title_text();
    }
    // the typed value is what a recovery copy cannot hold, and is named
    restore();
    keys("g1");
    current_entity = root_scene.generators.front().get();
    press('p');
    press(0x0d, scancode_return);
    keys("7");
    EXPECT_TRUE(edit_left_out_of_a_copy().starts_with("the value typed for FREQUENCY ")) << edit_left_out_of_a_copy();
    EXPECT_TRUE(edit_left_out_of_a_copy().ends_with("7' ) is not in it")) << edit_left_out_of_a_copy();
}

// The mark of an entity held in DRAG, COPY or ATTACH changes when the hold
// has moved something since, or its mouse has moved to where the next
// frame moves it (and not again when that frame moves it), and stays as it
// was while nothing moved: an entity a
// transporter carries is the transport's to move, not the hold's, and a
// move of the mouse within the grid's cell leaves the snapped hold where
// it was. A confirmation covers the work where its warning found it.
TEST_F(EditInProgressTest, TheMarkOfAHeldEditChangesExactlyWhenItMovesSomething) {
    enum class Selected { none, all, rider }; // the generators and the rider, or the rider alone
    struct Case {
        const char* what;
        HeldKeys    held;
        Selected    selected;
        std::string key; // pressed before the hold: COPY's copy is made at its press
    };
    HeldKeys drag, copy, attach;
    drag.key_down = copy.key_down = attach.key_down = true;
    drag.drag                                       = true;
    copy.copy                                       = true;
    attach.attach                                   = true;
    const Case cases[] = {
        {"DRAG", drag, Selected::none, ""},
        {"DRAG of a selection", drag, Selected::all, ""},
        {"DRAG of a selection a transporter carries", drag, Selected::rider, ""},
        {"COPY", copy, Selected::none, "c"},
        {"ATTACH", attach, Selected::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        install_key_commands();
        TarnwickGeneratorOscillator* g     = add_oscillator(root_scene, Vec3{0.0f, 0.0f, 0.0f});
        TarnwickGeneratorOscillator* other = add_oscillator(root_scene, Vec3{300.0f, 0.0f, 0.0f});
        TarnwickGeneratorOscillator* rider = add_oscillator(root_scene, Vec3{-300.0f, 0.0f, 0.0f});
        TarnwickTransporterCircle*   carrier = add_circle(root_scene, Vec3{-300.0f, 0.0f, 0.0f});
        ASSERT_TRUE(carrier->attach(rider, root_scene));
        root_scene.prepare_caches();
        keyboard_select = true; // no hover picks another
        current_entity  = g;
        if (c.selected == Selected::all) selection = {g, other, rider};
        if (c.selected == Selected::rider) selection = {rider};
        keys(c.key);
        std::vector<TarnwickEntity*> visible;
        const auto frame_at = [&](float x, float y) { // the mouse in the window
            velumo::mouseX = x;
            velumo::mouseY = y;
            update_frame_locked(c.held, visible);
        };
        frame_at(64.0f, 64.0f);
        frame_at(64.0f, 64.0f);
        const std::string held = edit_in_progress_mark();
        ASSERT_FALSE(held.empty()) << "no edit in progress";
        frame_at(64.0f, 64.0f);
        rider->set_position(Vec3{-280.0f, 40.0f, 0.0f}); // its transporter carried it on
        EXPECT_EQ(edit_in_progress_mark(), held) << "nothing the hold moves has moved";
        const float cell = snapped_mouse_scene().x;
        velumo::mouseX   = 65.0f; // a pixel on, within the grid's cell
        ASSERT_TRUE(global_settings().snap);
        ASSERT_EQ(snapped_mouse_scene().x, cell) << "the pixel crossed into the next cell";
        EXPECT_EQ(edit_in_progress_mark(), held) << "a pixel within the grid's cell moves nothing";
        velumo::mouseX = 128.0f; // moved on, and no frame has taken the hold there yet
        velumo::mouseY = 96.0f;
        const bool        moves = c.selected != Selected::rider;
        const std::string ahead = edit_in_progress_mark();
        EXPECT_EQ(ahead != held, moves) << "the mouse moved the hold on before a frame carried it";
        frame_at(128.0f, 96.0f);
        EXPECT_EQ(edit_in_progress_mark() != held, moves) << "the hold moved on";
        // a request judged between the move and its frame named this work already
        EXPECT_EQ(edit_in_progress_mark(), ahead) << "the frame that carried the move out made new work";
        update_frame_locked(HeldKeys{}, visible); // the release records it
    }
    velumo::mouseX = velumo::mouseY = 0.0f;
}
