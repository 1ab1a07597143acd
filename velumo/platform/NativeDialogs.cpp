// The dialog helper processes: argument vectors, spawning, reading, reaping.
//
// Invariant: a pid stays in `running` from spawn until it has exited and
// before it is reaped (the worker waits with WNOWAIT, removes it under the
// lock, then reaps), so `close_native_dialogs` never signals a pid that the
// system may already have handed to another process.
#include "velumo/platform/NativeDialogs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <memory>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <SDL2/SDL.h>

#include "velumo/core/FileSearch.h"
#include "velumo/core/TextUtils.h"

// Handed to posix_spawn so that the helper inherits this process's environment, display settings
// included.
extern char** environ;

namespace velumo::platform {

namespace {

struct DialogWorker {
    std::thread       thread;
    // Set as the worker's last act, after its completion has returned, so joining a finished
    // worker hardly waits.
    bool              finished = false; // guarded by the state's mutex
};

// Never destroyed: a worker still running at exit must find its list, and a
// destroyed list holding a joinable thread would end the process.
struct DialogState {
    std::mutex              mutex;
    // A list because each thread holds a pointer to its own entry: adding, removing or splicing
    // other entries leaves that address valid, which a vector would not promise.
    std::list<DialogWorker> workers; // guarded by mutex
    std::vector<pid_t>      running; // guarded by mutex
};

DialogState& state() {
    static DialogState* const instance = new DialogState;
    return *instance;
}

// "png;jpg" -> "*.png *.jpg"; "*" stays "*"
std::vector<std::string> glob_patterns(const std::string& pattern) {
    // "png;jpg" gives "png" from 0 to 3, then "jpg" from 4 to 7, and start = 8 ends the loop.
    // Clamping `end` to the size handles the last part, which has no ';' after it. Empty parts, as
    // in "png;;jpg", are dropped, and an empty pattern yields no globs.
    std::vector<std::string> globs;
    size_t                   start = 0;
    while (start <= pattern.size()) {
        const size_t      end       = std::min(pattern.find(';', start), pattern.size());
        const std::string extension = pattern.substr(start, end - start);
        if (!extension.empty()) globs.push_back(extension == "*" ? "*" : "*." + extension);
        start = end + 1;
    }
    return globs;
}

std::vector<std::string> zenity_arguments(const NativeDialogSpec& spec) {
    std::vector<std::string> args{"zenity", "--file-selection", "--title=" + spec.title};
    if (!spec.location.empty()) args.push_back("--filename=" + spec.location);
    switch (spec.kind) {
        case NativeDialogKind::FOLDER: args.push_back("--directory"); break;
        case NativeDialogKind::OPEN_FILES:
            args.push_back("--multiple");
            // One path a line is what output_lines splits on; zenity's default separator, '|', may
            // itself occur in a file name.
            args.push_back("--separator=\n");
            break;
        case NativeDialogKind::SAVE_FILE: args.push_back("--save"); break;
        case NativeDialogKind::OPEN_FILE: break;
    }
    if (spec.kind != NativeDialogKind::FOLDER) {
        for (const NativeDialogFilter& filter : spec.filters) {
            // A filter named Images with "png;jpg" becomes "--file-filter=Images | *.png *.jpg".
            args.push_back("--file-filter=" + filter.name + " | " + join(glob_patterns(filter.pattern), " "));
        }
    }
    return args;
}

std::vector<std::string> kdialog_arguments(const NativeDialogSpec& spec) {
    std::vector<std::string> args{"kdialog", "--title", spec.title};
    // kdialog takes the location as a plain argument: one starting with '-'
    // would be read as an option
    std::string location = spec.location.empty() ? "." : spec.location;
    // front() is valid here because an empty location has already become ".". A location of "-old"
    // turns into "./-old", which names the same place.
    if (location.front() == '-') location = "./" + location;
    std::vector<std::string> filter_lines;
    for (const NativeDialogFilter& filter : spec.filters) {
        // The patterns come first and the name last, the reverse of zenity's order: "*.png
        // *.jpg|Images".
        filter_lines.push_back(join(glob_patterns(filter.pattern), " ") + "|" + filter.name);
    }
    switch (spec.kind) {
        case NativeDialogKind::FOLDER:
            args.insert(args.end(), {"--getexistingdirectory", location});
            return args;
        case NativeDialogKind::OPEN_FILE:
        case NativeDialogKind::OPEN_FILES: args.insert(args.end(), {"--getopenfilename", location}); break;
        case NativeDialogKind::SAVE_FILE: args.insert(args.end(), {"--getsavefilename", location}); break;
    }
    // The filter is positional too, so it must directly follow the location; several filters share
    // this one argument, a line each.
    if (!filter_lines.empty()) args.push_back(join(filter_lines, "\n"));
    if (spec.kind == NativeDialogKind::OPEN_FILES) args.insert(args.end(), {"--multiple", "--separate-output"});
    return args;
}

std::vector<std::string> output_lines(const std::string& output) {
    std::vector<std::string> lines;
    size_t                   start = 0;
    // Blank lines are skipped and a final newline adds no entry: "/a\n/b\n" gives "/a" and "/b".
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        if (end > start) lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Reads both pipes to their end; a helper that fills one never blocks on it.
void read_until_closed(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int    open   = 2;
    char   block[4096];
    while (open > 0) {
        // Waits without a timeout, since the dialog stays open for as long as the user likes; the
        // loop ends once both pipes have closed.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, block, sizeof(block));
            if (n > 0) {
                (i == 0 ? out : err).append(block, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors. Left in the set, a closed pipe would be
                // reported ready on every round and the loop would spin. Only this copy is
                // cleared; run_helper still closes the real descriptor.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

std::string last_line(const std::string& text) {
    const std::vector<std::string> lines = output_lines(text);
    return lines.empty() ? std::string() : trim(lines.back());
}

NativeDialogOutcome outcome_of(const std::string& program, int status, const std::string& out, const std::string& err) {
    NativeDialogOutcome outcome;
    // Success without output leaves `paths` empty, which the receiver reads as a cancel.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.paths = output_lines(out);
        return outcome;
    }
    // zenity also answers 1 when it has no display: that is no cancel
    const bool no_display = err.find("cannot open display") != std::string::npos;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && !no_display) return outcome; // cancelled
    outcome.failed = true;
    outcome.error  = WIFSIGNALED(status)
                         ? program + " was stopped by signal " + std::to_string(WTERMSIG(status))
                         : program + " exited with status " + std::to_string(WEXITSTATUS(status));
    const std::string reason = last_line(err);
    if (!reason.empty()) outcome.error += ": " + reason;
    return outcome;
}

// Body of a worker thread. It drains the pipes, waits for the exit, unregisters the pid, reaps the
// helper and only then reports. The completion runs without the lock, so it may open another
// dialog, but it must not call close_native_dialogs, which would join the very thread it runs on.
// An exception leaving it would end the process.
void run_helper(pid_t pid, int out_fd, int err_fd, std::string program, NativeDialogCompletion completion,
                DialogWorker* self) {
    std::string out;
    std::string err;
    read_until_closed(out_fd, err_fd, out, err);
    ::close(out_fd);
    ::close(err_fd);
    siginfo_t info{};
    // WNOWAIT leaves the exited helper unreaped, which keeps its pid reserved until waitpid below;
    // a signal that interrupts the wait just restarts it.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        std::vector<pid_t>& running = state().running;
        running.erase(std::remove(running.begin(), running.end(), pid), running.end());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    completion(outcome_of(program, status, out, err));
    std::lock_guard<std::mutex> lock(state().mutex);
    self->finished = true;
}

void join_finished_workers() {
    std::list<DialogWorker> done;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        for (auto it = state().workers.begin(); it != state().workers.end();) {
            // Taken before the splice, because afterwards `it` belongs to `done` and stepping on
            // from it would walk that list instead.
            auto next = std::next(it);
            if (it->finished) done.splice(done.end(), state().workers, it);
            it = next;
        }
    }
    // Joined outside the lock so that other workers are not held up, and before `done` is
    // destroyed, as destroying a joinable thread ends the process.
    for (DialogWorker& worker : done) worker.thread.join();
}

bool spawn_helper(const std::string& path, const std::vector<std::string>& args, pid_t& pid, int& out_fd, int& err_fd,
                  std::string& error) {
    // -1 marks an end not opened yet, so if the second pipe fails, only the first one's
    // descriptors are closed.
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of other programs started meanwhile; a stray copy
    // of a write end would delay the end of file that the reader waits for.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            if (fd >= 0) ::close(fd);
        }
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates at 1 and 2 do not carry the close-on-exec flag, so they survive into the
    // helper while the original pipe ends do not.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    std::vector<char*> argv;
    // These pointers borrow from `args`, which must stay unchanged until the spawn returns.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // posix_spawn returns the error number itself, hence strerror(result) below rather than errno.
    const int result = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write ends are closed next, whether or not the spawn worked: while one stays
    // open here, the read ends never report end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (result != 0) {
        error = "cannot start " + path + ": " + std::strerror(result);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        return false;
    }
    // From here the caller owns both read ends and must close them.
    out_fd = out_pipe[0];
    err_fd = err_pipe[0];
    return true;
}

} // namespace

std::vector<std::string> dialog_helper_arguments(DialogHelperKind helper, const NativeDialogSpec& spec) {
    return helper == DialogHelperKind::ZENITY ? zenity_arguments(spec) : kdialog_arguments(spec);
}

void show_native_dialog(const NativeDialogSpec& spec, NativeDialogCompletion completion) {
    // Clears away the workers of earlier dialogs, so the list does not grow with each one shown.
    join_finished_workers();
    DialogHelperKind helper = DialogHelperKind::ZENITY;
    std::string      path   = find_program_in_path("zenity");
    if (path.empty()) {
        helper = DialogHelperKind::KDIALOG;
        path   = find_program_in_path("kdialog");
    }
    if (path.empty()) {
        completion({true, {}, "no file dialog helper (zenity or kdialog) found on PATH"});
        return;
    }
    const std::vector<std::string> args = dialog_helper_arguments(helper, spec);
    pid_t                          pid  = 0;
    int                            out_fd = -1;
    int                            err_fd = -1;
    std::string                    error;
    // the lock spans spawn and registration so a concurrent close sees the pid
    std::unique_lock<std::mutex> lock(state().mutex);
    if (!spawn_helper(path, args, pid, out_fd, err_fd, error)) {
        // Unlocked first, since the mutex is not recursive and the completion may call back into
        // these functions.
        lock.unlock();
        completion({true, {}, error});
        return;
    }
    state().running.push_back(pid);
    DialogWorker& worker = state().workers.emplace_back();
    try {
        // The thread is assigned while the lock is held. The worker needs that lock to set
        // `finished`, so nobody can find a finished entry whose thread is not stored yet.
        worker.thread = std::thread(run_helper, pid, out_fd, err_fd, args.front(), std::move(completion), &worker);
    } catch (const std::system_error& e) {
        // no thread to read and reap it: stop the helper here
        std::vector<pid_t>& running = state().running;
        running.erase(std::remove(running.begin(), running.end(), pid), running.end());
        // The lock has been held since emplace_back, so the last entry is the one added above, and
        // it holds no started thread.
        state().workers.pop_back();
        lock.unlock();
        ::kill(pid, SIGKILL);
        ::close(out_fd);
        ::close(err_fd);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        completion({true, {}, std::string("cannot start the dialog thread: ") + e.what()});
    }
}

void close_native_dialogs() {
    std::vector<pid_t> to_stop;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        to_stop = state().running;
    }
    for (pid_t pid : to_stop) ::kill(pid, SIGTERM);
    // a helper that ignores the polite request is killed after a short grace
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // Looks every 10 ms, for up to 500 ms, whether the workers have emptied `running`. The lock is
    // released during each sleep because they need it to remove their pids.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            if (state().running.empty()) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                // Sent under the lock: a pid still listed has not been reaped, so it still belongs
                // to its helper.
                for (pid_t pid : state().running) ::kill(pid, SIGKILL);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::list<DialogWorker> all;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        all.splice(all.end(), state().workers);
    }
    // Joined without the lock, as each worker takes it to unregister its pid and to set
    // `finished`; holding it here would deadlock. Joining also waits for the completions to
    // return.
    for (DialogWorker& worker : all) worker.thread.join();
}

void pump_events_while_waiting() {
    // Pumping gathers input into SDL's queue without removing events, so they remain for the
    // normal event loop. SDL expects this on the thread that initialised video.
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) SDL_PumpEvents();
}

} // namespace velumo::platform
