// Thin platform functions: see PlatformWrappers.h.
#include "velumo/runtime/PlatformWrappers.h"


#include "velumo/core/Logging.h"
#include "velumo/platform/AppMetadata.h"
#include "velumo/platform/PlatformClock.h"
#include "velumo/platform/PlatformCursor.h"
#include "velumo/platform/PlatformDisplays.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/platform/PlatformPaths.h"
#include "velumo/platform/PlatformWindow.h"
#include "velumo/platform/WindowSight.h"

namespace velumo {

namespace {
// Holds the one registered window pointer and forwards each call here to the platform layer. The
// window functions take no handle: they pass on whatever pointer set_sdl_window stored last, null
// included, so start-up must register the window before they have something to act on. The pointer
// is only borrowed: replacing or clearing it destroys nothing, and whoever destroys the window
// must also clear it here, as AppQuit does.
platform::Window* registered_window = nullptr;
}

// Translates each true field into its platform bit and ORs the bits together, so video and audio
// alone give INIT_VIDEO | INIT_AUDIO, and no true field gives 0. A new field in SubsystemFlags
// needs its own line here, or asking for it has no effect.
uint32_t map_subsystem_flags(const SubsystemFlags& flags) {
    uint32_t mapped = 0;
    if (flags.video) mapped |= platform::INIT_VIDEO;
    if (flags.audio) mapped |= platform::INIT_AUDIO;
    if (flags.events) mapped |= platform::INIT_EVENTS;
    if (flags.gamepad) mapped |= platform::INIT_GAMEPAD;
    if (flags.camera) mapped |= platform::INIT_CAMERA;
    return mapped;
}

platform::Window* get_sdl_window() {
    return registered_window;
}

void set_sdl_window(platform::Window* window) {
    registered_window = window;
}

bool sdl_init(SubsystemFlags flags) {
    return platform::platform_init(map_subsystem_flags(flags));
}

bool sdl_init_subsystems(SubsystemFlags flags) {
    const uint32_t mapped = map_subsystem_flags(flags);
    // An empty request counts as success, so callers can pass flags with nothing left to start
    // without a platform call.
    if (mapped == 0) return true;
    return platform::platform_init_subsystem(mapped);
}

void sdl_quit() {
    platform::platform_quit();
}

bool sdl_set_app_metadata(const char* name, const char* version, const char* identifier) {
    return platform::set_app_metadata(name, version, identifier);
}

std::string sdl_get_base_path() {
    return platform::get_base_path();
}

uint64_t sdl_get_ticks() {
    return platform::get_ticks_ms();
}

bool sdl_show_cursor(bool show) {
    return platform::show_cursor(show);
}

void sdl_get_display_count(int& count) {
    count = static_cast<int>(platform::get_displays().size());
}

void sdl_set_window_title(const std::string& title) {
    platform::set_window_title(registered_window, title.c_str());
}

std::string sdl_get_window_title() {
    return platform::get_window_title(registered_window);
}

void sdl_set_window_position(int x, int y) {
    platform::set_window_position(registered_window, x, y);
}

void sdl_get_window_position(int& x, int& y) {
    platform::get_window_position(registered_window, x, y);
}

void sdl_set_window_size(int width, int height) {
    platform::set_window_size(registered_window, width, height);
}

void sdl_get_window_size(int& width, int& height) {
    platform::get_window_size(registered_window, width, height);
}

uint32_t sdl_get_window_id() {
    return platform::get_window_id(registered_window);
}

bool sdl_window_in_sight(const std::vector<platform::DisplayRect>& parts) {
    return platform::window_in_sight(registered_window, parts);
}

void sdl_bring_window_forward() {
    // The null check is made here, so a request without a registered window ends before the
    // platform call.
    if (registered_window != nullptr) platform::bring_window_forward(registered_window);
}

void get_display_size(int& width, int& height) {
    const platform::DisplayID display = platform::get_primary_display();
    // Display id 0 means that no primary display was found. Both failure paths write 0 to both
    // outputs, so the caller never keeps stale sizes.
    if (display == 0) {
        warning("get_display_size: failed to get primary display: ", platform::platform_error());
        width = height = 0;
        return;
    }
    platform::DisplayMode mode;
    if (!platform::get_current_display_mode(display, mode)) {
        warning("get_display_size: failed to get display mode: ", platform::platform_error());
        width = height = 0;
        return;
    }
    width  = mode.w;
    height = mode.h;
}

} // namespace velumo
