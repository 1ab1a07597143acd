// The link interposer behind LinkRefusal (see LinkRefusal.h).
#include "support/LinkRefusal.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace velumo_test {

namespace {

std::atomic<int> refusal{0}; // the errno while a LinkRefusal lives, else 0
std::atomic<int> refusals{0};

} // namespace

LinkRefusal::LinkRefusal(int reason) {
    refusals.store(0);
    refusal.store(reason);
}

LinkRefusal::~LinkRefusal() { refusal.store(0); }

int LinkRefusal::refused() const { return refusals.load(); }

} // namespace velumo_test

extern "C" int link(const char* from, const char* to) {
    using namespace velumo_test;
    if (const int reason = refusal.load(); reason != 0) {
        refusals.fetch_add(1);
        errno = reason;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}
