/*
 * Exercises the sketch's settings and the calls built on them: size, profile, audio, frameRate,
 * the audio queries and the window configuration. Two global flags split the run into phases:
 * before settings_locked writes are accepted, after it a setting refuses them with a warning, and
 * once initialized is set size() and audio() are refused whole. Because all of this state is
 * global, the fixture resets it around each test, and tests move between phases by setting the
 * flags directly.
 */
#include "velumo/runtime/Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "FreshRuntime.h"
#include "support/LogCapture.h"
#include "velumo/audio/PAudio.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/platform/WindowFlags.h"
#include "velumo/runtime/AudioQueries.h"
#include "velumo/runtime/SketchSettings.h"
#include "velumo/runtime/WindowConfig.h"

using namespace velumo;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override { velumo_test::reset_runtime_state(); }
    void TearDown() override { velumo_test::reset_runtime_state(); }
};

// One row per setting: its name, whether it reads its default, and a write
// of some other value through the setter.
struct SettingRow {
    // The name the test expects, written out by hand; declared_name asks the setting itself, so a
    // setting registered under another name is caught.
    std::string                  name;
    std::function<const char*()> declared_name;
    // The closures hide the value type, which lets bool, int and double settings share one table.
    std::function<bool()>        reads_default;
    std::function<bool()>        reads_written_value;
    std::function<bool()>        is_set;
    std::function<void()>        write_other;
};

// The closures outlive this call, so the two values are captured by copy, while the setting is
// captured by reference to reach the global itself. T is deduced from the setting and both values,
// so a literal of another type does not compile: a double setting needs 0.5, not 1.
template <typename T>
SettingRow row(Setting<T>& setting, const char* name, T expected_default, T other) {
    return SettingRow{name,
                      [&setting] { return setting.name(); },
                      [&setting, expected_default] { return setting.get() == expected_default; },
                      [&setting, other] { return setting.get() == other; },
                      [&setting] { return setting.is_set(); },
                      [&setting, other] { setting = other; }};
}

// The second value in each row must differ from the default, or an accepted write could not be
// told from a refused one. For example, antialiasing must read 4 at first and 8 after the write. A
// new setting needs a row here to be covered by both table tests.
std::vector<SettingRow> all_settings() {
    return {
        row(enable_graphics, "enable_graphics", false, true),
        row(enable_audio, "enable_audio", false, true),
        row(enable_events, "enable_events", true, false),
        row(enable_libraries, "enable_libraries", true, false),
        row(fullscreen, "fullscreen", false, true),
        row(borderless, "borderless", false, true),
        row(resizable, "resizable", false, true),
        row(high_pixel_density, "high_pixel_density", true, false),
        row(always_on_top, "always_on_top", false, true),
        row(shaped_window, "shaped_window", false, true),
        row(vsync, "vsync", true, false),
        row(antialiasing, "antialiasing", 4, 8),
        row(display_index, "display_index", -1, 1),
        row(render_to_buffer, "render_to_buffer", true, false),
        row(jpeg_quality, "jpeg_quality", 100, 50),
        row(png_compression_level, "png_compression_level", 8, 3),
        row(texture_implies_transparency, "texture_implies_transparency", true, false),
        row(stroke_weight_sets_point_size, "stroke_weight_sets_point_size", true, false),
        row(update_in_thread, "update_in_thread", false, true),
        row(ignore_key_repeat, "ignore_key_repeat", false, true),
        row(window_close_quits, "window_close_quits", true, false),
        row(idle_sleep_cap, "idle_sleep_cap", 0.016, 0.5),
        row(audio_per_sample_mode, "audio_per_sample_mode", 0, 2),
    };
}

} // namespace

