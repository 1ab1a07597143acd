// A small scene played through the application's audio hook on the real
// device path, SDL's disk driver writing every frame the device plays to a
// file (programs/scene_audio_run.cpp). What the device played must be what
// the hook rendered, frame for frame, with nothing left out or repeated, and
// it must be audible.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace {

constexpr size_t RATE = 48000;

std::vector<float> read_floats(const std::filesystem::path& path) {
    const std::string  bytes = velumo_test::read_file(path);
    std::vector<float> values(bytes.size() / sizeof(float));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

// the first frame with a non-zero sample, in frames
size_t first_sound(const std::vector<float>& interleaved) {
    for (size_t i = 0; i < interleaved.size(); ++i) {
        if (interleaved[i] != 0.0f) return i / 2;
    }
    return interleaved.size() / 2;
}

} // namespace

TEST(SceneAudioRun, TheDevicePlaysEveryRenderedFrameAudibly) {
    velumo_test::TempDir folder;
    const auto           played   = folder / "played.raw";
    const auto           rendered = folder / "rendered.raw";
    const auto           log      = folder / "run.log";
    const std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + played.string() + "' timeout 60 '" +
                                TARNWICK_ENGINE_PROGRAMS_DIR "/scene_audio_run' '" + rendered.string() + "' > '" +
                                log.string() + "' 2>&1";
    const int         status = std::system(command.c_str());
    const std::string output = velumo_test::read_file(log);
    ASSERT_EQ(status, 0) << output;

    const std::vector<float> device = read_floats(played);
    const std::vector<float> render = read_floats(rendered);
    ASSERT_GE(render.size(), 2 * 2 * RATE) << "less than two seconds rendered\n" << output;
    const size_t render_start = first_sound(render);
    const size_t device_start = first_sound(device);
    ASSERT_LT(render_start, 64u) << output;
    ASSERT_GE(device_start, render_start) << output;
    const size_t offset = device_start - render_start; // frames of silence before the first block

    // every rendered frame in order: a gap, a lost or a repeated block shows as a mismatch
    const size_t frames = std::min(render.size() / 2, device.size() / 2 - offset);
    ASSERT_GE(frames, 2 * RATE) << "the device played less than two seconds\n" << output;
    size_t mismatches = 0, first_mismatch = 0;
    for (size_t i = 0; i < 2 * frames; ++i) {
        if (device[2 * offset + i] != render[i] && mismatches++ == 0) first_mismatch = i / 2;
    }
    EXPECT_EQ(mismatches, 0u) << "first differing frame: " << first_mismatch << "\n" << output;

    double energy = 0.0;
    for (size_t i = 0; i < 2 * 2 * RATE; ++i) energy += static_cast<double>(device[2 * offset + i]) * device[2 * offset + i];
    EXPECT_GT(std::sqrt(energy / (2 * 2 * RATE)), 0.01);
}
