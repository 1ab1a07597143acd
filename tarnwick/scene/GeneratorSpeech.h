#pragma once
// TarnwickGeneratorSpeech: a sampler generator whose sample is its own text,
// spoken by the speech synthesizer with four voice values, optionally sung or
// read as phoneme code. Every change of text, voice, SING or PHONEMES renders
// a new player, which then plays like any sample (section, crossfade, speed
// modulation, filter, CONTINUOUS or TRIGGERED).
//
// Which thread does what: synthesis can take a long time for a long text, so
// `render_speech` runs in two steps on the main thread. `prepare_speech`
// synthesizes without the scene lock (when the caller, say the parameter
// editor inside a key command, holds it, it is let go for the duration):
// meanwhile the audio thread keeps ticking the scene and playing the old
// player, which nothing on the main thread touches then. `install_speech`
// then takes the lock (or keeps the caller's) only to swap the players, so
// the audio thread never sees a half-installed one and the old one is freed
// while no tick can be reading it (SceneLock.h).
#include <functional>
#include <memory>

#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/TextEditable.h"
#include "tarnwick/speech/SpeechSynthesize.h"

namespace tarnwick {

// What speech generators call to synthesize: speech_synthesize unless another
// was installed (tests count calls or hold the main thread inside one).
using SpeechSynthesizer = std::function<std::unique_ptr<velumo::SamplerT<float>>(const SpeechRequest&)>;
// Installs `synthesizer`; an empty one restores speech_synthesize. Main thread.
void set_speech_synthesizer(SpeechSynthesizer synthesizer);

class TarnwickGeneratorSpeech : public TarnwickGeneratorSampler, public TarnwickTextEditable {
public:
    int  voice_speed = 72;  // 1..255, larger is slower
    int  voice_pitch = 64;  // 0..255, larger is lower
    int  mouth       = 128; // 0..255
    int  throat      = 128; // 0..255
    bool sing        = false;
    bool phonemes    = false; // the text is phoneme code, not English

    // The initial values; renders nothing yet (creation calls render_speech).
    explicit TarnwickGeneratorSpeech(float rate);
    ~TarnwickGeneratorSpeech() override;

    std::string type_id() const override { return "generator_speech"; }
    std::string display_name() const override { return "Generator Speech"; }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void        save(velumo::JSONObject& out) override;
    void        load(const velumo::JSONObject& in) override;
    virtual void update_speech() { render_speech(); }

    // TarnwickTextEditable: an edit of the text has ended
    void text_changed() override { render_speech(); }

    // Replaces the player by the speech of the current text and voice, named
    // "SPEECH"; the 2-frame silent player when the text is empty or the
    // synthesizer gives nothing. Playback restarts (see install_player).
    // Main thread, with or without the scene lock held.
    void render_speech();

    // The slow half of render_speech: synthesizes without the scene lock.
    std::unique_ptr<Player> prepare_speech() const;
    // The quick half: installs the player under the scene lock.
    void install_speech(std::unique_ptr<Player> speech);

    // What the synthesizer reads of this generator. The request views
    // `text_copy`, which the caller keeps alive through the call.
    SpeechRequest speech_request(const std::string& text_copy) const;

    // SPEED (minimum 1), PITCH, MOUTH, THROAT: steps 1/10, minimum..255; a
    // set value is rounded and clamped and renders only when it changed.
    TweakParameter voice_tweak_parameter(const std::string& name, int TarnwickGeneratorSpeech::*field, int minimum);
};

// 2 frames of silence at trunc(rate), owned by the player, section 0..1, no interpolation.
std::unique_ptr<velumo::SamplerT<float>> silent_speech_player(float rate);

} // namespace tarnwick
