// The thin sketch functions that hand over to subsystems: they reach the
// right subsystem slot with the right arguments, and stay neutral when that
// subsystem is absent.
#include <gtest/gtest.h>

#include <vector>

#include "FreshRuntime.h"
#include "support/TestPaths.h"
#include "velumo/audio/PAudio.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/SketchForwarders.h"
#include "velumo/runtime/SketchSettings.h"

using namespace velumo;

namespace {

// Kept at namespace scope because the lambdas in recording_audio_subsystem() capture nothing, so
// they can reach only objects with static storage. SetUp() assigns a fresh value before each test,
// which keeps one test's calls out of the next.
struct AudioCalls {
    std::vector<PAudio*> started, stopped;
    // Holds the address, not a copy, so a test can tell that the caller's own settings object
    // reached the slot.
    const AudioSettings* created_with = nullptr;
} audio_calls;
PAudio created_device;

SubsystemAudio recording_audio_subsystem() {
    SubsystemAudio record{};
    record.start_device        = [](PAudio* device) { audio_calls.started.push_back(device); };
    record.stop_device         = [](PAudio* device) { audio_calls.stopped.push_back(device); };
    record.create_audio_device = [](const AudioSettings& settings) -> PAudio* {
        audio_calls.created_with = &settings;
        return &created_device;
    };
    return record;
}

class HintRecordingGraphics : public PGraphics {
public:
    HintRecordingGraphics() : PGraphics(true) {}
    // Records without calling the base, so the list holds just the codes that reached this object.
    void hint(uint16_t code) override { hints.push_back(code); }
    std::vector<uint16_t> hints;
};

class SketchForwarders : public ::testing::Test {
protected:
    void SetUp() override {
        velumo_test::reset_runtime_state();
        audio_calls = {};
    }
    void TearDown() override { velumo_test::reset_runtime_state(); }
};

} // namespace

TEST_F(SketchForwarders, AudioGoesToTheSubsystemAndNullMeansTheMainDevice) {
    PAudio         main_device;
    PAudio         other_device;
    SubsystemAudio record = recording_audio_subsystem();

    // without a subsystem nothing happens
    EXPECT_EQ(createAudio(audio_settings), nullptr);
    // With no subsystem installed there is no slot to record into, so these two calls pass by
    // returning without a crash.
    startAudio();
    stopAudio(&other_device);

    subsystem_audio = &record;
    a               = &main_device;
    EXPECT_EQ(createAudio(audio_settings), &created_device);
    EXPECT_EQ(audio_calls.created_with, &audio_settings);
    startAudio();
    startAudio(&other_device);
    stopAudio(nullptr);
    // The call without an argument arrives as &main_device, as does the null given to stopAudio();
    // an explicit device passes through unchanged.
    EXPECT_EQ(audio_calls.started, (std::vector<PAudio*>{&main_device, &other_device}));
    EXPECT_EQ(audio_calls.stopped, (std::vector<PAudio*>{&main_device}));
}

TEST_F(SketchForwarders, ProfileForAGivenGraphicsLeavesTheMainOneAlone) {
    HintRecordingGraphics main_graphics, other;
    g                       = &main_graphics;
    // Read before profile() runs, so the later comparison holds whatever default the constructor
    // chose.
    const int main_order    = main_graphics.shape_render_order;
    profile(PROFILE_3D, &other);
    EXPECT_EQ(other.shape_render_order, 144);
    EXPECT_EQ(other.stroke_render_mode, 83);
    EXPECT_EQ(other.point_render_mode, 98);
    EXPECT_EQ(main_graphics.shape_render_order, main_order);
    // the hint goes to the graphics given, not to the main one
    EXPECT_EQ(other.hints, std::vector<uint16_t>{162});
    EXPECT_TRUE(main_graphics.hints.empty());
    profile(PROFILE_2D, &main_graphics);
    EXPECT_EQ(main_graphics.hints, std::vector<uint16_t>{160});

    HintRecordingGraphics untouched;
    const int             order = untouched.shape_render_order;
    // 7 matches neither profile used above and must change nothing; the null graphics after it
    // must simply be tolerated.
    profile(7, &untouched);
    profile(PROFILE_2D, nullptr);
    EXPECT_EQ(untouched.shape_render_order, order);
}

TEST_F(SketchForwarders, FrameStatsAreZeroWithoutMainGraphics) {
    EXPECT_TRUE(get_frame_stats().all_zero());
}

TEST_F(SketchForwarders, GraphicsWithFormatNeedsAGraphicsSubsystem) {
    EXPECT_EQ(createGraphicsWithFormat(64, 32, 2), nullptr);

    // Static so that the captureless lambda below can write to it; an automatic local would need a
    // capture.
    static bool render_to_buffer_argument = false;
    SubsystemGraphics record{};
    record.create_graphics = [](bool render_to_buffer) -> PGraphics* {
        render_to_buffer_argument = render_to_buffer;
        return new PGraphics(true);
    };
    subsystem_graphics = &record;
    PGraphics* graphics = createGraphicsWithFormat(64, 32, 2);
    // An assertion rather than an expectation, because the lines below dereference the pointer.
    ASSERT_NE(graphics, nullptr);
    EXPECT_TRUE(render_to_buffer_argument);
    // The factory slot receives only the buffer flag, so format and size must be set on the object
    // after it returns: 64 by 32 becomes 64.0f and 32.0f.
    EXPECT_EQ(graphics->colorbuffer_format, 2);
    EXPECT_EQ(graphics->width, 64.0f);
    EXPECT_EQ(graphics->height, 32.0f);
    delete graphics;
}

TEST_F(SketchForwarders, LoadBytesReadsExactlyThatPath) {
    velumo_test::TempDir dir;
    // The length 3 is needed because the first byte is zero: built from the bare literal, the
    // string would end there and the file would be empty.
    velumo_test::write_file(dir / "blob.bin", std::string("\x00\x01\xff", 3));
    EXPECT_EQ(loadBytes((dir / "blob.bin").string()), (std::vector<uint8_t>{0x00, 0x01, 0xff}));
    EXPECT_TRUE(loadBytes((dir / "missing.bin").string()).empty());
}
