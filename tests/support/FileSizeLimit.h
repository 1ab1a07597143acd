#pragma once
// Running a piece of a test as if the disk were full: files are limited to a
// number of bytes and SIGXFSZ is ignored, so a write past the limit fails with
// EFBIG instead of ending the test process. Both are put back afterwards.
#include <csignal>
#include <sys/resource.h>

namespace velumo_test {

template <class F>
void under_file_size_limit(rlim_t bytes, F f) {
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small   = saved;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    f();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
}

} // namespace velumo_test
