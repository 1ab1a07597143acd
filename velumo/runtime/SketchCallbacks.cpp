// Storage, setters and invokers of the sketch callbacks, and the weak empty
// defaults that a sketch's own definitions replace at link time.
#include "velumo/runtime/SketchCallbacks.h"

#include <atomic>

#include "velumo/core/StopWatchdog.h"

// Routes the framework's calls to the sketch's functions through one atomic function pointer per
// callback. Each slot starts at an empty function, install_sketch_callbacks points it at the
// global function of the matching name, and a setter can replace it later. The call_ functions
// load the slot and call what they find, without a null check, because store never lets null in. A
// new callback therefore needs a weak default, an empty default, a slot, a setter, an invoker and
// a line in install_sketch_callbacks.
#define VELUMO_WEAK __attribute__((weak))

// ---- weak defaults (global names the sketch may define) ---------------------
VELUMO_WEAK void settings() {}
// Parameter types are part of a C++ function's linked name, so a sketch replaces a default only
// when its parameters match exactly. A mouseWheel(int, int), for example, would be a separate
// overload, and the weak mouseWheel(float, float) would stay installed.
VELUMO_WEAK void arguments(const std::vector<std::string>&) {}
VELUMO_WEAK void setup() {}
VELUMO_WEAK void draw() {}
VELUMO_WEAK void update() {}
VELUMO_WEAK void windowResized(int, int) {}
VELUMO_WEAK void post() {}
VELUMO_WEAK void shutdown() {}
VELUMO_WEAK void audioEvent(velumo::PAudio&) {}
VELUMO_WEAK void audioEventPerSample(float&, float&) {}
VELUMO_WEAK void audioEventPerSampleWithInput(float&, float&, float&, float&) {}
VELUMO_WEAK void keyPressed() {}
VELUMO_WEAK void keyReleased() {}
VELUMO_WEAK void mousePressed() {}
VELUMO_WEAK void mouseReleased() {}
VELUMO_WEAK void mouseDragged() {}
VELUMO_WEAK void mouseMoved() {}
VELUMO_WEAK void mouseWheel(float, float) {}
VELUMO_WEAK void windowClosed() {}
VELUMO_WEAK void dropped(const char*) {}
// The only callback with a result; call_sdl_event hands that result back to its caller, and both
// defaults answer false.
VELUMO_WEAK bool sdl_event(const velumo::platform::NativeEvent&) { return false; }
VELUMO_WEAK void reserved_hook_21() {}
VELUMO_WEAK void reserved_hook_22() {}
VELUMO_WEAK void reserved_hook_23() {}
VELUMO_WEAK void touchesChanged(const std::vector<velumo::Touch>&) {}

