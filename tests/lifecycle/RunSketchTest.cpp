#include <gtest/gtest.h>

#include <stdexcept>

#include "SketchProbe.h"
#include "support/LogCapture.h"
#include "velumo/runtime/Lifecycle.h"
#include "velumo/runtime/RunState.h"

namespace {

char  program_name[] = "lifecycle_probe";
char* no_arguments[] = {program_name, nullptr};

} // namespace

TEST(RunSketch, ExitCodeTellsANormalEndFromAFailure) {
    struct Case {
        const char*           what;
        std::function<void()> draw;
        int                   exit_code;
    };
    const Case cases[] = {
        {"exit()", [] { velumo::exit(); }, 0},
        {"exception", [] { throw std::runtime_error("sketch broke"); }, 1},
    };
    for (const Case& c : cases) {
        probe::reset();
        velumo_test::LogCapture log;
        probe::hooks.draw = c.draw;
        EXPECT_EQ(velumo::run_sketch(1, no_arguments), c.exit_code) << c.what;
        EXPECT_TRUE(probe::journal_has("shutdown")) << c.what; // quit runs in both cases
        EXPECT_EQ(log.contains("'AppIterate' :: uncaught exception: sketch broke"), c.exit_code == 1) << c.what;
    }
    probe::reset();
}
