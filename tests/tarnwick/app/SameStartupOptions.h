/*
 * Compares two StartupOptions records with gtest's non-fatal checks, so one call reports each
 * compared field that differs and the calling test still runs on. The benchmark part is a nested
 * record and is taken apart field by field as well, which lets a failure print the two values that
 * differ rather than two whole records. A field added to StartupOptions needs its own line here,
 * or a difference in it goes unnoticed.
 */
#pragma once
// Every field of two option records alike, for the tests of the option loop.
#include <gtest/gtest.h>

#include <cmath>

#include "tarnwick/app/CommandLine.h"

namespace tarnwick {

// The record under test comes first and the expected one second; the NaN guard below looks at the
// expected one. It is inline because a header defines it and several test sources may include it.
inline void expect_same(const StartupOptions& got, const StartupOptions& want, const char* name) {
    // A failure reports a line in this header, the same for each caller, so the trace adds which
    // case was being compared.
    SCOPED_TRACE(name);
    EXPECT_EQ(got.start_fullscreen, want.start_fullscreen);
    EXPECT_EQ(got.profile_frames, want.profile_frames);
    EXPECT_EQ(got.swap_stereo, want.swap_stereo);
    EXPECT_EQ(got.window_width, want.window_width);
    EXPECT_EQ(got.window_height, want.window_height);
    EXPECT_EQ(got.scene_background, want.scene_background);
    EXPECT_EQ(got.background_from_option, want.background_from_option);
    EXPECT_EQ(got.scene_foreground, want.scene_foreground);
    EXPECT_EQ(got.foreground_from_option, want.foreground_from_option);
    EXPECT_EQ(got.second_window_enabled, want.second_window_enabled);
    EXPECT_EQ(got.second_window_width, want.second_window_width);
    EXPECT_EQ(got.second_window_height, want.second_window_height);
    EXPECT_EQ(got.second_window_display, want.second_window_display);
    EXPECT_EQ(got.theme_name, want.theme_name);
    EXPECT_EQ(got.startup_project, want.startup_project);
    EXPECT_EQ(got.quit_after_frames, want.quit_after_frames);
    EXPECT_EQ(got.audio_buffer_size, want.audio_buffer_size);
    EXPECT_EQ(got.audio_sample_rate, want.audio_sample_rate);
    EXPECT_EQ(got.frame_rate_cap, want.frame_rate_cap);
    EXPECT_EQ(got.scene_density, want.scene_density);
    EXPECT_EQ(got.resource_folder, want.resource_folder);
    EXPECT_EQ(got.midi_clock_out_option, want.midi_clock_out_option);
    // NaN is unequal to itself, so EXPECT_EQ on two unset offsets would fail. Whether each is NaN
    // is compared first, and the values only when a number is expected: NaN against 5 fails here,
    // NaN against NaN passes.
    EXPECT_EQ(std::isnan(got.midi_offset_option), std::isnan(want.midi_offset_option));
    if (!std::isnan(want.midi_offset_option)) {
        EXPECT_EQ(got.midi_offset_option, want.midi_offset_option);
    }
    EXPECT_EQ(got.osc_option_given, want.osc_option_given);
    EXPECT_EQ(got.osc_option_on, want.osc_option_on);
    EXPECT_EQ(got.osc_port_option, want.osc_port_option);
    EXPECT_EQ(got.osc_host_option, want.osc_host_option);
    EXPECT_EQ(got.benchmark.enabled, want.benchmark.enabled);
    EXPECT_EQ(got.benchmark.offline, want.benchmark.offline);
    EXPECT_EQ(got.benchmark.project, want.benchmark.project);
    EXPECT_EQ(got.benchmark.report, want.benchmark.report);
    EXPECT_EQ(got.benchmark.out, want.benchmark.out);
    EXPECT_EQ(got.benchmark.seconds, want.benchmark.seconds);
    EXPECT_EQ(got.benchmark.refusal, want.benchmark.refusal);
    EXPECT_EQ(got.list_midi_ports, want.list_midi_ports);
}

} // namespace tarnwick