TEST_F(Settings, EverySettingReadsItsDefaultUntilWrittenInTheSettingsPhase) {
    velumo_test::LogCapture log;
    for (const SettingRow& r : all_settings()) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.name, r.declared_name());
        EXPECT_TRUE(r.reads_default());
        // is_set tells a written value from a default one, so it must be false even though get()
        // already answers.
        EXPECT_FALSE(r.is_set());
        r.write_other();
        EXPECT_TRUE(r.reads_written_value());
        EXPECT_TRUE(r.is_set());
    }
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(Settings, EverySettingRefusesAfterTheLockNamingItself) {
    settings_locked = true;
    for (const SettingRow& r : all_settings()) {
        SCOPED_TRACE(r.name);
        // A fresh capture for each row makes the count of one apply to each setting: a refusal is
        // reported for every setting, not once for the whole table.
        velumo_test::LogCapture log;
        r.write_other();
        EXPECT_TRUE(r.reads_default());
        EXPECT_FALSE(r.is_set());
        ASSERT_EQ(log.warnings().size(), 1u);
        EXPECT_TRUE(log.contains("VelumoSettings: '" + r.name + "' cannot be changed after initialization :: call ignored."));
    }
}

TEST_F(Settings, AWriteBeforeTheLockSurvivesARefusedOneAfterIt) {
    fullscreen      = true;
    settings_locked = true;
    velumo_test::LogCapture log;
    // The refused write must leave both the value and the is_set mark of the earlier accepted one.
    fullscreen = false;
    EXPECT_TRUE(fullscreen.get());
    EXPECT_TRUE(fullscreen.is_set());
}

// In the settings phase size() is also the switch for graphics: it writes enable_graphics as if
// the sketch had done so, and only records the size and renderer for later.
TEST_F(Settings, SizeInSettingsEnablesGraphicsAndStoresTheRequest) {
    size(800, 600, -1);
    EXPECT_TRUE(enable_graphics.is_set());
    EXPECT_TRUE(enable_graphics.get());
    EXPECT_EQ(width, 800.0f);
    EXPECT_EQ(height, 600.0f);
    EXPECT_EQ(renderer, -1);
}

TEST_F(Settings, SizeBetweenLockAndInitialisationStoresTheSizeButNotTheSwitch) {
    // Locked but not yet initialized: the write to enable_graphics inside size() is refused like
    // any other, yet width, height and renderer are plain globals and still take the request.
    settings_locked = true;
    velumo_test::LogCapture log;
    size(640, 480, RENDERER_SDL_2D);
    EXPECT_FALSE(enable_graphics.is_set());
    EXPECT_TRUE(log.contains("'enable_graphics' cannot be changed"));
    EXPECT_EQ(width, 640.0f);
    EXPECT_EQ(renderer, RENDERER_SDL_2D);
}

TEST_F(Settings, SizeAndAudioOnceInitialisedChangeNothing) {
    settings_locked = true;
    // This flag, not the lock, makes size() and audio() drop the whole request. The values below
    // are therefore the ones the reset left, such as a width of 1024.
    initialized     = true;
    velumo_test::LogCapture log;
    size(10, 20, 180);
    audio(0, 2, 44100, 256, -1, -1, true);
    EXPECT_EQ(width, 1024.0f);
    EXPECT_EQ(renderer, -1);
    EXPECT_EQ(audio_settings.sample_rate, DEFAULT);
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(log.contains("`size()` must be called before or within `settings()`."));
    EXPECT_TRUE(log.contains("`audio()` must be called before or within `settings()`."));
}

TEST_F(Settings, HeadlessAfterSizeWarnsDisablesGraphicsAndEventsAndSlowsTheFrameRate) {
    size(800, 600, -1);
    velumo_test::LogCapture log;
    profile(HEADLESS);
    EXPECT_TRUE(log.contains("'profile' :: 'profile(HEADLESS)' overrides 'size()' :: graphics disabled ( last-wins )."));
    EXPECT_FALSE(enable_graphics.get());
    EXPECT_FALSE(enable_events.get());
    // The interval is in seconds per frame, so headless runs at one frame per second in place of
    // the usual 1/60.
    EXPECT_DOUBLE_EQ(frame_interval, 1.0);
    // Repeating the call adds no second warning.
    profile(HEADLESS);
    EXPECT_EQ(log.warnings().size(), 1u);
}

// The later call wins for graphics only. Events stay off and the interval stays at 1.0, so the
// order of size() and profile(HEADLESS) matters.
TEST_F(Settings, SizeAfterHeadlessTurnsGraphicsBackOnButNotEvents) {
    profile(HEADLESS);
    size(800, 600, -1);
    EXPECT_TRUE(enable_graphics.get());
    EXPECT_FALSE(enable_events.get());
    EXPECT_DOUBLE_EQ(frame_interval, 1.0);
}

