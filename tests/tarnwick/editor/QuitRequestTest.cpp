// Every request to quit passes the framework's one door, and the program
// answers each with the rule of unsaved edits: CTRL+q, the window's close
// button (the close request, then the platform's quit for its last window:
// one click) and the platform's quit from any other source. Nothing unsaved:
// the first request quits. An unsaved edit: the first request only warns,
// on one line, and the program goes on; a second one quits.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/LogCapture.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/editor/QuitRequest.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/support/LogLines.h"
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/FrameworkEvent.h"
#include "velumo/runtime/RunState.h"

using namespace tarnwick;

namespace {

velumo::FrameworkEvent event_of(uint16_t type) {
    velumo::FrameworkEvent event;
    event.type = type;
    return event;
}

void dispatch(uint16_t type) { velumo::dispatch_event(event_of(type)); }

void press_ctrl_q() {
    KeyEventState e;
    e.key           = 'q';
    e.scancode      = 20;
    e.unshifted_key = 'q';
    ctrl_held       = true;
    key_pressed(e);
    ctrl_held = false;
}

} // namespace

TEST(QuitRequest, EveryRoadOutAsksOnceWhileAnEditIsUnsaved) {
    struct Road {
        const char*           name;
        std::function<void()> request;
    };
    const Road roads[] = {
        {"CTRL+q", press_ctrl_q},
        {"the close button",
         [] {
             dispatch(velumo::EVENT_WINDOW_CLOSE_REQUESTED);
             dispatch(velumo::EVENT_QUIT);
         }},
        {"the platform's quit", [] { dispatch(velumo::EVENT_QUIT); }},
    };
    const std::string warning = "UNSAVED CHANGES: CTRL+q AGAIN TO QUIT ( WITHIN 4 SECONDS )";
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
            EXPECT_TRUE(tarnwick_test::has_line(log.console(), warning));
            road.request();
            EXPECT_FALSE(velumo::running) << "the second request quits";
        }
    }
    velumo::set_quit_guard(nullptr);
    velumo::event_queue.clear();
    velumo::running = false;
}
