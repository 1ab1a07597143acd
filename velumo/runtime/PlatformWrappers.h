#pragma once
// The thin platform functions the runtime's core calls: the registration of
// the main window, platform start and stop by subsystem flags, application
// metadata, base path, clock, cursor visibility, displays, and the main
// window's title, position, size and id.
//
// Every window function acts on the registered window and does nothing
// (getters: leave their outputs untouched, answer "" or 0) while none is
// registered. Main thread only. The wrappers log nothing except
// get_display_size, which reports why it answers 0 by 0.
#include <cstdint>
#include <string>
#include <vector>

#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformHandles.h"
#include "velumo/runtime/SubsystemFlags.h"

namespace velumo {

platform::Window* get_sdl_window();
void              set_sdl_window(platform::Window* window); // null clears the registration

bool sdl_init(SubsystemFlags flags);
bool sdl_init_subsystems(SubsystemFlags flags); // true at once when no field is 1
void sdl_quit();

bool        sdl_set_app_metadata(const char* name, const char* version, const char* identifier);
std::string sdl_get_base_path(); // "" when the platform has none
uint64_t    sdl_get_ticks();     // milliseconds since the platform started
bool        sdl_show_cursor(bool show);
void        sdl_get_display_count(int& count);

void        sdl_set_window_title(const std::string& title);
std::string sdl_get_window_title();
void        sdl_set_window_position(int x, int y);
void        sdl_get_window_position(int& x, int& y);
void        sdl_set_window_size(int width, int height);
void        sdl_get_window_size(int& width, int& height);
uint32_t    sdl_get_window_id();

// Whether the user can see the part made of `parts` (in the window's
// coordinates: where a message's lines are drawn, not overlapping) of the
// main window now, and the request to bring the window where the user sees
// it (velumo/platform/WindowSight.h). True, and nothing, while none is
// registered.
bool sdl_window_in_sight(const std::vector<platform::DisplayRect>& parts);
void sdl_bring_window_forward();

// The primary display's current mode in pixels; 0 by 0 with a warning when
// it cannot be measured.
void get_display_size(int& width, int& height);

} // namespace velumo
