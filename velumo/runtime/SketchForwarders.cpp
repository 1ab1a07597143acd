/*
 * Passes each sketch call on to the platform wrappers, the file loader or a subsystem record.
 * Calls through a record test the record first and then its function pointer, since either may be
 * null, and only then call through it.
 */
#include "velumo/runtime/SketchForwarders.h"

#include "velumo/core/LoadFile.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/Fullscreen.h"
#include "velumo/runtime/PlatformWrappers.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

void cursor() { sdl_show_cursor(true); }
void noCursor() { sdl_show_cursor(false); }

void enterFullscreen(int w, int h, int display) { enter_fullscreen(w, h, display); }

void leaveFullscreen() { set_fullscreen(false, -1); }

std::vector<uint8_t> loadBytes(const std::string& path) { return load_file(path); }

PGraphics* createGraphicsWithFormat(int w, int h, int format) {
    if (subsystem_graphics == nullptr || subsystem_graphics->create_graphics == nullptr) return nullptr;
    // The argument true asks for drawing into a buffer; start-up fills the same parameter from
    // `render_to_buffer`.
    PGraphics* graphics = subsystem_graphics->create_graphics(true);
    if (graphics == nullptr) return nullptr;
    // the renderer reads the format when it builds the colour buffer in init
    graphics->colorbuffer_format = format;
    graphics->init(nullptr, w, h, false);
    return graphics;
}

PAudio* createAudio(const AudioSettings& settings) {
    if (subsystem_audio == nullptr || subsystem_audio->create_audio_device == nullptr) return nullptr;
    return subsystem_audio->create_audio_device(settings);
}

void startAudio(PAudio* device) {
    if (subsystem_audio == nullptr || subsystem_audio->start_device == nullptr) return;
    // `a` stays null until start-up has created the main device, so start_device can still receive
    // null here.
    subsystem_audio->start_device(device != nullptr ? device : a);
}

void stopAudio(PAudio* device) {
    if (subsystem_audio == nullptr || subsystem_audio->stop_device == nullptr) return;
    subsystem_audio->stop_device(device != nullptr ? device : a);
}

FrameStats get_frame_stats() {
    // One read of `g` serves both the test and the call.
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->get_frame_stats() : FrameStats{};
}

} // namespace velumo
