/*
 * Runs a test body directly when the process is not root, and otherwise in a forked child that
 * drops root and hands its verdict back as an exit status.
 */
#include "WithoutRoot.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velumo_test {

namespace {
constexpr uid_t kNobody = 65534;
constexpr int   kTrue = 10, kFalse = 11, kNoDrop = 12;
} // namespace

std::optional<bool> run_without_root(const std::function<bool()>& body) {
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        // The group goes first: once setuid has given up root, setgid would be refused.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kNoDrop);
        ::_exit(body() ? kTrue : kFalse);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
    switch (WEXITSTATUS(status)) {
        case kTrue: return true;
        case kFalse: return false;
        default: return std::nullopt;
    }
}

void open_folder_to_everyone(const char* path) { ::chmod(path, 0755); }

} // namespace velumo_test
