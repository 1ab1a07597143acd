// The speech generator: rendering its text in two steps, its voice
// parameters and its JSON.
#include "tarnwick/scene/GeneratorSpeech.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/SceneLock.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

namespace {

const char* const speech_sample_name = "SPEECH";

// The synthesizer lives in a function-local static, made empty at the first call. The reference
// lets set_speech_synthesizer overwrite it in place; nothing here guards it, so both sides belong
// on the main thread.
SpeechSynthesizer& installed_synthesizer() {
    static SpeechSynthesizer synthesizer;
    return synthesizer;
}

std::unique_ptr<velumo::SamplerT<float>> synthesize(const SpeechRequest& request) {
    const SpeechSynthesizer& synthesizer = installed_synthesizer();
    // An empty std::function tests false and would throw if called, so the built-in
    // speech_synthesize takes its place.
    return synthesizer ? synthesizer(request) : speech_synthesize(request);
}

// A voice value from a file: truncated like an integer key, then clamped.
std::optional<int> load_voice_value(const velumo::JSONObject& in, std::string_view key, int minimum) {
    const auto v = load_finite_float(in, key, "TarnwickGeneratorSpeech::load");
    if (!v) return std::nullopt;
    const float whole = std::trunc(*v);
    // The limits are tested while the value is still a float, because converting one outside the
    // range of int is undefined. For voice_speed, 0.9 truncates to 0 and becomes 1, and 300
    // becomes 255.
    if (whole > 255.0f) return 255;
    if (whole < static_cast<float>(minimum)) return minimum;
    return static_cast<int>(whole);
}

} // namespace

void set_speech_synthesizer(SpeechSynthesizer synthesizer) { installed_synthesizer() = std::move(synthesizer); }

std::unique_ptr<velumo::SamplerT<float>> silent_speech_player(float rate) {
    // Two frames are the least that apply_section works on: it returns early at one, while two
    // give a last frame of 1. The array passes to the player, which frees it, so it must come from
    // new[].
    auto* frames = new float[2]{0.0f, 0.0f};
    return std::make_unique<velumo::SamplerT<float>>(frames, 2, std::trunc(rate), true);
}

TarnwickGeneratorSpeech::TarnwickGeneratorSpeech(float rate) : TarnwickGeneratorSampler(rate) {
    text        = "tarnwick";
    sample_name = speech_sample_name;
}

TarnwickGeneratorSpeech::~TarnwickGeneratorSpeech() = default;

// ---- rendering ------------------------------------------------------------------------------

SpeechRequest TarnwickGeneratorSpeech::speech_request(const std::string& text_copy) const {
    SpeechRequest request;
    request.text        = text_copy;
    request.phonemes    = phonemes;
    request.sing        = sing;
    request.voice_speed = voice_speed;
    request.voice_pitch = voice_pitch;
    request.mouth       = mouth;
    request.throat      = throat;
    request.sample_rate = sample_rate;
    return request;
}

std::unique_ptr<TarnwickGeneratorSampler::Player> TarnwickGeneratorSpeech::prepare_speech() const {
    std::unique_ptr<Player> speech;
    if (!text.empty()) {
        // the request is taken while the lock may still be held; the copy
        // outlives the synthesis whatever happens to `text` meanwhile
        const std::string   spoken  = text;
        const SpeechRequest request = speech_request(spoken);
        // Everything read from this generator for the synthesis has been copied by now. `unlocked`
        // is declared last and so destroyed first: the lock is back before `request` and `spoken`
        // go, also when the synthesis throws, since the exception is caught inside this scope.
        const SceneLockRelease unlocked; // the audio thread ticks on from here
        try {
            speech = synthesize(request);
        } catch (const std::exception& e) {
            velumo::warning("TarnwickGeneratorSpeech: speech synthesis failed: ", e.what());
            speech.reset();
        }
    }
    // Empty text, a failed synthesis and a null result all end here, so the caller gets a real
    // player in each case. install_player then takes its name, set below, as sample_name.
    if (!speech) speech = silent_speech_player(sample_rate);
    speech->name = speech_sample_name;
    return speech;
}

void TarnwickGeneratorSpeech::install_speech(std::unique_ptr<Player> speech) {
    // The lock is held for the swap alone, which also frees the old player. Synthesizing inside
    // this scope would stall the audio thread for as long as the speech takes.
    const MainThreadSceneLock locked;
    install_player(std::move(speech));
}

