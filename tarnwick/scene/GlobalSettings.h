#pragma once
// TarnwickGlobalSettings: the settings of a whole project, its fourteen tweak
// parameters, its "global" JSON form and the note names.
//
// Threads: the record has no lock of its own. The audio thread reads `bpm`,
// `master`, `quantize`, `retrigger`, `snap`, `grid` and the three reverb values
// while it renders a chunk holding `scene_mutex`; the main thread changes every
// field only while it holds `scene_mutex` (parameter steps, project load, NEW,
// undo and redo assign fields or the whole record under the lock; the set-up
// hook sets `snap` and `grid` before audio starts). `sample` is read and written
// by the main thread only. So: no atomics, every audio-read field changes under
// the scene lock.
//
// Invariants kept by every setter and by `load`: `scale` indexes `named_scales`,
// `root` indexes `note_names`, `quantize` indexes `quantize_divisions`, and every
// float is finite and within its parameter's range.
#include <string>
#include <vector>

#include "tarnwick/scene/TweakParameter.h"

namespace velumo {
class JSONObject;
}

namespace tarnwick {

// ranges of the number parameters (also the clamps of `load`)
struct GlobalRange {
    float lo, hi;
};
constexpr GlobalRange tune_range{400.0f, 480.0f};
constexpr GlobalRange grid_range{1.0f, 1000.0f};
constexpr GlobalRange bpm_range{20.0f, 300.0f};
constexpr GlobalRange master_range{0.0f, 4.0f};
constexpr GlobalRange reverb_range{0.0f, 1.0f};

// the index of "MAJOR_CHORD_7" in named_scales, and of "1" in quantize_divisions
int default_scale_index();
int default_quantize_index();

// "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"
const std::vector<std::string>& note_names();

struct TarnwickGlobalSettings {
    // "audio": read by the audio thread while it holds scene_mutex, so changed only under it
    std::string sample;                                     // main thread only
    int         scale            = default_scale_index();   // main thread (creation, FREQUENCY steps)
    int         root             = 0;                       // "C"
    float       tune             = 440.0f;                  // Hz of note 69
    bool        snap             = true;                    // audio (stereo listener orientation)
    float       grid             = 32.0f;                   // audio; scene units
    bool        explode_on_hover = true;                    // main thread only
    bool        retrigger        = true;                    // audio
    float       bpm              = 120.0f;                  // audio
    int         quantize         = default_quantize_index(); // audio (restarts)
    float       master           = 1.0f;                    // audio
    float       reverb_wet       = 0.3333f;                 // audio; the float nearest 0.3333
    float       reverb_room      = 0.5f;                    // audio
    float       reverb_damp      = 0.5f;                    // audio

    TarnwickGlobalSettings() = default;

    // The 14 parameters SAMPLE .. REVERB_DAMP bound to this object (the list
    // must not outlive it). Setters ignore NaN and invalid indices and clamp numbers.
    std::vector<TweakParameter> get_tweak_parameters();
    TweakParameter              reverb_tweak_parameter(std::string name, float& value);

    // writes the fields into an empty object (the project's "global")
    void save(velumo::JSONObject& out) const;
    // defaults first, then the keys present; never leaves an invalid index or a
    // non-finite or out-of-range number (see LoadNumbers.h for the warnings)
    void load(const velumo::JSONObject& in);

    // the BPM parameter's text: bpm with one decimal, two blanks, the beat within the bar
    std::string bpm_text() const;
};

// The division index for a stored number of beats: the division with the
// smallest |log2(beats / q)| (first on a tie) for q > 0; "1" for 0; "1/16" for
// q < 0; the default for a value that is not finite.
int quantize_index_for_beats(float q);

} // namespace tarnwick
