// What a test reads of a child program from outside, through /proc: the
// bytes it read or wrote, the pages it touched, the files it holds open,
// the call it waits in, and whether it ended or is held; and holding it. The
// counts stay readable once it has ended, until it is reaped.
#pragma once

#include <sys/types.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "support/StateWait.h"
#include "support/TestPaths.h"


namespace {

using velumo_test::wait_for_end;
using velumo_test::wait_for_state;

// What the child `pid` has read or written so far (its /proc/<pid>/io
// `field`, "rchar: " or "wchar: ").
inline std::uintmax_t io_bytes(pid_t pid, const std::string& field) {
    const std::string io = velumo_test::read_file("/proc/" + std::to_string(pid) + "/io");
    const size_t      at = io.find(field);
    return at == std::string::npos ? 0 : std::strtoull(io.c_str() + at + field.size(), nullptr, 10);
}

// What the child `pid` has written so far: a render's file has no name to
// look at until it is whole.
inline std::uintmax_t bytes_written_by(pid_t pid) { return io_bytes(pid, "wchar: "); }

// The pages of memory the child `pid` has touched for the first time so far
// (its minor faults, the tenth field of /proc/<pid>/stat): work done in
// memory, such as a decoding, leaves no other trace.
inline std::uintmax_t pages_touched_by(pid_t pid) {
    const std::string stat  = velumo_test::read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t      after = stat.rfind(')'); // the name before it may hold spaces
    if (after == std::string::npos) return 0;
    std::istringstream fields(stat.substr(after + 1));
    std::string        field;
    for (int i = 0; i < 8 && fields >> field; ++i) {
    }
    return std::strtoull(field.c_str(), nullptr, 10);
}

// Whether the child `pid` has the file `path` open.
inline bool holds_open(pid_t pid, const std::filesystem::path& path) {
    std::error_code                       error;
    const std::filesystem::path           wanted = std::filesystem::canonical(path, error);
    const std::filesystem::directory_iterator end;
    for (std::filesystem::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", error); !error && fd != end;
         fd.increment(error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(fd->path(), unreadable) == wanted) return true;
    }
    return false;
}

// The first field of /proc/<pid>/syscall: the call the process waits in, or -1.
inline long waiting_in_call(pid_t pid) {
    const std::string text = velumo_test::read_file(std::string("/proc/") + std::to_string(pid) + "/syscall");
    return text.empty() || text[0] < '0' || text[0] > '9' ? -1 : std::atol(text.c_str());
}

// Whether the process waits for a stream to take its bytes: in write(2), or
// in poll(2), where a log line waits for its reader and a stop together.
inline bool waiting_to_write(pid_t pid) {
    const long call = waiting_in_call(pid);
    return call == SYS_write || call == SYS_poll;
}

// Whether the child `pid` has ended, leaving it to be waited for.
inline bool has_ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// True once a SIGSTOP holds the child `pid`.
inline bool is_held(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// Holds the child `pid` with SIGSTOP and returns once it is held (or has
// ended): what it has written by then is all it writes before the hold.
inline testing::AssertionResult hold(pid_t pid) {
    ::kill(pid, SIGSTOP);
    return wait_for_state(pid, "the program held by SIGSTOP", [pid] { return is_held(pid) || has_ended(pid); });
}

} // namespace