TEST_F(Settings, HeadlessAfterTheLockWarnsOnceAndDoesNothing) {
    settings_locked = true;
    velumo_test::LogCapture log;
    profile(HEADLESS);
    profile(HEADLESS);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("'profile' :: 'profile(HEADLESS)' must be called in 'settings()' :: call ignored."));
    EXPECT_TRUE(enable_events.get());
    // The refused call must not leave a part of the headless profile behind: events and the 1/60
    // interval are as before.
    EXPECT_DOUBLE_EQ(frame_interval, 1.0 / 60.0);
}

namespace {
class HintRecordingGraphics : public PGraphics {
public:
    HintRecordingGraphics() : PGraphics(true) {}
    // Only records the code and does not call the base, so the list holds exactly what profile()
    // sent.
    void hint(uint16_t code) override { hints.push_back(code); }
    std::vector<uint16_t> hints;
};
} // namespace

TEST_F(Settings, ProfileWithoutGraphicsWarnsOnceForBothKinds) {
    velumo_test::LogCapture log;
    profile(PROFILE_2D);
    // The second kind shares the warning of the first, so two calls leave one line in the log.
    profile(PROFILE_3D);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("'profile' :: use 'profile' only in 'setup()' or 'draw()' ( not in 'settings()' )."));
}

TEST_F(Settings, ProfilesSetTheRenderModesOfTheMainGraphicsAndSendTheirHint) {
    struct Case {
        unsigned kind;
        int      order, stroke, point;
        uint16_t hint;
    };
    // Each row gives the three modes and the single hint that a kind must produce; comparing the
    // whole list of hints also catches an extra one.
    for (const Case c : {Case{PROFILE_2D, 145, 80, 97, 160}, Case{PROFILE_3D, 144, 83, 98, 162}}) {
        SCOPED_TRACE(c.kind);
        HintRecordingGraphics graphics;
        g = &graphics;
        profile(c.kind);
        EXPECT_EQ(graphics.shape_render_order, c.order);
        EXPECT_EQ(graphics.stroke_render_mode, c.stroke);
        EXPECT_EQ(graphics.point_render_mode, c.point);
        EXPECT_EQ(graphics.hints, std::vector<uint16_t>{c.hint});
        // Cleared while the local graphics still exists, so the global is not left pointing at a
        // destroyed object.
        g = nullptr;
    }
}

TEST_F(Settings, ProfileOfAnUnknownKindDoesNothing) {
    HintRecordingGraphics graphics;
    // Read before the call, so the test compares with whatever the constructor set and need not
    // know the number.
    const int             order = graphics.shape_render_order;
    g                           = &graphics;
    velumo_test::LogCapture log;
    profile(5);
    EXPECT_EQ(graphics.shape_render_order, order);
    EXPECT_TRUE(graphics.hints.empty());
    EXPECT_TRUE(log.warnings().empty());
    g = nullptr;
}

TEST_F(Settings, AudioFormsFillTheRequest) {
    // Choosing devices by name stores the names and puts AUDIO_DEVICE_BY_NAME in both ids as a
    // marker.
    audio(0, 2, 48000, 512, "", "", true);
    EXPECT_TRUE(enable_audio.get());
    EXPECT_EQ(audio_settings.input_device_id, AUDIO_DEVICE_BY_NAME);
    EXPECT_EQ(audio_settings.output_device_id, AUDIO_DEVICE_BY_NAME);
    EXPECT_EQ(audio_settings.input_device_name, "");
    EXPECT_EQ(audio_settings.output_channels, 2);
    EXPECT_EQ(audio_settings.sample_rate, 48000);
    EXPECT_EQ(audio_settings.buffer_size, 512);

    // Planted to show that the form with device ids replaces the ids but leaves the stored names
    // alone.
    audio_settings.output_device_name = "kept";
    audio(1, 258, 44100, 128, 3, 4, false); // 258 keeps its low byte: 2
    EXPECT_EQ(audio_settings.output_channels, 2);
    EXPECT_EQ(audio_settings.input_device_id, 3);
    EXPECT_EQ(audio_settings.output_device_id, 4);
    EXPECT_EQ(audio_settings.output_device_name, "kept");
    EXPECT_FALSE(audio_settings.threaded);

    AudioSettings record;
    record.unit_id   = 99;
    record.flag      = 7;
    // Passing a record replaces the whole request, so the name planted above gives way to the
    // record's own default.
    audio(record);
    EXPECT_EQ(audio_settings.unit_id, 99);
    EXPECT_EQ(audio_settings.flag, 7);
    EXPECT_EQ(audio_settings.output_device_name, "");
}

