// The window options record: see WindowConfig.h.
#include "velumo/runtime/WindowConfig.h"

#include "velumo/platform/WindowFlags.h"
#include "velumo/runtime/Settings.h"

namespace velumo {

// Six of the twelve fields are copied from the settings; the others keep the record's defaults, so
// the window starts hidden and asks for both kinds of focus. `window_flags_of` then turns the
// record into platform bits.
WindowConfig get_window_config() {
    WindowConfig config;
    config.fullscreen         = fullscreen;
    config.borderless         = borderless;
    config.resizable          = resizable;
    config.high_pixel_density = high_pixel_density;
    config.always_on_top      = always_on_top;
    config.transparent        = shaped_window;
    return config;
}

// Each true field adds its own bit, but `reserved` has none. A default record gives hidden, high
// pixel density, input focus and mouse focus.
uint64_t window_flags_of(const WindowConfig& config, bool with_gpu_api_flags) {
    using namespace velumo::platform;
    uint64_t flags = 0;
    if (config.hidden) flags |= WINDOW_HIDDEN;
    if (config.fullscreen) flags |= WINDOW_FULLSCREEN;
    if (config.borderless) flags |= WINDOW_BORDERLESS;
    if (config.resizable) flags |= WINDOW_RESIZABLE;
    if (config.high_pixel_density) flags |= WINDOW_HIGH_PIXEL_DENSITY;
    if (config.always_on_top) flags |= WINDOW_ALWAYS_ON_TOP;
    if (config.input_focus) flags |= WINDOW_INPUT_FOCUS;
    if (config.mouse_focus) flags |= WINDOW_MOUSE_FOCUS;
    // Metal and Vulkan need both the record's field and the caller's consent.
    if (with_gpu_api_flags && config.metal) flags |= WINDOW_METAL;
    if (with_gpu_api_flags && config.vulkan) flags |= WINDOW_VULKAN;
    if (config.transparent) flags |= WINDOW_TRANSPARENT;
    return flags;
}

} // namespace velumo
