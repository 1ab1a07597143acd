#pragma once
// TweakParameter: a named, typed handle on one editable value.
//
// A parameter holds no value itself: it reads and writes through `get` and
// `set`, so a list can be rebuilt at any time and always shows the present
// state. The callables capture their owner by pointer; a parameter must not be
// used after its owner is destroyed (the editor rebuilds its list whenever it
// shows or steps it). Built, stepped, shown and set on the main thread; the
// owner's setter runs while the editor holds `scene_mutex` for scene entities
// and for the global settings (a speech generator's setters let it go while
// they synthesize and take it back before they return: GeneratorSpeech.h).
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tarnwick {

class TweakParameter {
public:
    enum Kind : int32_t { NUMBER = 0, BOOL = 1, ENUM = 2, TEXT = 3 };

    std::string                        name;
    int32_t                            kind = NUMBER;
    std::function<float()>             get;
    std::function<void(float)>         set;
    float                              step        = 1.0f;
    float                              coarse_step = 10.0f;
    float                              min         = -std::numeric_limits<float>::infinity();
    float                              max         = std::numeric_limits<float>::infinity();
    bool                               exponential = false;
    std::function<std::string()>       format;
    std::vector<std::string>           options;
    std::function<void(int)>           coarse_stepper;
    float                              input_scale = 1.0f;
    bool                               typed_entry = true;

    // kind BOOL: get gives 1 or 0, set(v) stores v > 0.5
    static TweakParameter make_bool(std::string name, std::function<bool()> getter,
                                    std::function<void(bool)> setter);
    // kind ENUM over the options: get gives the index, set rounds halves away from zero
    // (a value that is not finite or lies beyond the int range is not passed on)
    static TweakParameter make_enum(std::string name, std::vector<std::string> options,
                                    std::function<int()> getter, std::function<void(int)> setter);

    // Named step_by because the fine step field is already called `step`.
    // Changes the value by n steps (coarse: the coarse step or the coarse stepper).
    // Does nothing without `get` or `set`, for TEXT, for an ENUM without options,
    // and when the stepped value would be NaN.
    void step_by(int n, bool coarse);

    // The text the editor shows: `format` when set; "" without `get`; otherwise
    // BOOL "ON"/"OFF", ENUM the option at the rounded index or "-", else two decimals.
    std::string shown_text() const;
};

// The CURVE parameter shared by generators and manipulators: step 0.1, coarse 1,
// range -10..10, shown with one decimal. The owner's setter clamps.
TweakParameter tarnwick_curve_tweak_parameter(std::function<float()> getter, std::function<void(float)> setter);

// The text of a linear gain: "0.50 ( -6.0dB )", "1.00->0.25 ( -12.0dB )", "0.00 ( -INFdB )".
std::string format_gain(float value, float modulated);

// Rounds halves away from zero into `out`; false (out untouched) for NaN,
// infinities and values beyond the int32 range.
bool round_to_int(double value, int& out);

} // namespace tarnwick