namespace velumo {

namespace {

// The framework's own empty defaults, distinct from the weak globals: a setter
// given null must restore "do nothing", even when the sketch defined the name.
void empty_void() {}
void empty_arguments(const std::vector<std::string>&) {}
void empty_window_resized(int, int) {}
void empty_audio_event(PAudio&) {}
// Leaves both references untouched, so the caller's sample values stay as they were before the
// call.
void empty_per_sample(float&, float&) {}
void empty_per_sample_input(float&, float&, float&, float&) {}
void empty_mouse_wheel(float, float) {}
void empty_dropped(const char*) {}
bool empty_sdl_event(const platform::NativeEvent&) { return false; }
void empty_touches(const std::vector<Touch>&) {}

// The slots are initialised with constant function addresses, so they are callable before any
// dynamic initialisation runs. Until install_sketch_callbacks has run, the invokers reach these
// empty functions and not the sketch's.
std::atomic<VoidCallback> cb_settings{empty_void};
std::atomic<ArgumentsCallback> cb_arguments{empty_arguments};
std::atomic<VoidCallback> cb_setup{empty_void};
std::atomic<VoidCallback> cb_draw{empty_void};
std::atomic<VoidCallback> cb_update{empty_void};
std::atomic<WindowResizedCallback> cb_window_resized{empty_window_resized};
std::atomic<VoidCallback> cb_post{empty_void};
std::atomic<VoidCallback> cb_shutdown{empty_void};
std::atomic<AudioEventCallback> cb_audio_event{empty_audio_event};
std::atomic<PerSampleCallback> cb_per_sample{empty_per_sample};
std::atomic<PerSampleInputCallback> cb_per_sample_input{empty_per_sample_input};
std::atomic<VoidCallback> cb_key_pressed{empty_void};
std::atomic<VoidCallback> cb_key_released{empty_void};
std::atomic<VoidCallback> cb_mouse_pressed{empty_void};
std::atomic<VoidCallback> cb_mouse_released{empty_void};
std::atomic<VoidCallback> cb_mouse_dragged{empty_void};
std::atomic<VoidCallback> cb_mouse_moved{empty_void};
std::atomic<MouseWheelCallback> cb_mouse_wheel{empty_mouse_wheel};
std::atomic<VoidCallback> cb_window_closed{empty_void};
std::atomic<DroppedCallback> cb_dropped{empty_dropped};
std::atomic<SdlEventCallback> cb_sdl_event{empty_sdl_event};
std::atomic<VoidCallback> cb_reserved_21{empty_void};
std::atomic<VoidCallback> cb_reserved_22{empty_void};
std::atomic<VoidCallback> cb_reserved_23{empty_void};
std::atomic<TouchesCallback> cb_touches_changed{empty_touches};

// The one place where null is turned into the fallback. Each setter must pass the empty function
// of its own slot; the shared type F makes the compiler reject one with another signature.
template <typename F>
void store(std::atomic<F>& slot, F f, F fallback) {
    // Release pairs with the acquire in load: a thread that calls the new function also sees the
    // data written before it was installed.
    slot.store(f != nullptr ? f : fallback, std::memory_order_release);
}

// Returns a copy of the pointer, so a call already under way finishes in the old function even if
// a setter swaps the slot meanwhile. Setting a callback does not wait for such calls, so data the
// old function uses must outlive them.
template <typename F>
F load(const std::atomic<F>& slot) {
    return slot.load(std::memory_order_acquire);
}

} // namespace

// As with each setter here, null is accepted and restores the empty function. It does not bring
// back the sketch's own definition; for that, install_sketch_callbacks must run again.
void set_settings_callback(VoidCallback f) { store(cb_settings, f, &empty_void); }
void set_arguments_callback(ArgumentsCallback f) { store(cb_arguments, f, &empty_arguments); }
void set_setup_callback(VoidCallback f) { store(cb_setup, f, &empty_void); }
void set_draw_callback(VoidCallback f) { store(cb_draw, f, &empty_void); }
void set_update_callback(VoidCallback f) { store(cb_update, f, &empty_void); }
void set_window_resized_callback(WindowResizedCallback f) { store(cb_window_resized, f, &empty_window_resized); }
void set_post_callback(VoidCallback f) { store(cb_post, f, &empty_void); }
void set_shutdown_callback(VoidCallback f) { store(cb_shutdown, f, &empty_void); }
void set_audio_event_callback(AudioEventCallback f) { store(cb_audio_event, f, &empty_audio_event); }
void set_audio_event_per_sample_callback(PerSampleCallback f) { store(cb_per_sample, f, &empty_per_sample); }
// A slot of its own, apart from the two-argument per-sample callback: setting one leaves the other
// in place.
void set_audio_event_per_sample_with_input_callback(PerSampleInputCallback f) {
    store(cb_per_sample_input, f, &empty_per_sample_input);
}
void set_key_pressed_callback(VoidCallback f) { store(cb_key_pressed, f, &empty_void); }
void set_key_released_callback(VoidCallback f) { store(cb_key_released, f, &empty_void); }
void set_mouse_pressed_callback(VoidCallback f) { store(cb_mouse_pressed, f, &empty_void); }
void set_mouse_released_callback(VoidCallback f) { store(cb_mouse_released, f, &empty_void); }
void set_mouse_dragged_callback(VoidCallback f) { store(cb_mouse_dragged, f, &empty_void); }
void set_mouse_moved_callback(VoidCallback f) { store(cb_mouse_moved, f, &empty_void); }
void set_mouse_wheel_callback(MouseWheelCallback f) { store(cb_mouse_wheel, f, &empty_mouse_wheel); }
void set_window_closed_callback(VoidCallback f) { store(cb_window_closed, f, &empty_void); }
void set_dropped_callback(DroppedCallback f) { store(cb_dropped, f, &empty_dropped); }
void set_sdl_event_callback(SdlEventCallback f) { store(cb_sdl_event, f, &empty_sdl_event); }
void set_reserved_hook_21_callback(VoidCallback f) { store(cb_reserved_21, f, &empty_void); }
void set_reserved_hook_22_callback(VoidCallback f) { store(cb_reserved_22, f, &empty_void); }
void set_reserved_hook_23_callback(VoidCallback f) { store(cb_reserved_23, f, &empty_void); }
void set_touches_changed_callback(TouchesCallback f) { store(cb_touches_changed, f, &empty_touches); }

// The invokers run the callback on the calling thread and return when it returns; they take no
// lock and catch nothing.
void call_settings() { load(cb_settings)(); }
void call_arguments(const std::vector<std::string>& args) { load(cb_arguments)(args); }
void call_setup() { load(cb_setup)(); }
void call_draw() { load(cb_draw)(); }
void call_update() { load(cb_update)(); }
void call_window_resized(int width, int height) { load(cb_window_resized)(width, height); }
void call_post() { load(cb_post)(); }
// Every road to the sketch's shutdown (a quit, an ending in place when the
// display is lost) is an orderly end: the stop that led there is taken, so
// that the watch over untaken stops lets the shutdown save.
void call_shutdown() {
    // Must stay ahead of the callback: noted only afterwards, the end would count as orderly too
    // late to cover the saving done inside it.
    note_orderly_end();
    load(cb_shutdown)();
}
void call_audio_event(PAudio& device) { load(cb_audio_event)(device); }
// Both channels go by reference, so what the callback writes lands directly in the caller's
// variables.
void call_audio_event_per_sample(float& left, float& right) { load(cb_per_sample)(left, right); }
// The input pair comes before the output pair. All four are plain float references, so swapping
// them would compile without complaint.
void call_audio_event_per_sample_with_input(float& in_left, float& in_right, float& out_left, float& out_right) {
    load(cb_per_sample_input)(in_left, in_right, out_left, out_right);
}
void call_key_pressed() { load(cb_key_pressed)(); }
void call_key_released() { load(cb_key_released)(); }
void call_mouse_pressed() { load(cb_mouse_pressed)(); }
void call_mouse_released() { load(cb_mouse_released)(); }
void call_mouse_dragged() { load(cb_mouse_dragged)(); }
void call_mouse_moved() { load(cb_mouse_moved)(); }
void call_mouse_wheel(float x, float y) { load(cb_mouse_wheel)(x, y); }
void call_window_closed() { load(cb_window_closed)(); }
void call_dropped(const char* path) { load(cb_dropped)(path); }
bool call_sdl_event(const platform::NativeEvent& event) { return load(cb_sdl_event)(event); }
void call_reserved_hook_21() { load(cb_reserved_21)(); }
void call_reserved_hook_22() { load(cb_reserved_22)(); }
void call_reserved_hook_23() { load(cb_reserved_23)(); }
void call_touches_changed(const std::vector<Touch>& touches) { load(cb_touches_changed)(touches); }

// Overwrites every slot, including callbacks chosen earlier through the setters, so custom ones
// must be set after this call. A sketch that defines only draw gets its own draw here and the weak
// empty functions for the rest. The slots change one by one, so another thread calling in
// meanwhile may meet a mix of old and new callbacks.
void install_sketch_callbacks() {
    // The leading :: picks the global function that the sketch may define, even where namespace
    // velumo has something of the same name.
    set_settings_callback(::settings);
    set_arguments_callback(::arguments);
    set_setup_callback(::setup);
    set_draw_callback(::draw);
    set_update_callback(::update);
    set_window_resized_callback(::windowResized);
    set_post_callback(::post);
    set_shutdown_callback(::shutdown);
    set_audio_event_callback(::audioEvent);
    set_audio_event_per_sample_callback(::audioEventPerSample);
    set_audio_event_per_sample_with_input_callback(::audioEventPerSampleWithInput);
    set_key_pressed_callback(::keyPressed);
    set_key_released_callback(::keyReleased);
    set_mouse_pressed_callback(::mousePressed);
    set_mouse_released_callback(::mouseReleased);
    set_mouse_dragged_callback(::mouseDragged);
    set_mouse_moved_callback(::mouseMoved);
    set_mouse_wheel_callback(::mouseWheel);
    set_window_closed_callback(::windowClosed);
    set_dropped_callback(::dropped);
    set_sdl_event_callback(::sdl_event);
    set_reserved_hook_21_callback(::reserved_hook_21);
    set_reserved_hook_22_callback(::reserved_hook_22);
    set_reserved_hook_23_callback(::reserved_hook_23);
    set_touches_changed_callback(::touchesChanged);
}

} // namespace velumo
