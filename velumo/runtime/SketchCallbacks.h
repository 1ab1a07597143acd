#pragma once
// The 25 sketch callbacks.
//
// A sketch defines the ones it needs at global scope under their fixed names
// (`void setup()`, `void draw()`, ...). The framework defines every name as a
// weak symbol with an empty body, so the linker keeps the sketch's definition
// where there is one and the empty default elsewhere; start-up installs the
// result through the setters. The stored pointers are never null: a setter
// given null reinstalls the empty default.
//
// Threads: every slot is an atomic pointer, because the audio thread reads
// the audio slots and the update thread the update slot while the main thread
// may set them. The invokers take no lock and allocate nothing; the audio
// ones run on the audio thread (see the notes there).
#include <string>
#include <vector>

#include "velumo/platform/PlatformHandles.h"

namespace velumo {

class PAudio;

// One active finger, in sketch coordinates.
struct Touch {
    int   id       = 0;
    float x        = 0;
    float y        = 0;
    float dx       = 0;
    float dy       = 0;
    float pressure = 0;
};

using VoidCallback           = void (*)();
using ArgumentsCallback      = void (*)(const std::vector<std::string>&);
using WindowResizedCallback  = void (*)(int, int);
using AudioEventCallback     = void (*)(PAudio&);
using PerSampleCallback      = void (*)(float&, float&);
using PerSampleInputCallback = void (*)(float&, float&, float&, float&);
using MouseWheelCallback     = void (*)(float, float);
using DroppedCallback        = void (*)(const char*);
using SdlEventCallback       = bool (*)(const platform::NativeEvent&);
using TouchesCallback        = void (*)(const std::vector<Touch>&);

void set_settings_callback(VoidCallback f);
void set_arguments_callback(ArgumentsCallback f);
void set_setup_callback(VoidCallback f);
void set_draw_callback(VoidCallback f);
void set_update_callback(VoidCallback f);
void set_window_resized_callback(WindowResizedCallback f);
void set_post_callback(VoidCallback f);
void set_shutdown_callback(VoidCallback f);
void set_audio_event_callback(AudioEventCallback f);
void set_audio_event_per_sample_callback(PerSampleCallback f);
void set_audio_event_per_sample_with_input_callback(PerSampleInputCallback f);
void set_key_pressed_callback(VoidCallback f);
void set_key_released_callback(VoidCallback f);
void set_mouse_pressed_callback(VoidCallback f);
void set_mouse_released_callback(VoidCallback f);
void set_mouse_dragged_callback(VoidCallback f);
void set_mouse_moved_callback(VoidCallback f);
void set_mouse_wheel_callback(MouseWheelCallback f);
void set_window_closed_callback(VoidCallback f);
void set_dropped_callback(DroppedCallback f);
void set_sdl_event_callback(SdlEventCallback f);
void set_reserved_hook_21_callback(VoidCallback f);
void set_reserved_hook_22_callback(VoidCallback f);
void set_reserved_hook_23_callback(VoidCallback f);
void set_touches_changed_callback(TouchesCallback f);

void call_settings();
void call_arguments(const std::vector<std::string>& args);
void call_setup();
void call_draw();
void call_update(); // the update thread when `update_in_thread` is set: no drawing, no g
void call_window_resized(int width, int height);
void call_post();
// the run's orderly end, whichever road calls it: it takes the stops that
// have arrived (StopWatchdog.h), and a later stop needs a look of its own
void call_shutdown();
// Audio thread: these three must not allocate, lock, log or wait, and neither
// may the sketch functions they call.
void call_audio_event(PAudio& device);
void call_audio_event_per_sample(float& left, float& right);
void call_audio_event_per_sample_with_input(float& in_left, float& in_right, float& out_left, float& out_right);
void call_key_pressed();
void call_key_released();
void call_mouse_pressed();
void call_mouse_released();
void call_mouse_dragged();
void call_mouse_moved();
void call_mouse_wheel(float x, float y);
void call_window_closed();
void call_dropped(const char* path);
bool call_sdl_event(const platform::NativeEvent& event);
void call_reserved_hook_21();
void call_reserved_hook_22();
void call_reserved_hook_23();
void call_touches_changed(const std::vector<Touch>& touches);

// Installs, in table order, whatever the program defines under each name
// (the sketch's function or the framework's empty default). Start-up calls it
// once before `arguments`.
void install_sketch_callbacks();

} // namespace velumo

// The names a sketch defines. Declared here so that a sketch's definition and
// the framework's weak default are the same symbol.
void settings();
void arguments(const std::vector<std::string>& args);
void setup();
void draw();
void update();
void windowResized(int width, int height);
void post();
void shutdown();
// Audio thread (see call_audio_event): no allocation, lock, log or wait.
void audioEvent(velumo::PAudio& device);
void audioEventPerSample(float& left, float& right);
void audioEventPerSampleWithInput(float& in_left, float& in_right, float& out_left, float& out_right);
void keyPressed();
void keyReleased();
void mousePressed();
void mouseReleased();
void mouseDragged();
void mouseMoved();
void mouseWheel(float x, float y);
void windowClosed();
void dropped(const char* path);
// The raw platform event, before the framework converts it. A sketch that
// defines it includes velumo/platform/RawEventSDL.h, which brings SDL's own names.
bool sdl_event(const velumo::platform::NativeEvent& event);
void reserved_hook_21();
void reserved_hook_22();
void reserved_hook_23();
void touchesChanged(const std::vector<velumo::Touch>& touches);
