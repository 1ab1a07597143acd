// The test sketch and its test subsystem records: see SketchProbe.h.
#include "SketchProbe.h"

#include <algorithm>
#include <chrono>

#include "velumo/audio/PAudio.h"
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/PixelBuffer.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/RuntimeReset.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/Startup.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace probe {

// The hookable sketch callbacks at the end of the file look here on each call, so a test can set
// or swap a function between calls.
SketchHooks              hooks;
std::vector<std::string> journal;
velumo::PGraphics        test_graphics{true};
// This flag and the next hold the argument of the latest create call. They start at true and
// false, so finding the opposite value proves that a create call passed it.
bool                     graphics_render_to_buffer_argument = true;
bool                     audio_threaded_argument            = false;
bool                     recorder_init_result               = true;

namespace {

velumo::PAudio test_device;

void note(const std::string& entry) {
    journal.push_back(entry);
}

// Puts a comma before an argument only once there is text: {"--fps", "30"} gives "--fps,30" and an
// empty list gives "".
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += (text.empty() ? "" : ",") + arg;
    return text;
}

// ---- graphics record --------------------------------------------------------
velumo::PGraphics* gfx_create(bool render_to_buffer) {
    note("gfx.create_graphics");
    graphics_render_to_buffer_argument = render_to_buffer;
    // The same static object serves every run, so a size left on it would carry over if reset()
    // did not clear it.
    return &test_graphics;
}
void        gfx_shutdown() { note("gfx.shutdown"); }
void        gfx_draw_pre() { note("gfx.draw_pre"); }
void        gfx_draw_post() { note("gfx.draw_post"); }
const char* gfx_name() { return "Test graphics"; }

// ---- audio record -------------------------------------------------------------
velumo::PAudio* audio_create(const velumo::AudioSettings& request) {
    note("audio.create_audio_device");
    audio_threaded_argument = request.threaded;
    return &test_device;
}
void        audio_update_loop() { note("audio.update_loop"); }
void        audio_shutdown() { note("audio.shutdown"); }
// Ignores the deadline and reports success at once, so no test waits here.
bool        audio_silence(std::chrono::steady_clock::time_point) {
    note("audio.silence");
    return true;
}
void        audio_stop_callbacks() { note("audio.stop_callbacks"); }
const char* audio_name() { return "Test audio"; }

// ---- recorders ------------------------------------------------------------------
template <char Which>
struct Recorder {
    // The slots are plain function pointers and cannot carry state, so the letter is compiled in:
    // for 'A', the slot "init" gives "recA.init".
    static std::string tag(const char* slot) { return std::string("rec") + Which + "." + slot; }
    static bool        init() {
        note(tag("init"));
        // Both recorders read this one flag, so a test that clears it makes each of them fail.
        return recorder_init_result;
    }
    static void setup_pre() {
        // The entry records whether start-up counted as initialized at the moment of the call.
        // Lookups match whole entries, so a test has to name the exact variant it expects.
        note(tag(velumo::is_initialized() ? "setup_pre(initialized)" : "setup_pre"));
    }
    static void setup_post() { note(tag("setup_post")); }
    static void update_loop() { note(tag("update_loop")); }
    static void draw_pre() { note(tag("draw_pre")); }
    static void draw_post() { note(tag("draw_post")); }
    static void shutdown() { note(tag("shutdown")); }
    static void event_in_update_loop(velumo::FrameworkEvent& event) {
        std::string entry = tag("queued ") + std::to_string(event.type);
        // The path is read only for a file drop, and only when it is not null, because appending a
        // null pointer to a string is undefined.
        if (event.type == velumo::EVENT_DROP_FILE && event.drop.path) entry += std::string(" ") + event.drop.path;
        note(entry);
    }
    static const char* name() { return Which == 'A' ? "Recorder A" : "Recorder B"; }

    static velumo::Subsystem* make() {
        // Slots not assigned below, such as get_flags, keep what the empty braces give them. The
        // caller receives the only pointer and has to see that the record is freed.
        auto* record                 = new velumo::Subsystem{};
        record->init                 = init;
        record->setup_pre            = setup_pre;
        record->setup_post           = setup_post;
        record->update_loop          = update_loop;
        record->draw_pre             = draw_pre;
        record->draw_post            = draw_post;
        record->shutdown             = shutdown;
        record->event_in_update_loop = event_in_update_loop;
        record->name                 = name;
        return record;
    }
};

} // namespace

