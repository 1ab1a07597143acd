// The speech generator: what it renders, when it renders (synthesis calls are
// counted through an installed synthesizer), the silent fallback, its
// parameters and JSON, and the lock discipline against a simulated audio
// thread that ticks the generator in blocks under the scene lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/scene/GeneratorSpeech.h"
#include "tarnwick/scene/SceneLock.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/data/json/JSONWriter.h"

using namespace tarnwick;
using Player = velumo::SamplerT<float>;

namespace {

// What a synthesis call was asked for.
struct SeenRequest {
    // An owned copy, so a test can read the text long after the call that delivered it has
    // returned.
    std::string text;
    bool        phonemes, sing;
    int         voice_speed, voice_pitch, mouth, throat;
    float       sample_rate;
};

// The fixture puts a recorder in front of the real speech_synthesize: each call that passes
// through it is noted and then rendered as usual, so the size of `requests` counts syntheses while
// the players stay real. Tests that install their own synthesizer replace the recorder and must
// note requests themselves if they want to count them.
class SpeechGeneratorTest : public ::testing::Test {
protected:
    // Kept in call order. Tests compare the size before and after an action, and back() is the
    // latest call.
    std::vector<SeenRequest> requests;

    void SetUp() override {
        set_speech_synthesizer([this](const SpeechRequest& r) {
            requests.push_back({std::string(r.text), r.phonemes, r.sing, r.voice_speed, r.voice_pitch, r.mouth,
                                r.throat, r.sample_rate});
            return speech_synthesize(r);
        });
    }
    // Both settings outlive a test: the installed function may hold `this` or references to locals
    // of the test body, and the lock may be such a local. Resetting them here keeps the next test
    // from reaching into dead objects.
    void TearDown() override {
        set_speech_synthesizer({});
        set_scene_lock(nullptr);
    }
};

// Returns a copy of the named parameter. A missing name is a non-fatal failure, so the caller
// carries on with a default-constructed parameter.
TweakParameter find(const std::vector<TweakParameter>& list, const std::string& name) {
    for (const auto& p : list) {
        if (p.name == name) return p;
    }
    ADD_FAILURE() << "no parameter " << name;
    return {};
}

// Reads one value per frame and ignores the sign; a player without frames gives 0.
float peak_of(const Player& p) {
    float peak = 0.0f;
    for (int i = 0; i < p.frame_count; ++i) peak = std::max(peak, std::abs(p.data[i]));
    return peak;
}

// The full state of the silent fallback: two zero frames, looped over the whole length, under the
// speech's own name. The ASSERT leaves this helper alone when there is no player; the calling test
// goes on.
void expect_silent_speech(const TarnwickGeneratorSpeech& g, float rate) {
    ASSERT_TRUE(g.player);
    EXPECT_EQ(g.player->frame_count, 2);
    EXPECT_EQ(g.player->data[0], 0.0f);
    EXPECT_EQ(g.player->data[1], 0.0f);
    EXPECT_TRUE(g.player->owns_data);
    // The fallback's rate is cut to a whole number: 44100.7 gives 44100.
    EXPECT_EQ(g.player->sample_rate, std::trunc(rate));
    EXPECT_EQ(g.player->section_start, 0);
    // The section end is the index of the last frame, not a count, so two frames end at 1.
    EXPECT_EQ(g.player->section_end, 1);
    EXPECT_EQ(g.player->name, "SPEECH");
    EXPECT_EQ(g.sample_name, "SPEECH");
}

std::unique_ptr<velumo::JSONObject> json(const std::string& text) {
    return velumo::parse_json_object(text, "test");
}

} // namespace

// ---- what is rendered -----------------------------------------------------------------------

