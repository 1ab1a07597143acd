// The door of every command that leaves the project: see LeaveProject.h.
#include "tarnwick/editor/LeaveProject.h"

#include <filesystem>

#include "tarnwick/editor/BenchmarkEnd.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditInProgress.h"
#include "tarnwick/engine/Benchmark.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ResourcePaths.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/runtime/FileDialogs.h"
#include "velumo/runtime/FrameLoop.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/RunState.h"

namespace tarnwick {

namespace {

// the earliest the request being handled can have been made (request_time)
int64_t when_requested() { return request_time(velumo::millis(), velumo::input_came_after_ms()); }

std::string warning;          // the last warning given
bool        too_soon = false; // a request came again before the warning was read
std::string folder_to_open;   // what the OPEN dialog answered, waiting with its warning

std::string binding(unsigned command) {
    return command < command_table.size() ? key_binding_name(command_table[command]) : std::string("?");
}

std::string warning_for(LeaveCommand command) {
    static_assert(leave_confirm_ms % 1000 == 0, "the warning counts whole seconds");
    std::string again;
    switch (command) {
    case LeaveCommand::quit: again = binding(cmd::QUIT) + " OR THE CLOSE BUTTON AGAIN TO QUIT"; break;
    case LeaveCommand::new_project: again = binding(cmd::NEW_PROJECT) + " AGAIN FOR A NEW PROJECT"; break;
    case LeaveCommand::open_project:
        again = binding(cmd::OPEN_PROJECT) + " AGAIN TO OPEN '" +
                velumo::one_line_name(project_name_from_path(resolve_project_folder(folder_to_open))) + "'";
        break;
    case LeaveCommand::frame_count:
    case LeaveCommand::benchmark_end: break; // no one to ask
    }
    return "UNSAVED CHANGES: " + again + " ( WITHIN " + std::to_string(leave_confirm_ms / 1000) + " SECONDS )";
}

// What is said under the warning after a request too soon to confirm it, until it is read.
const char* const too_soon_note = "TOO SOON: PRESS AGAIN IN A MOMENT";

// A benchmark measures the project it names: NEW and OPEN in its window
// end it as a request to quit does, before any dialog opens.
bool ends_the_benchmark(LeaveCommand command) {
    if (!benchmark.enabled || (command != LeaveCommand::new_project && command != LeaveCommand::open_project))
        return false;
    end_benchmark(BenchmarkEnd::replace_request);
    return true;
}

bool answer_quit_request() {
    // a benchmark's window is not there to be asked: its request to quit is
    // one of the benchmark's ends, which keep the work as the frame count's does
    if (benchmark.enabled) {
        end_benchmark(BenchmarkEnd::quit_request);
        return true;
    }
    return may_leave_project(LeaveCommand::quit);
}

} // namespace

bool may_leave_project(LeaveCommand command) {
    if (ends_the_benchmark(command)) return false;
    const LeaveAnswer answer = ask_to_leave(command, when_requested(), edit_in_progress_mark());
    if (answer == LeaveAnswer::go || answer == LeaveAnswer::go_keeping_work) return true;
    if (answer == LeaveAnswer::same_request) return false; // the request before it did all there is to do
    // the warning, or the request again, where the user sees it: a window
    // covered, rolled up, minimized, on another desktop or off the screen
    // comes forward, and the warning's reading time waits for it to show
    velumo::sdl_bring_window_forward();
    if (answer == LeaveAnswer::repeated) {
        too_soon = true; // said on screen, not in the log: a double click is one request
        return false;
    }
    too_soon = false;
    warning  = warning_for(command);
    velumo::console(warning);
    return false;
}

void guard_quit_requests() { velumo::set_quit_guard(&answer_quit_request); }

void open_project_command() {
    if (ends_the_benchmark(LeaveCommand::open_project)) return;
    if (waiting_leave_warning(when_requested()) == LeaveCommand::open_project) {
        if (may_leave_project(LeaveCommand::open_project)) open_project(folder_to_open);
        return;
    }
    std::string location = projects_path();
    if (!project_path.empty()) location = std::filesystem::path(project_path).parent_path().string();
    velumo::selectFolder("Select a tarnwick project", &on_open_dialog_result, location);
}

void on_open_dialog_result(const std::string& path) {
    if (path.empty()) {
        velumo::console(
            "opening project cancelled ( if no dialog appeared, start with `--project <folder>` instead )");
        return;
    }
    // no project: the open refuses it and the running project stays, unasked
    if (resolve_project_folder(path).empty()) {
        open_project(path);
        return;
    }
    folder_to_open = path;
    if (may_leave_project(LeaveCommand::open_project)) open_project(path);
}

std::string leave_warning_text() { return waiting_leave_warning(request_time(velumo::millis())) ? warning : ""; }

std::string leave_warning_note() {
    return too_soon && leave_warning_unread() && !leave_warning_text().empty() ? too_soon_note : "";
}

} // namespace tarnwick
