// Caps Lock left on, as a user leaves it by accident, under a window manager
// (openbox), driven with xdotool: every key still runs the command the OPS
// overlay shows for it. `g 1` creates a generator, `x` over one of two
// deletes that one, CTRL+z brings it back, CTRL+s saves the project in its
// own folder, and CTRL+q, asked again once its warning could be read,
// quits with status 0. A comment typed last comes out in capitals: the
// program itself saw Caps Lock on, so the commands above were pressed under
// it (and typed text keeps it).
//
// Each step waits for the program's answer in its log, bounded, before the
// next key: a loaded machine draws a frame in seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AnsweredKeys.h"
#include "ConfirmLeaving.h"
#include "ManagedDesktop.h"
#include "OneEditProject.h"
#include "support/StateWait.h"
#include "support/TestPaths.h"
#include "support/WindowedSession.h"

using Clock = std::chrono::steady_clock;

namespace {

const std::string created = "VELUMO.CONSOLE : CREATE Generator Oscillator[";

class CapsLockDesktop : public ManagedDesktop {
public:
    // Waits until the log holds one of `answers` once more than `before`
    // says; the one that came, or "" when none did (a test failure).
    std::string wait_answer(const std::vector<std::string>& answers, const std::vector<size_t>& before) {
        std::string                    came;
        const testing::AssertionResult answered = wait("one of the answers '" + answers.front() + "' ...", [&] {
            const std::string log = session.log();
            for (size_t i = 0; i < answers.size(); ++i) {
                if (times_in(log, answers[i]) > before[i]) came = answers[i];
            }
            return !came.empty();
        });
        if (!answered) ADD_FAILURE() << answered.message() << "\n" << session.log();
        return came;
    }

    // `keys` pressed, then the answer among `answers` that came.
    std::string press_for(const std::string& keys, const std::vector<std::string>& answers) {
        std::vector<size_t> before;
        for (const std::string& a : answers) before.push_back(times_in(session.log(), a));
        if (!session.press(keys)) {
            ADD_FAILURE() << "xdotool could not press " << keys;
            return "";
        }
        return wait_answer(answers, before);
    }

    // The pointer to (x, y) in the window, and a frame that has worked out
    // the scene point under it: CTRL+i twice, the second sent after the
    // first was answered (support/WindowedSession.h, take_window).
    testing::AssertionResult pointer_to(int x, int y) {
        if (!session.xdotool({"mousemove", "--window", session.window(), std::to_string(x), std::to_string(y)}))
            return testing::AssertionFailure() << "xdotool could not move the pointer";
        const std::string answer = "VELUMO.CONSOLE : INFO o";
        const size_t      before = times_in(session.log(), answer);
        for (size_t n = 1; n <= 2; ++n) {
            if (!session.press("ctrl+i")) return testing::AssertionFailure() << "xdotool could not press CTRL+i";
            if (testing::AssertionResult answered = wait_log(answer, before + n); !answered) return answered;
        }
        return testing::AssertionSuccess();
    }
};

} // namespace

TEST(CapsLockProgram, KeysRunTheirOwnCommandsWithCapsLockOn) {
    if (const std::string missing = velumo_test::WindowedSession::missing_tool(); !missing.empty())
        GTEST_SKIP() << missing;
    if (!velumo_test::on_path("openbox")) GTEST_SKIP() << "openbox is not installed";
    const Clock::time_point began = Clock::now();
    CapsLockDesktop         d;
    ASSERT_TRUE(d.start_manager({"openbox"}));
    ASSERT_TRUE(d.session.launch({TARNWICK_PROGRAM, "--resource-path", d.files.resources.string(),
                                  "--window-size=640x360", "--fps", "20", "--project", d.files.project.string()},
                                 {"SDL_AUDIODRIVER=dummy"}));
    ASSERT_TRUE(d.wait_log("VELUMO.CONSOLE : scene canvas: ", 1, ManagedDesktop::start_bound)) << d.session.log();
    ASSERT_TRUE(d.session.take_window("640x360", 240, 180, "^tarnwick - song")) << d.session.log();

    ASSERT_TRUE(d.session.xdotool({"key", "Caps_Lock"}).has_value());
    // `g` under Caps Lock ran PARAM_GLOBAL, whose `1` creates nothing
    ASSERT_TRUE(d.session.press("g"));
    ASSERT_EQ(d.press_for("1", {created}), created) << "g 1 created nothing";
    ASSERT_TRUE(d.pointer_to(420, 180)) << d.session.log();
    ASSERT_TRUE(d.session.press("g"));
    ASSERT_EQ(d.press_for("1", {created}), created);
    ASSERT_EQ(times_in(d.session.log(), created), 2u) << d.session.log();

    const std::string deleted_one = "VELUMO.CONSOLE : DELETE Generator Oscillator[";
    const std::string deleted_all = "VELUMO.CONSOLE : deleted all entities of the current room";
    ASSERT_EQ(d.press_for("x", {deleted_one, deleted_all}), deleted_one) << d.session.log();
    ASSERT_EQ(d.press_for("ctrl+z", {"VELUMO.CONSOLE : UNDO DELETE Generator Oscillator["}),
              "VELUMO.CONSOLE : UNDO DELETE Generator Oscillator[")
        << d.session.log();

    const std::string saved  = "VELUMO.CONSOLE : saved project '";
    const std::string copied = "VELUMO.CONSOLE : copied project '";
    ASSERT_EQ(d.press_for("ctrl+s", {saved, copied}), saved) << d.session.log();
    EXPECT_EQ(OneEditProject::generators_in(d.files.project), 2) << "the project's own folder holds the two\n"
                                                                  << d.session.log();

    // unsaved work for CTRL+q to ask about, and the proof that Caps Lock was on
    ASSERT_EQ(d.press_for("question", {"VELUMO.CONSOLE : EDIT COMMENT started"}), "VELUMO.CONSOLE : EDIT COMMENT started");
    ASSERT_TRUE(d.session.press("h") && d.session.press("shift+h"));
    const std::string finished = "VELUMO.CONSOLE : EDIT finished: '";
    ASSERT_EQ(d.press_for("Return", {finished}), finished) << d.session.log();
    ASSERT_NE(d.session.log().find(finished + "Hh'"), std::string::npos)
        << "the program did not see Caps Lock on: the keys above proved nothing\n" << d.session.log();

    const std::string warning = "UNSAVED CHANGES: CTRL+q OR THE CLOSE BUTTON AGAIN TO QUIT";
    ASSERT_EQ(d.press_for("ctrl+q", {warning}), warning) << d.session.log();
    const std::optional<velumo_test::Ending> ending =
        confirm_until_it_ends(d.session, [&] { d.session.press("ctrl+q"); }, ManagedDesktop::answer_bound);
    ASSERT_TRUE(ending.has_value()) << "a second CTRL+q did not quit\n" << d.session.log();
    const std::string all = d.session.log();
    EXPECT_TRUE(ending->exited && ending->status == 0) << ending->status << "\n" << all;
    for (const char* crash : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "XIO:", "X Error"})
        EXPECT_EQ(all.find(crash), std::string::npos) << crash << "\n" << all;
    std::printf("Caps Lock row: %.1f s\n", std::chrono::duration<double>(Clock::now() - began).count());
}
