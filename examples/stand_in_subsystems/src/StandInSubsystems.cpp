// Stand-in graphics and audio subsystems: see StandInSubsystems.h.
#include "../StandInSubsystems.h"
#include "../KeepDriverLoaded.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "velumo/audio/PAudio.h"
#include "velumo/core/Logging.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/Startup.h"

namespace stand_in {

namespace {

// Two creators fill subsystem records with plain function pointers, and install() registers those
// creators with the runtime. The hooks take no context argument, so they share the file-level
// pointers here: one window, one main graphics and one audio device at a time, with null meaning
// not open. The opening hooks set these pointers, the per-frame hooks use them and the shutdown
// hooks clear them.
SDL_Window*         window   = nullptr;
velumo::PGraphics*  graphics = nullptr;
velumo::PAudio*     device   = nullptr;
long                blocks   = 0;

velumo::SubsystemFlags video_only() {
    velumo::SubsystemFlags flags;
    flags.video = 1;
    return flags;
}

bool open_window() {
    window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              static_cast<int>(velumo::width), static_cast<int>(velumo::height), SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        velumo::error("stand-in graphics: could not open a window: ", SDL_GetError());
        return false;
    }
    velumo::set_sdl_window(window);
    return true;
}

velumo::PGraphics* make_graphics(bool) {
    graphics = new velumo::PGraphics(true);
    graphics->width  = velumo::width;
    graphics->height = velumo::height;
    return graphics;
}

void begin_frame() {
    // Null before make_graphics and again after close_window; a frame hook then does nothing.
    if (graphics) graphics->beginDraw();
}

void end_frame() {
    if (graphics) graphics->endDraw();
}

bool no_pacing(float, float) {
    return false;
}

int no_renderer_type() {
    return -1;
}

// The graphics subsystem owns the window and the main graphics it made.
void close_window() {
    delete graphics;
    // Clearing both pointers makes a second call do nothing, since deleting null has no effect.
    graphics = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
}

const char* graphics_name() {
    return "Stand-in graphics ( window, no renderer )";
}

velumo::PAudio* open_device(const velumo::AudioSettings& request) {
    device = new velumo::PAudio(request);
    // No hardware can supply defaults, so each field left at DEFAULT gets a concrete number and
    // the others stay: DEFAULT rate with 256 frames becomes 48000 and 256.
    if (device->sample_rate == velumo::DEFAULT) device->sample_rate = 48000;
    if (device->buffer_size == velumo::DEFAULT) device->buffer_size = 512;
    if (device->output_channels == velumo::DEFAULT) device->output_channels = 2;
    if (device->input_channels == velumo::DEFAULT) device->input_channels = 0;
    return device;
}

void pump_audio() {
    if (device == nullptr) return;
    velumo::call_audio_event(*device);
    // Counted after the callback returns, so a block still being filled is not included.
    ++blocks;
}

void close_device() {
    delete device;
    device = nullptr;
}

const char* audio_name() {
    return "Stand-in audio ( pumped )";
}

// The GL driver keeps a few allocations until exit, which the leak check
// can match to their libraries (tests/lsan.supp) only while those are still
// mapped, and SDL unloads them with the last GL window: once the real
// subsystem has loaded them they stay.
bool (*real_opengl_init)() = nullptr;

bool init_opengl_and_pin_driver() {
    const bool opened = real_opengl_init != nullptr && real_opengl_init();
    // Must follow the real init: RTLD_NOLOAD pins only libraries that are already mapped. It runs
    // after a failed init too, and the result is still the init's own.
    keep_gl_driver_loaded();
    return opened;
}

bool real_graphics_requested() {
    const char* choice = std::getenv("VELUMO_LIFECYCLE_GRAPHICS");
    return choice != nullptr && std::strcmp(choice, "opengl") == 0;
}

} // namespace

velumo::SubsystemGraphics* create_graphics() {
    if (real_graphics_requested()) {
        velumo::SubsystemGraphics* record = velumo::create_subsystem_graphics_opengl();
        if (record != nullptr) {
            // Save the real init before replacing it; in the other order the wrapper would call
            // itself without end.
            real_opengl_init = record->init;
            record->init     = init_opengl_and_pin_driver;
        }
        return record;
    }
    auto* record              = new velumo::SubsystemGraphics{};
    record->get_flags         = video_only;
    record->init              = open_window;
    record->draw_pre          = begin_frame;
    record->draw_post         = end_frame;
    record->shutdown          = close_window;
    record->name              = graphics_name;
    record->create_graphics   = make_graphics;
    record->get_renderer_type = no_renderer_type;
    record->set_frame_pacing  = no_pacing;
    return record;
}

// The environment variable is not read here, so audio stays pumped even beside real OpenGL
// graphics.
velumo::SubsystemAudio* create_audio() {
    auto* record                = new velumo::SubsystemAudio{};
    record->update_loop         = pump_audio;
    record->shutdown            = close_device;
    record->name                = audio_name;
    record->create_audio_device = open_device;
    return record;
}

void install() {
    velumo::create_subsystem_graphics_callback = create_graphics;
    velumo::create_subsystem_audio_callback    = create_audio;
}

long audio_blocks_pumped() {
    // close_device leaves the count alone, so the total can still be read after shutdown.
    return blocks;
}

} // namespace stand_in
