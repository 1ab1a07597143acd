#pragma once
// The program's answer to every request to quit (the framework's one door,
// velumo::request_quit: CTRL+q, the window's close button, the platform's
// quit event from any source). Unsaved edits are never dropped on one
// request: the first only warns, on screen and in one log line, and says how
// long the second may wait (UnsavedChanges.h). Main thread.
namespace tarnwick {

// True: quit now. False: the warning is shown and the program goes on.
bool answer_quit_request();

// Makes every request to quit pass answer_quit_request (the settings hook).
void guard_quit_requests();

} // namespace tarnwick
