#pragma once
// The movie audio sources that every audio block pulls: a fixed table of 32
// slots that the audio thread walks without a lock.
//
// Slots change only by compare-and-swap. A sequence counter is odd while a
// pump runs; at most one pump runs at a time (a pump that finds another one
// running, or loses the race to start, is skipped, not delayed).
// Unregistering removes the source first and then waits while a pump that
// may have seen it is still running, so once it returns the caller may
// destroy the source. A source's `pull_audio` must therefore never
// unregister its own source (the counter would stay odd for ever).
#include <cstdint>

namespace velumo {

class IMovieAudioSource;

inline constexpr int MAX_MOVIE_AUDIO_SOURCES = 32;

// Null is ignored; a source already in the first taken slots is not added
// twice; a full table logs a warning and registers nothing.
void register_movie_audio_source(IMovieAudioSource* source);
// Removes every entry of the source and waits for a pump that may use it.
void unregister_movie_audio_source(IMovieAudioSource* source);
// Audio thread (or the main-loop pump): calls pull_audio(frames,
// sample_rate) on every registered source. Allocates nothing, takes no lock.
void pump_movie_audio(int frames, int sample_rate);

// The sequence counter (even: no pump running), for tests.
uint64_t movie_audio_pump_sequence();

} // namespace velumo
