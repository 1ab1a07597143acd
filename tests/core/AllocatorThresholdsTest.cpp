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
        {"glibc.malloc.mmap_threshold:glibc.malloc.trim_threshold", nullptr, nullptr, true, true}, // no '='
        // numbers as glibc reads them: hex, octal, a sign, leading blanks,
        // past 64 bits (glibc takes the largest value)
        {"glibc.malloc.mmap_threshold=0x20000", nullptr, nullptr, false, true},
        {nullptr, "0400000", "+131072", false, false},
        {nullptr, " \t131072", "-1", false, false},
        {nullptr, "0", "18446744073709551616", false, false},
        // values glibc reads as 0 or as their leading digits, not as written
        {"glibc.malloc.mmap_threshold=", nullptr, nullptr, true, true},
        {nullptr, "", "", true, true},
        {"glibc.malloc.trim_threshold=garbage", nullptr, "garbage", true, true},
        {nullptr, "131072x", "131072 ", true, true},
        {nullptr, "09", "1e6", true, true},
        {nullptr, "0x", "-", true, true},
        {"glibc.malloc.trim_threshold=131072=1", nullptr, "\n131072", true, true},
        // glibc reads the last entry naming a threshold, and that entry
        // before the older variable
        {"glibc.malloc.mmap_threshold=131072:glibc.malloc.mmap_threshold=", nullptr, nullptr, true, true},
        {"glibc.malloc.mmap_threshold=:glibc.malloc.mmap_threshold=131072", nullptr, nullptr, false, true},
        {"glibc.malloc.mmap_threshold=garbage", "131072", nullptr, true, true},
        {"glibc.malloc.trim_threshold=131072", nullptr, "garbage", true, false},
        {"glibc.malloc.trim_threshold=131072:glibc.malloc.trim_threshold", nullptr, nullptr, true, false},
    };
    for (const Case& c : cases) {
        const AllocatorThresholds left = thresholds_left_to_the_framework(c.tunables, c.mmap_variable, c.trim_variable);
        const std::string         what = std::string(c.tunables ? c.tunables : "(no tunables)") + " / " +
                                 (c.mmap_variable ? "MALLOC_MMAP_THRESHOLD_=" + std::string(c.mmap_variable) : "-") +
                                 " / " +
                                 (c.trim_variable ? "MALLOC_TRIM_THRESHOLD_=" + std::string(c.trim_variable) : "-");
        EXPECT_EQ(left.mmap, c.framework_sets_mmap) << what;
        EXPECT_EQ(left.trim, c.framework_sets_trim) << what;
    }
}

#if defined(__GLIBC__)
// What glibc's own allocator does in a fresh process with `env`, after the
// thresholds are fixed: "mapped yes|no" for a 1 MiB block (above the default
// mmap threshold, below the fixed one), "trimmed yes|no" for 4 MiB freed at
// the top of the heap (above the default trim threshold, below the fixed one),
// then "warned" when a setting was logged as no number.
std::string allocator_behaviour(const std::vector<std::string>& env) {
    velumo_test::TempDir    dir;
    velumo_test::ChildSetup setup;
    setup.stdout_file = dir / "out.txt";
    setup.stderr_file = dir / "err.txt";
    const pid_t pid   = velumo_test::spawn_child({VELUMO_ALLOCATOR_PROBE}, env, setup);
    if (pid <= 0) return "did not start";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "failed";
    const bool warned = velumo_test::read_file(dir / "err.txt").find("is not a number") != std::string::npos;
    return velumo_test::read_file(dir / "out.txt") + (warned ? "warned\n" : "");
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
        {{"MALLOC_MMAP_THRESHOLD_=0x20000"}, "mapped yes\ntrimmed no\n"},
        // glibc alone would map every block (a threshold of 0), trim at
        // every free (0), or take the leading digits
        {{"MALLOC_MMAP_THRESHOLD_="}, "mapped no\ntrimmed no\nwarned\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.mmap_threshold=garbage"}, "mapped no\ntrimmed no\nwarned\n"},
        {{"MALLOC_TRIM_THRESHOLD_="}, "mapped no\ntrimmed no\nwarned\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.trim_threshold=garbage"}, "mapped no\ntrimmed no\nwarned\n"},
        {{"MALLOC_MMAP_THRESHOLD_=131072x"}, "mapped no\ntrimmed no\nwarned\n"},
        // the tunable wins over the variable, in either order
        {{"MALLOC_MMAP_THRESHOLD_=131072", "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=garbage"},
         "mapped no\ntrimmed no\nwarned\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.trim_threshold=garbage", "MALLOC_TRIM_THRESHOLD_=131072"},
         "mapped no\ntrimmed no\nwarned\n"},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& setting : c.env) what += setting + " ";
        EXPECT_EQ(allocator_behaviour(c.env), c.behaviour) << (c.env.empty() ? "no setting" : what);
    }
}
#endif

} // namespace