TEST_F(SpeechGeneratorTest, TextRendersSpeechAtTheGeneratorRate) {
    // The two generators differ in nothing but their rate, which makes the frame counts
    // comparable.
    TarnwickGeneratorSpeech slow(22050.0f), fast(44100.0f);
    EXPECT_FALSE(fast.player); // construction renders nothing
    slow.render_speech();
    fast.render_speech();
    // slow rendered first, so index 1 below is the request of fast.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].text, "tarnwick");
    EXPECT_EQ(requests[1].sample_rate, 44100.0f);

    ASSERT_TRUE(fast.player);
    EXPECT_EQ(fast.player->sample_rate, 44100.0f);
    EXPECT_EQ(fast.player->name, "SPEECH");
    EXPECT_EQ(fast.sample_name, "SPEECH");
    EXPECT_GT(peak_of(*fast.player), 0.05f);
    // the same speech at twice the rate takes twice the frames
    const double ratio = static_cast<double>(fast.player->frame_count) / slow.player->frame_count;
    // 44100 / 22050 = 2; the tolerance leaves room for frame counts being whole numbers.
    EXPECT_NEAR(ratio, 2.0, 0.01);

    // installed like a library sample: looping in CONTINUOUS mode, audible
    EXPECT_TRUE(fast.player->loop);
    EXPECT_TRUE(fast.playing);
    EXPECT_FLOAT_EQ(fast.player->amplitude, 0.7f);
    float loudest = 0.0f;
    // One render per frame of the player, so the loop has time to reach the loud parts even if the
    // speech begins quietly.
    for (int i = 0; i < fast.player->frame_count; ++i) {
        fast.render();
        loudest = std::max(loudest, std::abs(fast.current_sample()));
    }
    // Lower than the bound on the raw peak, because the amplitude alone brings 0.05 down to 0.05 x
    // 0.7 = 0.035.
    EXPECT_GT(loudest, 0.01f);
}

// Two ways lead to the silent player: a text that never reaches the synthesizer, and one that
// reaches it but comes back as nullptr. A real render in between makes sure the second check does
// not pass on the player left by the first.
TEST_F(SpeechGeneratorTest, EmptyOrRejectedTextInstallsTheSilentPlayer) {
    // lower-case letters are no phoneme code: the parser rejects them
    ASSERT_EQ(speech_synthesize(SpeechRequest{"hello", true}), nullptr);

    // A fractional rate, so that the truncation in the silent player shows.
    TarnwickGeneratorSpeech g(44100.7f);
    g.text = "";
    g.render_speech();
    EXPECT_TRUE(requests.empty()); // nothing to synthesize
    expect_silent_speech(g, 44100.7f);

    g.text = "hello";
    g.render_speech();
    ASSERT_TRUE(g.player);
    EXPECT_GT(g.player->frame_count, 2);

    velumo_test::LogCapture log;
    // Setting the parameter renders by itself: the same "hello", now read as phoneme codes, is
    // rejected.
    find(g.get_tweak_parameters(), "PHONEMES").set(1.0f);
    // One call for "hello" as plain text and one for it as phonemes; the first render added none.
    EXPECT_EQ(requests.size(), 2u);
    expect_silent_speech(g, 44100.7f);
    EXPECT_TRUE(log.problems().empty()); // a silent result is not an error
    g.render();
    EXPECT_EQ(g.current_sample(), 0.0f);
}

TEST_F(SpeechGeneratorTest, SynthesizerExceptionGivesSilenceAndAWarning) {
    // Replaces the recorder, so `requests` stays empty here. The exception must end inside
    // render_speech, or it would fail the test before the checks.
    set_speech_synthesizer([](const SpeechRequest&) -> std::unique_ptr<Player> { throw std::bad_alloc(); });
    TarnwickGeneratorSpeech g(48000.0f);
    velumo_test::LogCapture log;
    g.render_speech();
    expect_silent_speech(g, 48000.0f);
    EXPECT_TRUE(log.contains("speech synthesis failed"));
}

// ---- when it renders ------------------------------------------------------------------------

