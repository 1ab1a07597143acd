#pragma once
// The audio back end's tests run on SDL's dummy driver, which has one
// playback and one recording device ("System audio output device",
// "System audio capture device"), reports no format of its own (so the
// adapter answers 48000 Hz, 2 or 1 channels, 1024 frames) and allows one
// open playback device at a time. The fixture starts the platform's audio,
// captures the log, and closes every device the test opened.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/LogCapture.h"
#include "velumo/audio/sdl/AudioDeviceStreams.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/Subsystem.h"

class AudioFixture : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(velumo::platform::platform_init_subsystem(velumo::platform::INIT_AUDIO));
        subsystem                = velumo::create_subsystem_audio_sdl();
        velumo::devices_started  = false;
    }

    void TearDown() override {
        subsystem->shutdown();
        delete subsystem;
        velumo::devices_started = false;
        velumo::platform::platform_quit_subsystem(velumo::platform::INIT_AUDIO);
    }

    // The application's request: stereo output only.
    static velumo::AudioSettings stereo_output(int sample_rate = 48000, int buffer_size = 512) {
        velumo::AudioSettings settings;
        settings.input_channels  = 0;
        settings.output_channels = 2;
        settings.sample_rate     = sample_rate;
        settings.buffer_size     = buffer_size;
        return settings;
    }

    velumo::SubsystemAudio* subsystem = nullptr;
    velumo_test::LogCapture log;
};
