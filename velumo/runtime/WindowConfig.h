#pragma once
// The window options from the settings as one record of twelve flags, read
// by the graphics subsystems when they create the main window. The record
// says nothing about the platform's numbering: window_flags_of turns it into
// platform window flags.
#include <cstdint>

namespace velumo {

struct WindowConfig {
    bool hidden             = true; // the graphics subsystem shows the window once ready
    bool fullscreen         = false;
    bool borderless         = false;
    bool resizable          = false;
    bool high_pixel_density = true;
    bool always_on_top      = false;
    bool input_focus        = true;
    bool mouse_focus        = true;
    bool reserved           = false;
    bool metal              = false;
    bool vulkan             = false;
    bool transparent        = false;
};

WindowConfig get_window_config();

// The platform window flags of a record (newer SDL numbering, see
// velumo/platform/WindowFlags.h); `with_gpu_api_flags` false leaves out the
// Metal and Vulkan flags, as a non-OpenGL renderer must.
uint64_t window_flags_of(const WindowConfig& config, bool with_gpu_api_flags = true);

} // namespace velumo
