// The runtime core's window functions: see WindowFunctions.h.
#include "velumo/runtime/WindowFunctions.h"

#include <exception>
#include <system_error>
#include <thread>

#include "velumo/core/Logging.h"
#include "velumo/runtime/ApplicationName.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace velumo {

// The window functions hand their arguments straight to the platform wrappers and keep no state
// here; only the title getter adds a fallback, and only the thread starter has error handling of
// its own.
void set_window_title(const std::string& title) {
    sdl_set_window_title(title);
}

std::string get_window_title() {
    std::string title = sdl_get_window_title();
    // An empty title counts as none, so a window whose title was set to "" also reports the
    // project title.
    return title.empty() ? std::string(project_title) : title;
}

void set_window_position(int x, int y) {
    sdl_set_window_position(x, y);
}

void get_window_position(int& x, int& y) {
    sdl_get_window_position(x, y);
}

void set_window_size(int width, int height) {
    sdl_set_window_size(width, height);
}

void get_window_size(int& width, int& height) {
    sdl_get_window_size(width, height);
}

uint64_t get_ticks() {
    return sdl_get_ticks();
}

void start_detached_thread(std::function<void()> function) {
    if (!function) return;
    try {
        // The closure owns the function, since the thread may outlive this call; whatever the
        // function refers to must live as long.
        std::thread([function = std::move(function)] {
            // An exception that left the thread's function would end the whole process through
            // std::terminate, so it is logged here.
            try {
                function();
            } catch (const std::exception& failure) {
                error("'", "start_detached_thread", "' :: ", "uncaught exception: ", failure.what());
            } catch (...) {
                error("'", "start_detached_thread", "' :: ", "uncaught exception");
            }
        }).detach();
    } catch (const std::system_error& failure) {
        // The function has not run in this case, and the caller learns of it only through the log.
        error("'", "start_detached_thread", "' :: ", "could not start thread: ", failure.what());
    }
}

} // namespace velumo
