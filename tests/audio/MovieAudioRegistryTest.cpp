// The movie audio source registry: one entry per source, 32 at most, the
// first free slot reused, and an unregister that waits for a running pump.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "velumo/audio/IMovieAudioSource.h"
#include "velumo/audio/MovieAudioRegistry.h"

using namespace velumo;

namespace {

// Drives the process-wide movie audio registry with sources that count their pulls or block inside
// them. The counting sources also log their ids here, which shows the order of slots; SetUp clears
// the log between tests. Registrations outlive a test body, so sources are unregistered before
// their storage goes away, by TearDown or by the test itself.
std::vector<int> pull_order; // ids of the sources in the order the pump asked them

class CountingSource : public IMovieAudioSource {
public:
    explicit CountingSource(int id = 0) : id_(id) {}
    void pull_audio(uint32_t frames, uint32_t rate) override {
        ++pulls;
        last_frames = frames;
        last_rate   = rate;
        pull_order.push_back(id_);
    }
    int      pulls       = 0;
    uint32_t last_frames = 0;
    uint32_t last_rate   = 0;

private:
    int id_;
};

class MovieAudioRegistry : public testing::Test {
protected:
    void SetUp() override { pull_order.clear(); }
    void TearDown() override {
        // This also reaches sources that were refused or already removed, so unregistering those
        // must do no harm.
        for (auto& source : sources) unregister_movie_audio_source(&source);
    }
    // The registry is given pointers to these elements, so the vector must not reallocate while
    // one is registered: tests reserve or fill it first.
    std::vector<CountingSource> sources;
};

TEST_F(MovieAudioRegistry, RegisteringTwiceKeepsOneEntry) {
    sources.emplace_back(1);
    register_movie_audio_source(&sources[0]);
    register_movie_audio_source(&sources[0]);
    register_movie_audio_source(nullptr);
    const uint64_t before = movie_audio_pump_sequence();
    pump_movie_audio(512, 48000);
    EXPECT_EQ(sources[0].pulls, 1);
    EXPECT_EQ(sources[0].last_frames, 512u);
    EXPECT_EQ(sources[0].last_rate, 48000u);
    // A completed pump moves the sequence by two, which keeps it even at rest.
    EXPECT_EQ(movie_audio_pump_sequence(), before + 2);
}

TEST_F(MovieAudioRegistry, ThirtyThirdSourceIsRefusedAndTheOthersStillPumped) {
    velumo_test::LogCapture log;
    sources.reserve(MAX_MOVIE_AUDIO_SOURCES + 1);
    // The <= makes 33 registrations, one more than there are slots.
    for (int i = 0; i <= MAX_MOVIE_AUDIO_SOURCES; ++i) {
        sources.emplace_back(i);
        register_movie_audio_source(&sources.back());
    }
    EXPECT_TRUE(log.contains("too many movie audio sources ( max 32 ). audio of this movie will not be pumped."));
    pump_movie_audio(64, 44100);
    for (int i = 0; i < MAX_MOVIE_AUDIO_SOURCES; ++i) EXPECT_EQ(sources[i].pulls, 1) << i;
    EXPECT_EQ(sources[MAX_MOVIE_AUDIO_SOURCES].pulls, 0);
}

TEST_F(MovieAudioRegistry, FreedSlotIsReusedFirst) {
    for (int i = 0; i < 4; ++i) sources.emplace_back(i);
    for (int i = 0; i < 3; ++i) register_movie_audio_source(&sources[i]);
    // Frees the first of three slots. Id 3 takes it, so the pump asks 3, 1, 2; appending would
    // give 1, 2, 3.
    unregister_movie_audio_source(&sources[0]);
    register_movie_audio_source(&sources[3]);
    pump_movie_audio(1, 1);
    EXPECT_EQ(pull_order, (std::vector<int>{3, 1, 2}));
}

// A source whose pull blocks until the test lets it go.
class BlockingSource : public IMovieAudioSource {
public:
    void pull_audio(uint32_t, uint32_t) override {
        inside.store(true);
        while (!release.load()) std::this_thread::yield();
    }
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
};

TEST_F(MovieAudioRegistry, UnregisterWaitsForARunningPumpAndOtherPumpsAreSkipped) {
    BlockingSource source;
    CountingSource bystander;
    register_movie_audio_source(&source);
    register_movie_audio_source(&bystander);
    std::thread pump([] { pump_movie_audio(256, 48000); });
    while (!source.inside.load()) std::this_thread::yield();

    pump_movie_audio(256, 48000); // overlaps the running pump: skipped
    // The running pump is still held in the first source, so a pull here could come only from the
    // overlapping call.
    EXPECT_EQ(bystander.pulls, 0);

    std::atomic<bool> unregistered{false};
    std::thread       remover([&] {
        unregister_movie_audio_source(&source);
        unregistered.store(true);
    });
    // Gives the remover time to return too early. A slow start of that thread cannot make the
    // check below fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(unregistered.load()); // the pump may still use the source
    // Must come before the joins, since both threads wait for this release.
    source.release.store(true);
    remover.join();
    pump.join();
    EXPECT_TRUE(unregistered.load());
    // The held pump went on to the bystander after the release; the skipped one added nothing.
    EXPECT_EQ(bystander.pulls, 1);
    unregister_movie_audio_source(&bystander);
    EXPECT_EQ(movie_audio_pump_sequence() % 2, 0u);
}

} // namespace