// The argument is complete before install_speech begins, so the slow half runs to its end before
// the lock is taken for the quick one.
void TarnwickGeneratorSpeech::render_speech() { install_speech(prepare_speech()); }

// ---- parameters -----------------------------------------------------------------------------

TweakParameter TarnwickGeneratorSpeech::voice_tweak_parameter(const std::string& name,
                                                              int TarnwickGeneratorSpeech::*field, int minimum) {
    TweakParameter p;
    p.name        = name;
    p.step        = 1.0f;
    p.coarse_step = 10.0f;
    p.min         = static_cast<float>(minimum);
    p.max         = 255.0f;
    p.get         = [this, field] { return static_cast<float>(this->*field); };
    p.set         = [this, field, minimum](float v) {
        const int value = speech_voice_value(v, minimum);
        // An unchanged value must not start a new synthesis, which would also restart playback. At
        // 250 a coarse step up gives 255 and renders; the next one is clamped to 255 again and
        // stops here.
        if (value == this->*field) return;
        this->*field = value;
        render_speech();
    };
    p.format = [this, field] { return std::to_string(this->*field); };
    return p;
}

std::vector<TweakParameter> TarnwickGeneratorSpeech::get_tweak_parameters() {
    std::vector<TweakParameter> list;

    TweakParameter spoken;
    spoken.name   = "TEXT";
    spoken.kind   = TweakParameter::TEXT;
    spoken.format = [this] { return text.empty() && !editing ? std::string("-") : text; };
    list.push_back(std::move(spoken));

    list.push_back(playback_tweak_parameter());
    // This SPEED is the voice's, not the sampler's playback rate. The sampler's own parameter list
    // is not called, so its SAMPLE and SPEED do not appear, though pitch_record still acts on the
    // finished speech.
    list.push_back(voice_tweak_parameter("SPEED", &TarnwickGeneratorSpeech::voice_speed, 1));
    list.push_back(voice_tweak_parameter("PITCH", &TarnwickGeneratorSpeech::voice_pitch, 0));
    list.push_back(voice_tweak_parameter("MOUTH", &TarnwickGeneratorSpeech::mouth, 0));
    list.push_back(voice_tweak_parameter("THROAT", &TarnwickGeneratorSpeech::throat, 0));
    // SING and PHONEMES render also when set to the value they have
    list.push_back(TweakParameter::make_bool(
        "SING", [this] { return sing; },
        [this](bool on) {
            sing = on;
            render_speech();
        }));
    list.push_back(TweakParameter::make_bool(
        "PHONEMES", [this] { return phonemes; },
        [this](bool on) {
            phonemes = on;
            render_speech();
        }));
    for (auto& p : section_tweak_parameters()) list.push_back(std::move(p));
    for (auto& p : generator_tweak_parameters()) list.push_back(std::move(p));
    return list;
}

// ---- JSON ---------------------------------------------------------------------------------

void TarnwickGeneratorSpeech::save(velumo::JSONObject& out) {
    // The sampler writes its playback rate as "speed", so the voice value needs the separate key
    // "voice_speed" to avoid overwriting it.
    TarnwickGeneratorSampler::save(out);
    out.setString("text", text);
    out.setInt("voice_speed", voice_speed);
    out.setInt("voice_pitch", voice_pitch);
    out.setInt("mouth", mouth);
    out.setInt("throat", throat);
    out.setBoolean("sing", sing);
    out.setBoolean("phonemes", phonemes);
}

void TarnwickGeneratorSpeech::load(const velumo::JSONObject& in) {
    if (in.hasKey("text")) text = in.getString("text");
    // The voice fields are all read before render_speech, which uses them; one set later would not
    // be heard until the next rendering. A key without a usable value leaves its field unchanged.
    if (const auto v = load_voice_value(in, "voice_speed", 1)) voice_speed = *v;
    if (const auto v = load_voice_value(in, "voice_pitch", 0)) voice_pitch = *v;
    if (const auto v = load_voice_value(in, "mouth", 0)) mouth = *v;
    if (const auto v = load_voice_value(in, "throat", 0)) throat = *v;
    if (in.hasKey("sing")) sing = in.getBoolean("sing");
    if (in.hasKey("phonemes")) phonemes = in.getBoolean("phonemes");

    // the speech first, so that the section and crossfade read by the
    // sampler's load apply to the new player
    render_speech();
    TarnwickGeneratorSampler::load(in);
    // the sampler's load took the saved "sample_name"; this sample is always the speech
    sample_name = speech_sample_name;
}

} // namespace tarnwick
