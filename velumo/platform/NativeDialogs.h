#pragma once
// Native file dialogs on a desktop without a dialog API in SDL2: the
// desktop's helper program (zenity, else kdialog, found on PATH) runs as a
// child process on a worker thread, and its outcome is handed to a
// completion function on that thread.
//
// The helper is started with an argument vector, never through a shell: a
// title, location or filter is one argument whatever characters it holds.
// Exit status 0 with output is a choice, status 1 (or 0 without output) a
// cancel, anything else a failure; so is status 1 from a helper that says
// it cannot open the display, which zenity reports like a cancel. `close_native_dialogs` kills and reaps a
// helper still open and joins its thread, so no completion runs after it.
#include <functional>
#include <string>
#include <vector>

namespace velumo::platform {

enum class NativeDialogKind { FOLDER, OPEN_FILE, OPEN_FILES, SAVE_FILE };

struct NativeDialogFilter {
    std::string name;
    std::string pattern; // extensions separated by ';' ("png;jpg"), or "*"
};

struct NativeDialogSpec {
    NativeDialogKind                kind = NativeDialogKind::OPEN_FILE;
    std::string                     title;
    std::string                     location;
    std::vector<NativeDialogFilter> filters;
};

struct NativeDialogOutcome {
    bool                     failed = false;
    std::vector<std::string> paths; // empty when cancelled or failed
    std::string              error; // why it failed
};

enum class DialogHelperKind { ZENITY, KDIALOG };

// The helper's argument vector, program name first.
std::vector<std::string> dialog_helper_arguments(DialogHelperKind helper, const NativeDialogSpec& spec);

using NativeDialogCompletion = std::function<void(NativeDialogOutcome outcome)>;

// Starts the dialog; the completion runs once, on the dialog's worker thread
// (at once on the calling thread when no helper is found or it cannot be
// started, with `failed` set).
void show_native_dialog(const NativeDialogSpec& spec, NativeDialogCompletion completion);

// Kills the helpers still open, waits for them and their threads; their
// completions run (as failures) before this returns.
void close_native_dialogs();

// Lets the platform handle its events while the caller waits for a dialog.
void pump_events_while_waiting();

} // namespace velumo::platform
