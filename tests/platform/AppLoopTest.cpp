/*
 * Drives run_app with callbacks that log their calls, then checks the order of the log, the exit
 * code and the result given to the quit callback. Callbacks and tests meet only in the file-level
 * variables: a test sets the answers beforehand and reads the record afterwards, so it must clear
 * what an earlier test left.
 */
#include "velumo/platform/AppLoop.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "velumo/platform/PlatformInit.h"

using namespace velumo::platform;

namespace {

std::vector<std::string> calls;
int                      turns_until_done = 3;
AppResult                init_answer      = AppResult::Continue;
AppResult                quit_result      = AppResult::Continue;

AppResult test_init(void** state, int argc, char**) {
    // Static because the loop hands this address back on later turns, after test_init has
    // returned; the 42 reappears in the log as proof.
    static int app_state = 42;
    *state               = &app_state;
    calls.push_back("init " + std::to_string(argc));
    platform_init(INIT_EVENTS);
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    return init_answer;
}

AppResult test_iterate(void* state) {
    calls.push_back("iterate " + std::to_string(*static_cast<int*>(state)));
    // Counts down before comparing: from 3 the turns see 2, 1 and 0, so the third returns Success
    // and ends the loop.
    return --turns_until_done > 0 ? AppResult::Continue : AppResult::Success;
}

AppResult test_event(void*, const PlatformEvent& event) {
    if (event.type == PLATFORM_EVENT_USER) calls.push_back("event user");
    return AppResult::Continue;
}

void test_quit(void*, AppResult result) {
    calls.push_back("quit");
    quit_result = result;
}

} // namespace

TEST(AppLoop, EventsComeBeforeEachTurnAndQuitSeesTheResult) {
    calls.clear();
    turns_until_done = 3;
    init_answer      = AppResult::Continue;
    char  name[]     = "sketch";
    char* argv[]     = {name, nullptr};
    const int code   = run_app(1, argv, AppCallbacks{test_init, test_iterate, test_event, test_quit});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"init 1", "event user", "iterate 42", "iterate 42", "iterate 42", "quit"}));
    EXPECT_EQ(quit_result, AppResult::Success);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u); // the platform is shut down
}

TEST(AppLoop, AFailedInitSkipsTheLoopButStillQuits) {
    calls.clear();
    init_answer = AppResult::Failure;
    const int code = run_app(0, nullptr, AppCallbacks{test_init, test_iterate, test_event, test_quit});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"init 0", "quit"}));
    EXPECT_EQ(quit_result, AppResult::Failure);
}
