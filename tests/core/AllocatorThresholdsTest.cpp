// The allocator's thresholds fixed at start-up, and the user's own left alone.
#include "velumo/core/AllocatorThresholds.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/ChildSpawn.h"
#include "support/TestPaths.h"

namespace {

using velumo::AllocatorThresholds;
using velumo::thresholds_left_to_the_framework;

TEST(AllocatorThresholds, EachThresholdTheUserSetIsLeftToTheUser) {
    struct Case {
        const char* tunables;
        const char* mmap_variable;
        const char* trim_variable;
        bool        framework_sets_mmap;
        bool        framework_sets_trim;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true, true},
        {"", nullptr, nullptr, true, true},
        {"glibc.malloc.tcache_count=0", nullptr, nullptr, true, true},
        {"glibc.malloc.mmap_threshold=131072", nullptr, nullptr, false, true},
        {"glibc.malloc.trim_threshold=131072", nullptr, nullptr, true, false},
        {"glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=0", nullptr, nullptr, true, false},
        {"glibc.malloc.mmap_threshold=1:glibc.malloc.trim_threshold=1", nullptr, nullptr, false, false},
        {nullptr, "131072", nullptr, false, true},
        {nullptr, nullptr, "131072", true, false},
        {"glibc.malloc.trim_threshold=1", "131072", nullptr, false, false},
        // names that only resemble a threshold's
        {"glibc.malloc.mmap_threshold_x=1:xglibc.malloc.trim_threshold=1", nullptr, nullptr, true, true},
        {"glibc.malloc.mmap_max=0", nullptr, nullptr, true, true},
    };
    for (const Case& c : cases) {
        const AllocatorThresholds left = thresholds_left_to_the_framework(c.tunables, c.mmap_variable, c.trim_variable);
        const std::string         what = std::string(c.tunables ? c.tunables : "(no tunables)") + " / " +
                                 (c.mmap_variable ? "MALLOC_MMAP_THRESHOLD_" : "-") + " / " +
                                 (c.trim_variable ? "MALLOC_TRIM_THRESHOLD_" : "-");
        EXPECT_EQ(left.mmap, c.framework_sets_mmap) << what;
        EXPECT_EQ(left.trim, c.framework_sets_trim) << what;
    }
}

#if defined(__GLIBC__)
// What glibc's own allocator does in a fresh process with `env`, after the
// thresholds are fixed: "mapped yes|no" for a 1 MiB block (above the default
// mmap threshold, below the fixed one), "trimmed yes|no" for 4 MiB freed at
// the top of the heap (above the default trim threshold, below the fixed one).
std::string allocator_behaviour(const std::vector<std::string>& env) {
    velumo_test::TempDir    dir;
    velumo_test::ChildSetup setup;
    setup.stdout_file = dir / "out.txt";
    const pid_t pid   = velumo_test::spawn_child({VELUMO_ALLOCATOR_PROBE}, env, setup);
    if (pid <= 0) return "did not start";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "failed";
    return velumo_test::read_file(dir / "out.txt");
}

TEST(AllocatorThresholds, FixedThresholdsKeepFreedMemoryInTheHeapUnlessTheUserSetTheirOwn) {
    struct Case {
        std::vector<std::string> env;
        const char*              behaviour;
    };
    const Case cases[] = {
        {{}, "mapped no\ntrimmed no\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.tcache_count=7"}, "mapped no\ntrimmed no\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072"}, "mapped yes\ntrimmed no\n"},
        {{"MALLOC_MMAP_THRESHOLD_=131072"}, "mapped yes\ntrimmed no\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.trim_threshold=131072"}, "mapped no\ntrimmed yes\n"},
        {{"MALLOC_TRIM_THRESHOLD_=131072"}, "mapped no\ntrimmed yes\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072"},
         "mapped yes\ntrimmed yes\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(allocator_behaviour(c.env), c.behaviour) << (c.env.empty() ? "no setting" : c.env[0]);
    }
}
#endif

} // namespace
