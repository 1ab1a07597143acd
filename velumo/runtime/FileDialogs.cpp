// The file-dialog queue, guard, front ends and delivery.
//
// A request belongs to one thread at a time: the main thread until it is
// shown, the dialog's worker thread until its outcome is stored and queued
// (or, for a blocking request, `done` is set), the main thread afterwards.
// `file_dialog_mutex` guards the queue only and is never held while a
// callback, a log call or the helper runs.
#include "velumo/runtime/FileDialogs.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/platform/NativeDialogs.h"
#include "velumo/runtime/FrameLoop.h"

namespace velumo {

namespace {

// Runs file dialogs one at a time behind the guard `file_dialog_open` and brings their outcome
// back to the sketch. An asynchronous request is shown, completed into the queue and then
// delivered by poll_file_dialogs, which must keep being called for callbacks to run and the guard
// to come free. A blocking request skips the queue: its caller pumps events until `done` is set
// and frees the guard itself. A request made while the guard is taken is refused, through the
// queue for an asynchronous one and at once for a blocking one.
struct FileDialogRequest {
    FileDialogKind                kind = FOLDER;
    std::string                   title;
    std::string                   location;
    PathCallback                  on_path  = nullptr;
    PathListCallback              on_paths = nullptr;
    std::vector<FileDialogFilter> filters;
    // Set only when this request took the guard, so delivering a refused one does not free the
    // guard under the dialog still open.
    bool                          holds_guard = false;
    bool                          blocking    = false;
    std::atomic<bool>             done{false};
    std::vector<std::string>      results;
    std::string                   error;
};

std::mutex                      file_dialog_mutex;
std::vector<FileDialogRequest*> file_dialog_queue; // owns what it holds; guarded by file_dialog_mutex
std::atomic<bool>               file_dialog_open{false};

// A program that ends without quitting through the runtime still stops its
// helper before the queue above goes away (statics die in reverse order).
struct CloseDialogsAtExit {
    ~CloseDialogsAtExit() { close_file_dialogs(); }
} close_dialogs_at_exit;

const char* const kInstallHint = " ( install zenity or xdg-desktop-portal )";

// Only platform failures pass through here; the "dialog already open" refusal carries no install
// hint.
std::string file_dialog_error_text(const std::string& platform_error) {
    return (platform_error.empty() ? std::string("unknown error") : platform_error) + kInstallHint;
}

void complete_file_dialog(FileDialogRequest* request, std::vector<std::string> results, std::string error) {
    request->results = std::move(results);
    request->error   = std::move(error);
    if (request->blocking) {
        // This release store pairs with the acquire load in run_file_dialog_and_wait, making
        // `results` and `error` visible there. The request must not be touched after it, since the
        // waiting caller may destroy it at once.
        request->done.store(true, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(file_dialog_mutex);
    file_dialog_queue.push_back(request);
}

platform::NativeDialogKind native_kind(FileDialogKind kind) {
    switch (kind) {
        case FOLDER: return platform::NativeDialogKind::FOLDER;
        case OPEN_FILES: return platform::NativeDialogKind::OPEN_FILES;
        case SAVE_FILE: return platform::NativeDialogKind::SAVE_FILE;
        case OPEN_FILE: break;
    }
    // OPEN_FILE shares this return with any value outside the enumerators, so the function always
    // gives a kind.
    return platform::NativeDialogKind::OPEN_FILE;
}

void show_file_dialog(FileDialogRequest* request) {
    platform::NativeDialogSpec spec;
    spec.kind     = native_kind(request->kind);
    spec.title    = request->title;
    spec.location = request->location;
    for (const FileDialogFilter& filter : request->filters) spec.filters.push_back({filter.name, filter.pattern});
    // The callback carries the raw pointer, so the request has to stay alive until
    // complete_file_dialog has stored the outcome.
    platform::show_native_dialog(spec, [request](platform::NativeDialogOutcome outcome) {
        if (outcome.failed) {
            complete_file_dialog(request, {}, file_dialog_error_text(outcome.error));
        } else {
            complete_file_dialog(request, std::move(outcome.paths), "");
        }
    });
}

std::unique_ptr<FileDialogRequest> make_file_dialog_request(FileDialogKind kind, const std::string& title,
                                                            const std::vector<FileDialogFilter>& filters,
                                                            const std::string& location) {
    auto request      = std::make_unique<FileDialogRequest>();
    request->kind     = kind;
    request->title    = title;
    request->location = location;
    request->filters  = filters;
    return request;
}

void open_asynchronous(std::unique_ptr<FileDialogRequest> request) {
    bool expected = false;
    // Testing and taking the guard is one atomic step, so of two callers arriving together only
    // one gets it.
    if (!file_dialog_open.compare_exchange_strong(expected, true)) {
        // the open dialog keeps the guard; this answer arrives at the next poll
        complete_file_dialog(request.release(), {}, "dialog already open");
        return;
    }
    // Set before the request is shown, because from then on it belongs to the dialog's side and
    // may be completed at any moment.
    request->holds_guard = true;
    show_file_dialog(request.release());
}

std::string run_file_dialog_and_wait(FileDialogKind kind, const std::string& title, const std::string& location) {
    bool expected = false;
    if (!file_dialog_open.compare_exchange_strong(expected, true)) {
        warning("file dialog :: dialog already open");
        return {};
    }
    auto request      = make_file_dialog_request(kind, title, {}, normalize_dialog_location(location));
    request->blocking = true;
    // Ownership stays here: the request lives on until this function returns, which is why the
    // loop below has no way out but `done`.
    show_file_dialog(request.get());
    while (!request->done.load(std::memory_order_acquire)) {
        platform::pump_events_while_waiting();
        // Bounds the polling rate; an answer is noticed about 10 ms late at worst, plus the time
        // the event pump takes.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A blocking request never reaches poll_file_dialogs, so its guard has to be freed here.
    file_dialog_open.store(false);
    if (!request->error.empty()) warning("file dialog :: ", request->error);
    // A cancelled and a failed dialog both give an empty string; only the failure is logged.
    return request->results.empty() ? std::string() : request->results.front();
}

} // namespace

std::string normalize_dialog_location(const std::string& location) {
    if (location.empty()) return get_base_path();
    const char last = location.back();
    if (last == '/' || last == '\\') return location;
    // An existing folder "art" becomes "art/", while a path that is no folder, such as a new
    // file's name, stays as given.
    if (directory_exists(location)) return location + "/";
    return location;
}

void selectFolder(const std::string& title, PathCallback callback, const std::string& location) {
    auto request     = make_file_dialog_request(FOLDER, title, {}, normalize_dialog_location(location));
    request->on_path = callback;
    open_asynchronous(std::move(request));
}

void selectFile(const std::string& title, PathCallback callback, const std::vector<FileDialogFilter>& filters,
                const std::string& location) {
    auto request     = make_file_dialog_request(OPEN_FILE, title, filters, normalize_dialog_location(location));
    request->on_path = callback;
    open_asynchronous(std::move(request));
}

void selectFiles(const std::string& title, PathListCallback callback, const std::vector<FileDialogFilter>& filters,
                 const std::string& location) {
    auto request      = make_file_dialog_request(OPEN_FILES, title, filters, normalize_dialog_location(location));
    request->on_paths = callback;
    open_asynchronous(std::move(request));
}

void selectSaveFile(const std::string& title, PathCallback callback, const std::vector<FileDialogFilter>& filters,
                    const std::string& location) {
    auto request     = make_file_dialog_request(SAVE_FILE, title, filters, normalize_dialog_location(location));
    request->on_path = callback;
    open_asynchronous(std::move(request));
}

std::string selectFolderAndWait(const std::string& title, const std::string& location) {
    return run_file_dialog_and_wait(FOLDER, title, location);
}

std::string selectFileAndWait(const std::string& title, const std::string& location) {
    return run_file_dialog_and_wait(OPEN_FILE, title, location);
}

// Takes the same guard as the select functions, which are refused until it is released; a caller
// that gets true has to call release_file_dialog.
bool try_acquire_file_dialog() {
    bool expected = false;
    return file_dialog_open.compare_exchange_strong(expected, true);
}

// Gives whether the guard was taken before the call; releasing a free guard changes nothing and
// gives false.
bool release_file_dialog() { return file_dialog_open.exchange(false); }

bool is_file_dialog_open() { return file_dialog_open.load(); }

// Counts finished requests awaiting delivery, refusals included, but neither a dialog still on
// screen nor a blocking one.
size_t pending_file_dialog_results() {
    std::lock_guard<std::mutex> lock(file_dialog_mutex);
    return file_dialog_queue.size();
}

void poll_file_dialogs() {
    std::vector<FileDialogRequest*> taken;
    {
        std::lock_guard<std::mutex> lock(file_dialog_mutex);
        // Taking the whole queue at once lets callbacks run without the lock; a request completed
        // meanwhile lands in the emptied queue and waits for the next poll.
        taken.swap(file_dialog_queue);
    }
    for (FileDialogRequest* raw : taken) {
        std::unique_ptr<FileDialogRequest> request(raw);
        // Freed before the callback runs, so a callback can open the next dialog itself.
        if (request->holds_guard) file_dialog_open.store(false);
        if (!request->error.empty()) warning("file dialog :: ", request->error);
        // Callbacks run after a failure or refusal too, with an empty list or an empty string, so
        // the sketch always hears that its request is over.
        if (request->on_paths) {
            request->on_paths(request->results);
        } else if (request->on_path) {
            request->on_path(request->results.empty() ? std::string() : request->results.front());
        }
    }
}

void close_file_dialogs() {
    // the helper's completion still queues its request; it is dropped below
    platform::close_native_dialogs();
    std::vector<FileDialogRequest*> left;
    {
        std::lock_guard<std::mutex> lock(file_dialog_mutex);
        left.swap(file_dialog_queue);
    }
    // Deleted without calling their callbacks: a request still queued at closing gets no answer.
    for (FileDialogRequest* request : left) delete request;
    // Dropped requests no longer pass through the poll that would have freed the guard, so it is
    // cleared here.
    file_dialog_open.store(false);
}

} // namespace velumo
