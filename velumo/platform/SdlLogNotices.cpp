// SDL's log with the disk audio driver's notices left out: see SdlLogNotices.h.
#include "velumo/platform/SdlLogNotices.h"

#include <SDL2/SDL.h>

#include <mutex>
#include <string_view>

namespace velumo::platform {

namespace {

// The output and userdata found at installation; filtered_output forwards with these, since its
// own userdata is null.
SDL_LogOutputFunction passed_to = nullptr;
void*                 passed_data = nullptr;

void filtered_output(void* /*userdata*/, int category, SDL_LogPriority priority, const char* message) {
    if (passed_to != nullptr && sdl_log_line_passes(category, priority, message))
        passed_to(passed_data, category, priority, message);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
// The size test comes first because size() is unsigned: a text shorter than the suffix would wrap
// the subtraction.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

bool sdl_log_line_passes(int category, int priority, const char* message) {
    // A null message passes here, before a string_view is built from it, which would be undefined.
    if (category != SDL_LOG_CATEGORY_AUDIO || priority != SDL_LOG_PRIORITY_CRITICAL || message == nullptr) return true;
    std::string_view text(message);
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    // the two lines SDL's disk driver prints as it opens: which driver, and which file
    if (text == "You are using the SDL disk i/o audio driver!") return false;
    // " Writing to file [a.raw].\n" loses its newline, matches prefix and "]." and is dropped;
    // without the closing "]." it passes.
    const bool names_its_file = starts_with(text, " Writing to file [") || starts_with(text, " Reading from file [");
    return !(names_its_file && ends_with(text, "]."));
}

void filter_sdl_log_notices() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The previous output is read before being replaced; in the other order passed_to would be
        // filtered_output itself, recursing without end.
        SDL_LogGetOutputFunction(&passed_to, &passed_data);
        SDL_LogSetOutputFunction(filtered_output, nullptr);
    });
}

} // namespace velumo::platform
