// The settings and plain globals: see Settings.h.
#include "velumo/runtime/Settings.h"

#include "velumo/core/Logging.h"
#include "velumo/core/Random.h"
#include "velumo/runtime/MainAudioSettings.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"

namespace velumo {

// Defines the settings, the lock that guards them and the plain globals beside them. Each Setting
// links itself into one list as it is constructed, and reset_all walks that list. Setting::set
// asks refuse_setting_change before it writes, so once settings_locked is true an ordinary write
// only logs a warning.
bool settings_locked = false;
bool initialized     = false;

bool is_initialized() {
    return initialized;
}

namespace {

// The enrolled settings, newest first. Settings are made during static
// initialisation of this file and (in tests) on the main thread; no lock.
SettingBase*& first_setting() {
    // A function-local static exists from its first use, so a setting constructed in another file
    // before this one's globals still finds a valid list head.
    static SettingBase* first = nullptr;
    return first;
}

} // namespace

// next_ takes the old head before the body replaces it, which puts the new setting in front.
SettingBase::SettingBase() : next_(first_setting()) {
    first_setting() = this;
}

SettingBase::~SettingBase() {
    // link points at the pointer that leads to the current setting, be it the head or a
    // neighbour's next_, so unlinking the first entry needs no special case.
    for (SettingBase** link = &first_setting(); *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            return;
        }
    }
}

void SettingBase::reset_all() {
    // reset writes the members directly and does not ask the lock, so this also works while the
    // settings are locked.
    for (SettingBase* setting = first_setting(); setting != nullptr; setting = setting->next_) setting->reset();
}

bool refuse_setting_change(const char* name) {
    if (!settings_locked) return false;
    warning("VelumoSettings: '", name, "' cannot be changed after initialization :: call ignored.");
    return true;
}

Setting<bool>   enable_graphics{"enable_graphics", false};
Setting<bool>   enable_audio{"enable_audio", false};
Setting<bool>   enable_events{"enable_events", true};
Setting<bool>   enable_libraries{"enable_libraries", true};
Setting<bool>   fullscreen{"fullscreen", false};
Setting<bool>   borderless{"borderless", false};
Setting<bool>   resizable{"resizable", false};
Setting<bool>   high_pixel_density{"high_pixel_density", true};
Setting<bool>   always_on_top{"always_on_top", false};
Setting<bool>   shaped_window{"shaped_window", false};
Setting<bool>   vsync{"vsync", true};
Setting<int>    antialiasing{"antialiasing", 4};
Setting<int>    display_index{"display_index", -1};
Setting<bool>   render_to_buffer{"render_to_buffer", true};
Setting<int>    jpeg_quality{"jpeg_quality", 100};
Setting<int>    png_compression_level{"png_compression_level", 8};
Setting<bool>   texture_implies_transparency{"texture_implies_transparency", true};
Setting<bool>   stroke_weight_sets_point_size{"stroke_weight_sets_point_size", true};
Setting<bool>   update_in_thread{"update_in_thread", false};
Setting<bool>   ignore_key_repeat{"ignore_key_repeat", false};
Setting<bool>   window_close_quits{"window_close_quits", true};
Setting<double> idle_sleep_cap{"idle_sleep_cap", 0.016};
Setting<int>    audio_per_sample_mode{"audio_per_sample_mode", 0};

// These globals are not in the list. Their starting values are written again in
// reset_settings_to_defaults, and a changed default must be changed in both places.
int    renderer             = -1;
int    display_width        = -1;
int    display_height       = -1;
bool   escape_quits         = true;
bool   verbose              = true;
bool   defer_subsystem_init = true;
double frame_interval       = 1.0 / 60.0;

void reset_settings_to_defaults() {
    // Covers only enrolled settings; the assignments that follow restore by hand what has no
    // Setting object.
    SettingBase::reset_all();
    settings_locked      = false;
    initialized          = false;
    renderer             = -1;
    display_width        = -1;
    display_height       = -1;
    escape_quits         = true;
    verbose              = true;
    defer_subsystem_init = true;
    random_kind          = RANDOM_LCG;
    frame_interval       = 1.0 / 60.0;
    width                = 1024;
    height               = 768;
    audio_settings       = AudioSettings{};
    reset_settings_messages();
}

} // namespace velumo
