/*
 * Checks the console report that start-up writes, in two cases: an audio callback that yields no
 * subsystem, and reporting switched off. Each test opens a log capture, sets its configuration
 * through the settings hook, runs AppInit and then reads the captured lines. The capture has to
 * exist before AppInit, since the report is written during that call. The fixture resets the
 * framework before and after each test and quits the run.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SketchProbe.h"
#include "support/LogCapture.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/Shutdown.h"
#include "velumo/runtime/SketchSettings.h"
#include "velumo/runtime/Startup.h"
#include "velumo/runtime/SubsystemRegistry.h"

using namespace velumo;
using platform::AppResult;

namespace {

char  program_name[] = "lifecycle_probe";
// Laid out like the argv of main: the program name, then a null pointer that the count of 1 passed
// to AppInit leaves out.
char* no_arguments[] = {program_name, nullptr};

// The console lines without their header ("... VELUMO.CONSOLE : ").
std::vector<std::string> messages(const velumo_test::LogCapture& log) {
    std::vector<std::string> result;
    for (const std::string& line : log.console()) {
        const size_t tag = line.find("VELUMO.CONSOLE : ");
        // The tag is 17 characters long, so the rest starts right after it. A line without the tag
        // is kept whole.
        result.push_back(tag == std::string::npos ? line : line.substr(tag + 17));
    }
    return result;
}

bool has_line_containing(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class StartupReport : public probe::LifecycleTest {};

} // namespace

TEST_F(StartupReport, AudioCallbackWithoutResultLeavesAudioWithoutNameOrId) {
    velumo_test::LogCapture log;
    probe::hooks.settings = [] {
        audio(0, 2, 48000, 256, DEFAULT, DEFAULT, true);
        create_subsystem_audio_callback = []() -> SubsystemAudio* { return nullptr; };
    };
    // Must be read before AppInit, which registers subsystems and moves the count. The mask keeps
    // the low eight bits, so a count of 258 gives 2.
    const int first_id = subsystem_registration_count() & 0xFF; // ids keep counting across runs
    ASSERT_EQ(AppInit(nullptr, 1, no_arguments), AppResult::Continue);

    const std::vector<std::string> lines = messages(log);
    const auto at = std::find(lines.begin(), lines.end(), "creating audio subsystem via callback.");
    ASSERT_NE(at, lines.end());
    // Both following lines are dereferenced below, so the test stops here if the report ends too
    // early.
    ASSERT_LT(at + 2, lines.end());
    EXPECT_EQ(*(at + 1), "did not create audio subsystem.");
    EXPECT_EQ(*(at + 2), "adding audio subsystem.");
    EXPECT_FALSE(has_line_containing(lines, "created subsystem audio"));
    // The libraries get the first id of this run, which shows that the missing audio subsystem
    // used none up.
    EXPECT_TRUE(has_line_containing(lines, "SUBSYS(" + nf(first_id, 2) + ") Client Libraries"));
}

TEST_F(StartupReport, VerboseOffSilencesTheReportButNotItsWarnings) {
    velumo_test::LogCapture log;
    probe::hooks.settings = [] {
        verbose = false;
        shaped_window = true;
        // Assigning false differs from leaving it unset: an unset value would become borderless
        // for a shaped window, with no conflict to warn about.
        borderless    = false;
    };
    ASSERT_EQ(AppInit(nullptr, 1, no_arguments), AppResult::Continue);
    EXPECT_TRUE(log.console().empty()); // no graphics: not even the video-driver lines
    EXPECT_TRUE(log.contains("shaped_window + explicit borderless(false): titlebar on a shaped window is degenerate"));
    // The two are the built-in libraries and input events, as neither a size nor audio was
    // requested.
    EXPECT_EQ(registered_subsystems().size(), 2u); // registration goes on silently
}