TEST_F(Settings, ADefaultAudioRequestHasTheDocumentedValues) {
    const AudioSettings record;
    EXPECT_EQ(record.flag, 1);
    EXPECT_EQ(record.sample_rate, -1);
    // The cast compares only the low byte, so a signed field holding -1 matches 0xFF.
    EXPECT_EQ(static_cast<uint8_t>(record.input_channels), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(record.output_channels), 0xFF);
    EXPECT_EQ(record.buffer_size, -1);
    EXPECT_EQ(record.unit_id, -4);
    EXPECT_EQ(record.input_device_id, -1);
    EXPECT_EQ(record.output_device_id, -1);
    EXPECT_EQ(record.input_buffer, nullptr);
    EXPECT_TRUE(record.threaded);
}

TEST_F(Settings, FrameRateWithoutAPositiveValueMeansNoPacing) {
    frameRate(30);
    EXPECT_DOUBLE_EQ(frame_interval, 1.0 / 30.0);
    // An interval of 0.0 stands for no pacing. A plain 1/fps would give infinity for 0, a negative
    // interval for -5 and NaN for NaN, so these need a case of their own.
    for (float fps : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(fps);
        frameRate(fps);
        EXPECT_EQ(frame_interval, 0.0);
    }
}

TEST_F(Settings, AudioQueriesWarnOnceEachBeforeInitialisationAndAnswerTheDevice) {
    velumo_test::LogCapture log;
    EXPECT_EQ(get_audio_sample_rate(), 0);
    EXPECT_EQ(get_audio_sample_rate(), 0);
    EXPECT_EQ(get_audio_buffer_size(), 0);
    // Three calls but two warnings: each query warns on its first early call and then only answers
    // 0.
    EXPECT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(log.contains("'get_audio_buffer_size' :: only call function after `settings()` e.g in `setup()` or later"));

    PAudio device;
    device.sample_rate     = 48000;
    device.buffer_size     = 256;
    device.input_channels  = 1;
    // As a signed byte 200 is stored as -56; the query has to read it back as unsigned to give 200
    // again.
    device.output_channels = static_cast<int8_t>(200); // read back unsigned
    a                      = &device;
    initialized            = true;
    log.clear();
    EXPECT_EQ(get_audio_sample_rate(), 48000);
    EXPECT_EQ(get_audio_buffer_size(), 256);
    EXPECT_EQ(get_audio_input_channels(), 1);
    EXPECT_EQ(get_audio_output_channels(), 200);
    EXPECT_TRUE(log.warnings().empty());
    a = nullptr;
}

TEST_F(Settings, WindowConfigFollowsTheSettings) {
    // A copy built from the settings as they stand at the call, so the changes made below show
    // only in a second call.
    const WindowConfig plain = get_window_config();
    EXPECT_TRUE(plain.hidden && plain.high_pixel_density && plain.input_focus && plain.mouse_focus);
    EXPECT_FALSE(plain.fullscreen || plain.borderless || plain.resizable || plain.always_on_top || plain.reserved ||
                 plain.metal || plain.vulkan || plain.transparent);
    // the OpenGL window of a sketch without window settings
    EXPECT_EQ(window_flags_of(plain) | platform::WINDOW_OPENGL, 0x260Au);

    always_on_top = true;
    shaped_window = true;
    resizable     = true;
    const WindowConfig chosen = get_window_config();
    EXPECT_TRUE(chosen.always_on_top && chosen.transparent && chosen.resizable);
    const uint64_t flags = window_flags_of(chosen);
    EXPECT_TRUE(flags & platform::WINDOW_ALWAYS_ON_TOP);
    EXPECT_TRUE(flags & platform::WINDOW_TRANSPARENT);
}
