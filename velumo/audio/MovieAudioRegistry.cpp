// Movie audio source registry: see MovieAudioRegistry.h.
// Invariants: a slot holds null or a registered source; `sequence` is odd
// exactly while one pump walks the slots and grows by 2 per finished pump.
#include "velumo/audio/MovieAudioRegistry.h"

#include <sched.h>

#include <array>
#include <atomic>

#include "velumo/audio/IMovieAudioSource.h"
#include "velumo/core/Logging.h"

namespace velumo {

namespace {

std::array<std::atomic<IMovieAudioSource*>, MAX_MOVIE_AUDIO_SOURCES> slots{};
std::atomic<uint64_t>                                                 sequence{0};

} // namespace

void register_movie_audio_source(IMovieAudioSource* source) {
    if (source == nullptr) return;
    for (auto& slot : slots) {
        IMovieAudioSource* expected = nullptr;
        if (slot.compare_exchange_strong(expected, source)) return;
        if (expected == source) return;
    }
    warning("too many movie audio sources ( max ", MAX_MOVIE_AUDIO_SOURCES,
            " ). audio of this movie will not be pumped.");
}

void unregister_movie_audio_source(IMovieAudioSource* source) {
    if (source == nullptr) return;
    for (auto& slot : slots) {
        IMovieAudioSource* expected = source;
        slot.compare_exchange_strong(expected, nullptr);
    }
    const uint64_t seen = sequence.load();
    if ((seen & 1u) == 0) return;
    while (sequence.load() == seen) sched_yield();
}

void pump_movie_audio(int frames, int sample_rate) {
    uint64_t seen = sequence.load();
    if ((seen & 1u) != 0) return;
    if (!sequence.compare_exchange_strong(seen, seen + 1)) return;
    for (auto& slot : slots) {
        if (IMovieAudioSource* source = slot.load()) {
            source->pull_audio(static_cast<uint32_t>(frames), static_cast<uint32_t>(sample_rate));
        }
    }
    sequence.fetch_add(1);
}

uint64_t movie_audio_pump_sequence() {
    return sequence.load();
}

} // namespace velumo