TEST_F(SpeechGeneratorTest, EachChangeRendersOnceAndAnUnchangedValueNothing) {
    TarnwickGeneratorSpeech g(22050.0f);
    g.text = "hi";
    g.render_speech();

    struct Step {
        const char* parameter;
        float       value;
        size_t      renders;
    };
    // The order matters, since each row starts from the values the rows before it left. SPEED 80
    // is new and renders, the second 80 does not, and 80.4 rounds to 80 and counts as unchanged.
    // SING and PHONEMES render even when set to the value they already have.
    const Step steps[] = {
        {"SPEED", 80, 1},   {"SPEED", 80, 0},   {"SPEED", 80.4f, 0}, // rounds to the stored value
        {"PITCH", 70, 1},   {"PITCH", 70, 0},   {"MOUTH", 100, 1},   {"MOUTH", 100, 0},
        {"THROAT", 200, 1}, {"THROAT", 200, 0}, {"SING", 1, 1},      {"SING", 1, 1}, // always renders
        {"PHONEMES", 0, 1}, {"PHONEMES", 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.parameter) + " " + std::to_string(s.value));
        const size_t before    = requests.size();
        // Kept for its address alone; after a render the object behind it may be gone, so it must
        // not be dereferenced.
        const Player* previous = g.player.get();
        find(g.get_tweak_parameters(), s.parameter).set(s.value);
        EXPECT_EQ(requests.size() - before, s.renders);
        // Comparing addresses is sound because the old player is still installed while the new one
        // is synthesized, so the two cannot share an address.
        EXPECT_EQ(g.player.get() != previous, s.renders == 1);
    }
    // the last render saw every value
    const SeenRequest& last = requests.back();
    EXPECT_EQ(last.voice_speed, 80);
    EXPECT_EQ(last.voice_pitch, 70);
    EXPECT_EQ(last.mouth, 100);
    EXPECT_EQ(last.throat, 200);
    EXPECT_TRUE(last.sing);
    EXPECT_FALSE(last.phonemes);

    // a finished text edit renders once with the new text
    const size_t before = requests.size();
    // The cursor starts behind the last character, so the typed 's' turns "hi" into "his".
    g.begin_edit(g.text.size());
    g.insert_char('s');
    EXPECT_EQ(requests.size(), before); // typing renders nothing
    g.end_edit();
    // An ASSERT, because the next line reads back().
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().text, "his");

    // Nothing has changed since the edit ended, and still it renders: update_speech does not
    // compare values.
    g.update_speech();
    EXPECT_EQ(requests.size(), before + 2);
}

TEST_F(SpeechGeneratorTest, VoiceValuesAreRoundedAndClamped) {
    struct Case {
        const char* parameter;
        float       value;
        int         stored;
    };
    // Values are rounded first and then held in range: 99.5 becomes 100, 12.49 becomes 12, -0.4
    // becomes 0 and 300 becomes 255. SPEED has a floor of 1, where PITCH accepts 0.
    const Case cases[] = {
        {"SPEED", 0.0f, 1},    {"SPEED", 300.0f, 255}, {"SPEED", 99.5f, 100}, {"PITCH", -5.0f, 0},
        {"PITCH", 12.49f, 12}, {"MOUTH", 256.0f, 255}, {"THROAT", -0.4f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parameter << " " << c.value);
        TarnwickGeneratorSpeech g(22050.0f);
        g.text = std::string("a"); // a moved string: assigning the literal trips GCC 12's -Wrestrict
        // Fetched before the change and read after it, which shows that get and shown_text look at
        // the generator's present value and not at a snapshot.
        const TweakParameter p = find(g.get_tweak_parameters(), c.parameter);
        p.set(c.value);
        EXPECT_EQ(p.get(), static_cast<float>(c.stored));
        EXPECT_EQ(p.shown_text(), std::to_string(c.stored));
    }
}

TEST_F(SpeechGeneratorTest, TextEditRestartsTheLoopFromIn) {
    TarnwickGeneratorSpeech g(22050.0f);
    g.render_speech();
    g.set_section_in(0.5f);
    // Moves the play position away from IN, so that finding it there after the edit means a
    // restart.
    for (int i = 0; i < 500; ++i) g.render();
    g.begin_edit(0);
    g.insert_char('a');
    g.end_edit();
    ASSERT_TRUE(g.player);
    EXPECT_TRUE(g.player->playing);
    EXPECT_TRUE(g.player->loop);
    // IN is a fraction of the last frame's index, taken from the new player: with 1001 frames, 0.5
    // x 1000 gives frame 500. The edit changes the length, so the start has to be worked out
    // again.
    EXPECT_EQ(g.player->section_start, static_cast<int32_t>(std::trunc(0.5f * (g.player->frame_count - 1))));
    EXPECT_EQ(g.player->position, g.player->section_start);

    // a triggered generator waits for its trigger
    g.set_playback(PLAYBACK_TRIGGERED, true);
    g.end_edit(); // no edit open: nothing
    g.begin_edit(0);
    g.end_edit();
    EXPECT_FALSE(g.player->playing);
    EXPECT_FALSE(g.playing);
}