void reset() {
    // Hooks may capture a test's locals by reference, so they must not survive into the next test.
    hooks = {};
    journal.clear();
    velumo::reset_runtime_state();
    test_graphics.width                = 0;
    test_graphics.height               = 0;
    graphics_render_to_buffer_argument = true;
    audio_threaded_argument            = false;
    recorder_init_result               = true;
}

bool journal_has(const std::string& entry) {
    // Position 0 is a hit too, hence the comparison with zero rather than a plain truth test.
    return position_of(entry) >= 0;
}

int position_of(const std::string& entry) {
    // Compares whole entries, not parts of them: with "arguments()" and "settings" in the journal,
    // "settings" gives 1 and "set" gives -1.
    const auto found = std::find(journal.begin(), journal.end(), entry);
    return found == journal.end() ? -1 : static_cast<int>(found - journal.begin());
}

// Matches the signature of the runtime's create callback, so tests assign it directly. Those that
// need get_flags or init wrap it and fill in the slot on the returned record.
velumo::SubsystemGraphics* new_graphics_record() {
    auto* record            = new velumo::SubsystemGraphics{};
    record->create_graphics = gfx_create;
    record->shutdown        = gfx_shutdown;
    record->draw_pre        = gfx_draw_pre;
    record->draw_post       = gfx_draw_post;
    record->name            = gfx_name;
    return record;
}

velumo::SubsystemAudio* new_audio_record() {
    auto* record                = new velumo::SubsystemAudio{};
    record->create_audio_device = audio_create;
    record->update_loop         = audio_update_loop;
    record->shutdown            = audio_shutdown;
    record->silence             = audio_silence;
    // The quit tests set this slot to null after start-up to get a record that cannot stop its
    // hooks separately.
    record->stop_callbacks      = audio_stop_callbacks;
    record->name                = audio_name;
    return record;
}

velumo::Subsystem* new_recorder(char which) {
    // Any letter other than 'A' yields recorder B.
    return which == 'A' ? Recorder<'A'>::make() : Recorder<'B'>::make();
}

} // namespace probe

// ---- the sketch callbacks this program defines ------------------------------------
void settings() {
    // The note comes before the hook here and in the callbacks below, so the call is journalled
    // even without a hook, and ahead of anything the hook itself adds.
    probe::note("settings");
    // Calling an empty std::function throws, and after reset() every hook is empty.
    if (probe::hooks.settings) probe::hooks.settings();
}
void arguments(const std::vector<std::string>& args) {
    probe::note("arguments(" + probe::joined(args) + ")");
    if (probe::hooks.arguments) probe::hooks.arguments(args);
}
void setup() {
    probe::note("setup");
    if (probe::hooks.setup) probe::hooks.setup();
}
void draw() {
    // The frame number is part of the entry, so a test looks for "draw 1" and not for "draw".
    probe::note("draw " + std::to_string(velumo::frameCount));
    if (probe::hooks.draw) probe::hooks.draw();
}
void update() {
    probe::note("update");
    if (probe::hooks.update) probe::hooks.update();
}
void post() { probe::note("post"); }
void shutdown() {
    probe::note("shutdown");
    if (probe::hooks.shutdown) probe::hooks.shutdown();
}
void windowClosed() { probe::note("windowClosed"); }
// A resize to 640 by 480 reads "windowResized 640x480".
void windowResized(int w, int h) { probe::note("windowResized " + std::to_string(w) + "x" + std::to_string(h)); }
void keyPressed() {
    probe::note("keyPressed");
    if (probe::hooks.key_pressed) probe::hooks.key_pressed();
}
