#pragma once
// File dialogs for sketches: ask the user for a folder, a file, several files
// or a file name to save to.
//
// The asynchronous forms return at once; the chosen path (or "" / an empty
// list when the user cancelled, a dialog was already open, or the dialog
// failed) reaches the callback on the main thread, between frames, at the
// next turn of the frame loop (poll_file_dialogs in FrameLoop.h). Only one
// dialog is open at a time: the guard is released before the callback of
// the dialog that held it runs, so a callback may open the next one. The
// two blocking forms wait for the answer and keep the window responsive.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velumo {

enum FileDialogKind : int32_t { FOLDER = 0, OPEN_FILE = 1, OPEN_FILES = 2, SAVE_FILE = 3 };

struct FileDialogFilter {
    std::string name;    // what the dialog shows for the entry
    std::string pattern; // extensions separated by ';' ("png;jpg"), or "*"
};

using PathCallback     = void (*)(const std::string& path);
using PathListCallback = void (*)(const std::vector<std::string>& paths);

void selectFolder(const std::string& title, PathCallback callback, const std::string& location = "");
void selectFile(const std::string& title, PathCallback callback, const std::vector<FileDialogFilter>& filters = {},
                const std::string& location = "");
void selectFiles(const std::string& title, PathListCallback callback,
                 const std::vector<FileDialogFilter>& filters = {}, const std::string& location = "");
void selectSaveFile(const std::string& title, PathCallback callback,
                    const std::vector<FileDialogFilter>& filters = {}, const std::string& location = "");

std::string selectFolderAndWait(const std::string& title, const std::string& location = "");
std::string selectFileAndWait(const std::string& title, const std::string& location = "");

// The single-dialog guard and the queue of finished dialogs.
bool   try_acquire_file_dialog();
bool   release_file_dialog();
bool   is_file_dialog_open();
size_t pending_file_dialog_results();

// "" -> the base path; an existing folder gains a trailing '/'; else unchanged.
std::string normalize_dialog_location(const std::string& location);

// At quit: stops a dialog still open and drops undelivered outcomes, so no
// dialog completes into memory that is about to go away.
void close_file_dialogs();

} // namespace velumo
