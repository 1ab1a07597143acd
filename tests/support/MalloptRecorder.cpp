// The recording mallopt (see MalloptRecorder.h).
#include "support/MalloptRecorder.h"

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>

namespace {

constexpr int NOT_ASKED = -1; // mallopt takes no negative threshold
// Constant-initialised, so a mallopt call made from another file's static constructor is recorded
// too and not wiped later.
std::atomic<int> asked_mmap{NOT_ASKED};
std::atomic<int> asked_trim{NOT_ASKED};

std::optional<int> asked(const std::atomic<int>& value) {
    const int v = value.load();
    return v == NOT_ASKED ? std::nullopt : std::optional<int>(v);
}

} // namespace

extern "C" int mallopt(int parameter, int value) noexcept {
    // Recorded before the call is handed on, so the value asked for is kept even when the
    // allocator refuses or ignores it.
    if (parameter == M_MMAP_THRESHOLD) asked_mmap.store(value);
    if (parameter == M_TRIM_THRESHOLD) asked_trim.store(value);
    using Mallopt              = int (*)(int, int);
    // RTLD_NEXT finds the definition after this one in the search order; calling mallopt by name
    // here would recurse. 0 is mallopt's own answer for failure.
    static const Mallopt next = reinterpret_cast<Mallopt>(dlsym(RTLD_NEXT, "mallopt"));
    return next != nullptr ? next(parameter, value) : 0;
}

namespace velumo_test {

RequestedThresholds requested_allocator_thresholds() { return {asked(asked_mmap), asked(asked_trim)}; }

void clear_requested_allocator_thresholds() {
    asked_mmap.store(NOT_ASKED);
    asked_trim.store(NOT_ASKED);
}

} // namespace velumo_test