// ---- parameters and JSON --------------------------------------------------------------------

TEST_F(SpeechGeneratorTest, ParameterListAndTextDisplay) {
    TarnwickGeneratorSpeech g(22050.0f);
    std::vector<std::string> names;
    for (const auto& p : g.get_tweak_parameters()) names.push_back(p.name);
    // The order is part of the check, not just the set of names.
    const std::vector<std::string> expected = {"TEXT", "PLAYBACK", "SPEED", "PITCH", "MOUTH",  "THROAT",
                                               "SING", "PHONEMES", "IN",    "OUT",   "CROSSFADE", "VOLUME",
                                               "CUTOFF", "Q",      "RADIUS", "CURVE", "MUTE"};
    EXPECT_EQ(names, expected);

    TweakParameter text = find(g.get_tweak_parameters(), "TEXT");
    EXPECT_EQ(text.kind, TweakParameter::TEXT);
    // A text has no number to read or write, so code that walks the list must test for a getter
    // and setter before calling them.
    EXPECT_FALSE(text.get);
    EXPECT_FALSE(text.set);
    EXPECT_EQ(text.shown_text(), "tarnwick");
    // The parameter fetched above follows the generator: the display changes without fetching the
    // list again.
    g.text.clear();
    EXPECT_EQ(text.shown_text(), "-");
    g.editing = true;
    EXPECT_EQ(text.shown_text(), "");
    text.step_by(1, false); // stepping a text does nothing
    // Listing, showing, clearing the field directly and stepping have all left the synthesizer
    // alone.
    EXPECT_TRUE(requests.empty());
}

// Saves a generator with changed values, loads it into a fresh one and compares both the state and
// the JSON written again. The synthesizer looks at the loading generator from inside the call,
// which fixes the order: speech first, then the sampler's own values, which need a player to act
// on.
TEST_F(SpeechGeneratorTest, JsonRoundTripRendersBeforeTheSamplersLoad) {
    TarnwickGeneratorSpeech saved(22050.0f);
    saved.text        = "round trip";
    saved.voice_speed = 90;
    saved.voice_pitch = 40;
    saved.mouth       = 150;
    saved.throat      = 110;
    saved.sing        = true;
    saved.render_speech();
    saved.set_section_out(0.75f);
    saved.set_section_in(0.25f);
    saved.set_loop_crossfade(0.2f);
    saved.pitch_record.base = 1.5f;
    saved.set_playback(PLAYBACK_TRIGGERED, true);
    velumo::JSONObject object;
    saved.save(object);
    EXPECT_EQ(object.getString("sample_name"), "SPEECH");
    EXPECT_EQ(object.getString("text"), "round trip");
    EXPECT_EQ(object.getInt("voice_speed"), 90);
    EXPECT_TRUE(object.getBoolean("sing"));
    EXPECT_FALSE(object.getBoolean("phonemes"));
    // A foreign name in the JSON must not win; the loaded generator is checked for SPEECH below.
    object.setString("sample_name", "somebody else's sample");

    TarnwickGeneratorSpeech loaded(22050.0f);
    requests.clear();
    // Neither value can come from a fresh generator, so the checks also fail if the synthesizer is
    // never called.
    float in_seen = -1.0f, speed_seen = -1.0f;
    set_speech_synthesizer([&](const SpeechRequest& r) {
        requests.push_back({std::string(r.text), r.phonemes, r.sing, r.voice_speed, r.voice_pitch, r.mouth,
                            r.throat, r.sample_rate});
        // Still 0 and 1 at this moment, although the JSON holds 0.25 for IN and 1.5 for the pitch
        // base.
        in_seen    = loaded.section_in; // what the sampler's load has not read yet
        speed_seen = loaded.pitch_record.base;
        return speech_synthesize(r);
    });
    loaded.load(object);

    // One render for the whole load, not one for each voice value.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "round trip");
    EXPECT_EQ(requests[0].voice_speed, 90);
    EXPECT_EQ(requests[0].voice_pitch, 40);
    EXPECT_EQ(requests[0].mouth, 150);
    EXPECT_EQ(requests[0].throat, 110);
    EXPECT_TRUE(requests[0].sing);
    EXPECT_EQ(in_seen, 0.0f);
    EXPECT_EQ(speed_seen, 1.0f);

    // the section and crossfade reached the new player; the name stays the speech's
    ASSERT_TRUE(loaded.player);
    EXPECT_EQ(loaded.sample_name, "SPEECH");
    EXPECT_FLOAT_EQ(loaded.section_in, 0.25f);
    EXPECT_FLOAT_EQ(loaded.section_out, 0.75f);
    EXPECT_FLOAT_EQ(loaded.loop_crossfade, 0.2f);
    EXPECT_FLOAT_EQ(loaded.pitch_record.base, 1.5f);
    EXPECT_EQ(loaded.playback, PLAYBACK_TRIGGERED);
    EXPECT_FALSE(loaded.player->playing);
    // Both ends are fractions of the last index: with 4001 frames, 0.25 and 0.75 of 4000 give
    // frames 1000 and 3000.
    const float last = static_cast<float>(loaded.player->frame_count - 1);
    EXPECT_EQ(loaded.player->section_start, static_cast<int32_t>(std::trunc(0.25f * last)));
    EXPECT_EQ(loaded.player->section_end, static_cast<int32_t>(std::trunc(0.75f * last)));
    EXPECT_EQ(loaded.player->frame_count, saved.player->frame_count);

    velumo::JSONObject again;
    loaded.save(again);
    // Undoes the foreign name, so the two objects can be compared as written text, without listing
    // every key.
    object.setString("sample_name", "SPEECH");
    EXPECT_EQ(velumo::write_json_object(again, 2, 0), velumo::write_json_object(object, 2, 0));
}

