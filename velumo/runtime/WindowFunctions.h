#pragma once
// The runtime core's window functions, the platform tick count and detached
// threads. Window functions act on the main window and do nothing (getters
// leave their outputs untouched) while there is none.
#include <cstdint>
#include <functional>
#include <string>

namespace velumo {

void        set_window_title(const std::string& title);
std::string get_window_title(); // the project title while the window has none
void        set_window_position(int x, int y);
void        get_window_position(int& x, int& y);
void        set_window_size(int width, int height);
void        get_window_size(int& width, int& height);
uint64_t    get_ticks(); // milliseconds since the platform started

// Runs the function on a thread of its own that nothing waits for.
void start_detached_thread(std::function<void()> function);

} // namespace velumo
