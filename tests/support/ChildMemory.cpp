// Pieces of a test measured in a child process; see ChildMemory.h.
#include "support/ChildMemory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace velumo_test {

namespace {

using Clock = std::chrono::steady_clock;

// A piece that waits rather than works ends by the clock, this many times its limit.
constexpr double wall_limit_factor = 10;

// A "<key>   <n> kB" line of a /proc status file in bytes; -1 when absent.
int64_t status_bytes(const char* path, const char* key) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return -1;
    char         line[256];
    int64_t      value  = -1;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        if (std::strncmp(line, key, length) == 0) {
            value = std::strtoll(line + length, nullptr, 10) * 1024;
            break;
        }
    }
    std::fclose(file);
    return value;
}

// The processor time a process has spent (user and system), in seconds;
// -1 when the kernel does not say.
double processor_seconds(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE*             file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return -1;
    char         text[1024];
    const size_t length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[length]      = '\0';
    const char* after = std::strrchr(text, ')'); // the name may hold spaces
    unsigned long long user = 0, system = 0;
    if (after == nullptr ||
        std::sscanf(after + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return -1;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void drain(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return; // the end, or nothing more for now
    }
}

// Each piece's record: "<growth> <seconds> <report length>\n<report>".
[[noreturn]] void run_child(const std::vector<std::function<std::string()>>& pieces, size_t first, int fd) {
    for (size_t i = first; i < pieces.size(); ++i) {
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs); // the high-water mark drops to the present resident set
            std::fclose(refs);
        }
        const int64_t     start  = status_bytes("/proc/self/status", "VmHWM:");
        const auto        begin  = Clock::now();
        const std::string report = pieces[i]();
        const double      took   = std::chrono::duration<double>(Clock::now() - begin).count();
        const int64_t     peak   = status_bytes("/proc/self/status", "VmHWM:");
        write_all(fd, std::to_string(peak - start) + " " + std::to_string(took) + " " + std::to_string(report.size()) +
                          "\n" + report);
    }
    ::close(fd);
    ::_exit(0); // no exit handlers: the leak check belongs to the parent
}

// Takes the whole records at the front of `received` into `results`.
void take_records(std::string& received, std::vector<PieceMemory>& results) {
    for (;;) {
        const size_t line_end = received.find('\n');
        if (line_end == std::string::npos) return;
        char*         end    = nullptr;
        const int64_t growth = std::strtoll(received.c_str(), &end, 10);
        const double  took   = std::strtod(end, &end);
        const size_t  length = std::strtoull(end, nullptr, 10);
        if (received.size() < line_end + 1 + length) return;
        PieceMemory piece;
        piece.completed   = true;
        piece.peak_growth = growth;
        piece.seconds     = took;
        piece.report      = received.substr(line_end + 1, length);
        results.push_back(piece);
        received.erase(0, line_end + 1 + length);
    }
}

// Runs pieces[first...] in one child and appends what each gave to
// `results`, until the child ends; false when it ended in a piece.
bool run_some(const std::vector<std::function<std::string()>>& pieces, size_t first, int64_t cap_bytes,
              double time_limit_seconds, std::vector<PieceMemory>& results) {
    const auto fail = [&](const std::string& ending) {
        PieceMemory piece;
        piece.ending = ending;
        results.push_back(piece);
        return false;
    };
    int fds[2];
    if (::pipe(fds) != 0) return fail("no pipe");
    std::fflush(nullptr);
    // The child starts with the parent's resident set, shared until written.
    int64_t     base  = status_bytes("/proc/self/status", "VmRSS:");
    auto        begin = Clock::now();
    double      spent_before = 0; // the child's processor time when the piece began
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return fail("no fork");
    }
    if (child == 0) {
        ::close(fds[0]);
        run_child(pieces, first, fds[1]);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const std::string status_path = "/proc/" + std::to_string(child) + "/status";
    std::string       received;
    int               status = 0;
    for (;;) {
        drain(fds[0], received);
        const size_t done_before = results.size();
        take_records(received, results);
        const int64_t resident = status_bytes(status_path.c_str(), "VmRSS:");
        const double  spent    = processor_seconds(child);
        if (results.size() != done_before) { // the next piece starts about here
            if (resident >= 0) base = resident;
            begin        = Clock::now();
            spent_before = spent;
        }
        if (::waitpid(child, &status, WNOHANG) == child) break;
        std::string limit;
        if (resident >= 0 && base >= 0 && resident - base > cap_bytes) {
            limit = "grew past the cap: " + std::to_string((resident - base) >> 20) + " MiB";
        } else if (spent >= 0 && spent - spent_before > time_limit_seconds) {
            limit = "ran past the time limit";
        } else if (std::chrono::duration<double>(Clock::now() - begin).count() > wall_limit_factor * time_limit_seconds) {
            limit = "ran past the time limit by the clock";
        }
        if (!limit.empty()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(fds[0]);
            return fail(limit);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::fcntl(fds[0], F_SETFL, 0);
    drain(fds[0], received);
    ::close(fds[0]);
    take_records(received, results);
    if (results.size() == pieces.size()) return true;
    if (WIFSIGNALED(status)) return fail("ended by signal " + std::to_string(WTERMSIG(status)));
    return fail("exited with " + std::to_string(WEXITSTATUS(status)) + " before the piece's report");
}

} // namespace

std::vector<PieceMemory> measure_in_child(const std::vector<std::function<std::string()>>& pieces, int64_t cap_bytes,
                                          double time_limit_seconds) {
    std::vector<PieceMemory> results;
    while (results.size() < pieces.size()) {
        run_some(pieces, results.size(), cap_bytes, time_limit_seconds, results);
    }
    return results;
}

} // namespace velumo_test