TEST_F(SpeechGeneratorTest, LoadClampsVoiceValues) {
    struct Case {
        const char* json;
        int         speed, pitch, mouth, throat;
    };
    // Loading cuts fractions off where the parameter setters round: 12.7 becomes 12, and 0.5
    // becomes 0 and is then raised to the speed's floor of 1. A null counts like an absent key and
    // leaves the default, while a string is taken as 0 and so replaces it. The defaults seen here
    // are 72, 64, 128 and 128.
    const Case cases[] = {
        {R"({"voice_speed": 300, "voice_pitch": -3, "mouth": 999, "throat": 12.7})", 255, 0, 255, 12},
        {R"({"voice_speed": 0, "voice_pitch": 255, "mouth": 0, "throat": 256})", 1, 255, 0, 255},
        {R"({"voice_speed": -4})", 1, 64, 128, 128},
        {R"({"voice_speed": 0.5, "voice_pitch": "loud"})", 1, 0, 128, 128}, // a string reads as 0
        {R"({"voice_speed": null})", 72, 64, 128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        velumo_test::LogCapture log;
        TarnwickGeneratorSpeech g(22050.0f);
        g.load(*json(c.json));
        EXPECT_EQ(g.voice_speed, c.speed);
        EXPECT_EQ(g.voice_pitch, c.pitch);
        EXPECT_EQ(g.mouth, c.mouth);
        EXPECT_EQ(g.throat, c.throat);
        EXPECT_EQ(g.text, "tarnwick"); // absent keys keep their values
        // Even an object without a text leaves the generator with a player.
        EXPECT_TRUE(g.player);
    }
}

// ---- the lock discipline --------------------------------------------------------------------

namespace {

// Ticks a generator in blocks of 64 samples, each under the scene lock, like
// the audio loop; counts the blocks.
class SimulatedAudioThread {
public:
    explicit SimulatedAudioThread(TarnwickGenerator& g) : generator_(g), thread_([this] { run(); }) {}
    // The flag is read between blocks, so the current block is finished first. Whoever destroys
    // this object must not hold the scene lock: run() would wait for it and join() would never
    // return.
    ~SimulatedAudioThread() {
        stop_ = true;
        thread_.join();
    }
    long blocks() const { return blocks_.load(); }

    // Waits until `more` blocks beyond `from` were ticked; false after a long
    // time without progress (a deadlock guard, not a timing measurement).
    bool wait_for_blocks(long from, long more) const {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (blocks() < from + more) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    void run() {
        while (!stop_) {
            // Asked for again on every block, so a lock installed meanwhile is used from the next
            // block on; the reference makes sure the same lock is released that was taken.
            SceneLock& lock = scene_lock();
            lock.lock();
            for (int i = 0; i < 64; ++i) generator_.render();
            lock.unlock();
            // Counted after the unlock, so a counted block has already given the lock back.
            ++blocks_;
            // Gives a thread that waits for the lock a chance before the next block takes it
            // again.
            std::this_thread::yield();
        }
    }

    TarnwickGenerator& generator_;
    std::atomic<bool>  stop_{false};
    std::atomic<long>  blocks_{0};
    // Must stay the last member: members are initialised in the order of declaration, and the
    // thread may enter run() at once, where it uses the three above.
    std::thread        thread_;
};

// Whole sentences of 62 characters are added until 900 is reached, which makes 15 of them and 930
// characters.
std::string long_text() {
    std::string text;
    while (text.size() < 900) text += "the audio thread keeps playing while this sentence is spoken. ";
    return text;
}

} // namespace

TEST_F(SpeechGeneratorTest, AudioThreadKeepsTickingWhileALongTextSynthesizes) {
    TarnwickGeneratorSpeech g(44100.0f);
    // Rendered before the audio thread exists, so that thread has a player from its first block.
    g.render_speech();
    const Player* first = g.player.get();

    // Both flags start at the failing value, so a synthesizer that is never called cannot pass the
    // test.
    bool lock_held_in_synthesis = true;
    bool advanced               = false;
    // Declared after g and therefore destroyed before it: the thread is joined while its generator
    // still lives.
    SimulatedAudioThread audio(g);
    set_speech_synthesizer([&](const SpeechRequest& r) {
        // Has to be asked inside the call, because the answer concerns the thread that
        // synthesizes.
        lock_held_in_synthesis = scene_mutex.held_by_this_thread();
        const long at_start    = audio.blocks();
        auto player            = speech_synthesize(r);
        // the audio thread must get through blocks before this synthesis ends
        advanced = audio.wait_for_blocks(at_start, 3);
        return player;
    });

    // the editor's road: a parameter setter called while the key command holds the lock
    {
        MainThreadSceneLock editor;
        // Writing the field renders nothing; the PITCH change that follows synthesizes the long
        // text.
        g.text = long_text();
        find(g.get_tweak_parameters(), "PITCH").set(90.0f);
        EXPECT_TRUE(scene_mutex.held_by_this_thread()); // given back to the editor
    }
    EXPECT_FALSE(lock_held_in_synthesis);
    EXPECT_TRUE(advanced);
    ASSERT_TRUE(g.player);
    EXPECT_NE(g.player.get(), first);
    EXPECT_GT(peak_of(*g.player), 0.05f);

    // the load road: a generator not yet in the scene, loaded without the lock
    lock_held_in_synthesis = true;
    advanced               = false;
    velumo::JSONObject object;
    {
        // g is still being ticked by the audio thread, so it is read under the lock.
        MainThreadSceneLock saving;
        g.save(object);
    }
    TarnwickGeneratorSpeech loaded(44100.0f);
    loaded.load(object);
    EXPECT_FALSE(lock_held_in_synthesis);
    EXPECT_TRUE(advanced);
    EXPECT_FALSE(scene_mutex.held_by_this_thread());
    // The same text, voice values and rate give the same length.
    EXPECT_EQ(loaded.player->frame_count, g.player->frame_count);
}

TEST_F(SpeechGeneratorTest, PlayerIsSwappedOnlyUnderTheLock) {
    // a lock that logs its events and the player the generator held at each
    struct LoggingLock final : SceneLock {
        // A real mutex does the locking; this class adds the log around it.
        SceneMutex                 mutex;
        const TarnwickGeneratorSpeech* generator = nullptr;
        std::vector<std::string>*  events        = nullptr;
        // Gets one entry per lock or unlock. The events list also holds the synthesizer's entries,
        // so the indices of the two do not match.
        std::vector<const Player*> players;
        void lock() override {
            // Taken before logging, and in unlock released after logging, so both read the
            // generator's player while the lock is held.
            mutex.lock();
            events->push_back("lock");
            players.push_back(generator->player.get());
        }
        void unlock() override {
            events->push_back("unlock");
            players.push_back(generator->player.get());
            mutex.unlock();
        }
        bool held_by_this_thread() const override { return mutex.held_by_this_thread(); }
    };

    std::vector<std::string> events;
    TarnwickGeneratorSpeech g(22050.0f);
    g.render_speech();
    LoggingLock lock;
    lock.generator = &g;
    lock.events    = &events;
    // Installed after both pointers are set, since lock() dereferences them, and after the first
    // render, which is not to be logged.
    set_scene_lock(&lock);
    set_speech_synthesizer([&](const SpeechRequest& r) {
        events.push_back(lock.held_by_this_thread() ? "synthesize locked" : "synthesize");
        return speech_synthesize(r);
    });

    const Player* old_player = g.player.get();
    g.render_speech(); // caller without the lock
    // The slow synthesis comes first, without the lock, which is then taken for the swap alone.
    EXPECT_EQ(events, (std::vector<std::string>{"synthesize", "lock", "unlock"}));
    // The old player at the lock and the new one at the unlock put the swap between the two.
    EXPECT_EQ(lock.players, (std::vector<const Player*>{old_player, g.player.get()}));

    events.clear();
    lock.players.clear();
    old_player = g.player.get();
    scene_lock().lock(); // caller with the lock, as the editor
    g.text = "again";
    g.render_speech();
    scene_lock().unlock();
    // The first lock and the last unlock are the caller's. Between them the render lets go,
    // synthesizes, and takes the lock back for the swap, leaving the caller as the holder it was.
    EXPECT_EQ(events, (std::vector<std::string>{"lock", "unlock", "synthesize", "lock", "unlock"}));
    // still the old player when the lock came back, the new one when it was let go
    EXPECT_EQ(lock.players, (std::vector<const Player*>{old_player, old_player, old_player, g.player.get()}));
}

// Runs without the fixture, so it has to put the default lock back itself.
TEST(SceneLock, KnowsItsHolderAndTheGuardsNest) {
    SceneMutex lock;
    set_scene_lock(&lock);
    EXPECT_EQ(&scene_lock(), &lock);
    {
        const MainThreadSceneLock outer;
        EXPECT_TRUE(lock.held_by_this_thread());
        // Starts as true, so the check fails unless the other thread really answered; the join
        // makes the answer visible here.
        bool seen_elsewhere = true;
        std::thread([&] { seen_elsewhere = lock.held_by_this_thread(); }).join();
        EXPECT_FALSE(seen_elsewhere);
        {
            const MainThreadSceneLock inner; // takes nothing: this thread holds it
            EXPECT_TRUE(lock.held_by_this_thread());
            {
                // One release frees the lock despite two guards, because the inner guard took
                // nothing.
                const SceneLockRelease released;
                EXPECT_FALSE(lock.held_by_this_thread());
                EXPECT_TRUE(lock.try_lock()); // really free
                // Needed before the scope ends, where the release takes the lock back for the
                // outer guard.
                lock.unlock();
            }
            EXPECT_TRUE(lock.held_by_this_thread());
        }
        EXPECT_TRUE(lock.held_by_this_thread());
    }
    EXPECT_FALSE(lock.held_by_this_thread());
    {
        // Released by a thread that holds nothing, it must not take the lock at its end either,
        // which the check after the scope covers.
        const SceneLockRelease nothing_to_release;
        EXPECT_FALSE(lock.held_by_this_thread());
    }
    EXPECT_FALSE(lock.held_by_this_thread());
    set_scene_lock(nullptr);
    // Installing nullptr brings back the default, the global scene_mutex.
    EXPECT_EQ(&scene_lock(), &scene_mutex);
}
