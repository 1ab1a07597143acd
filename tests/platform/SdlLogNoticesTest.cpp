// SDL's log reaches its output but for the disk audio driver's two notices
// (that driver, that file), which SDL gives at the priority of a critical
// error: every other line passes, real errors of the audio category and the
// disk driver's own failures among them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/SdlLogNotices.h"

using velumo::platform::sdl_log_line_passes;

TEST(SdlLogNotices, OnlyTheDiskDriversNoticesAreLeftOut) {
    struct Case {
        int         category;
        int         priority;
        const char* message;
        bool        passes;
    };
    constexpr int audio = SDL_LOG_CATEGORY_AUDIO, critical = SDL_LOG_PRIORITY_CRITICAL;
    const Case    cases[] = {
        {audio, critical, "You are using the SDL disk i/o audio driver!", false},
        {audio, critical, "You are using the SDL disk i/o audio driver!\n", false},
        {audio, critical, " Writing to file [/home/u/build/.tarnwick-demo-audio-4242.raw].", false},
        {audio, critical, " Reading from file [sdlaudio-in.raw].", false},
        // the same words anywhere else, or anything more, pass
        {audio, critical, " Writing to file [x.raw]. (disk full)", true},
        {audio, critical, "Couldn't open audio file", true},
        {audio, SDL_LOG_PRIORITY_ERROR, "You are using the SDL disk i/o audio driver!", true},
        {SDL_LOG_CATEGORY_APPLICATION, critical, "You are using the SDL disk i/o audio driver!", true},
        {SDL_LOG_CATEGORY_VIDEO, critical, "X11 error", true},
        {audio, critical, "", true},
        {audio, critical, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message != nullptr ? c.message : "(null)");
        EXPECT_EQ(sdl_log_line_passes(c.category, c.priority, c.message), c.passes);
    }
}

namespace {
std::vector<std::string> seen;
void remember(void*, int, SDL_LogPriority, const char* message) { seen.emplace_back(message); }
} // namespace

// Once the platform has started, a line SDL logs goes to the output that was
// set before, unless it is one of the notices.
TEST(SdlLogNotices, ThePlatformStartPutsTheFilterBeforeTheOutputThatWasSet) {
    SDL_LogSetOutputFunction(remember, nullptr);
    ASSERT_TRUE(velumo::platform::platform_init(velumo::platform::INIT_EVENTS)) << SDL_GetError();
    SDL_LogCritical(SDL_LOG_CATEGORY_AUDIO, "You are using the SDL disk i/o audio driver!");
    SDL_LogCritical(SDL_LOG_CATEGORY_AUDIO, " Writing to file [%s].", "/tmp/.hidden-4242.raw");
    SDL_LogCritical(SDL_LOG_CATEGORY_AUDIO, "a real failure");
    velumo::platform::platform_quit();
    EXPECT_EQ(seen, std::vector<std::string>{"a real failure"});
}
