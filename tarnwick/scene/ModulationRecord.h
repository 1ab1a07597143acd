#pragma once
// ModulationRecord: one quantity of a generator that manipulators modulate
// (radius, cutoff, Q, volume, pitch), and its JSON form.
//
// The effective value is base x factor. Manipulators add into `offset` during
// a sample; `update_factor` turns the offset into a target factor (2^offset
// for octave records, else 1 + offset; exactly 1 for an offset of exactly 0),
// clamps it to min..max (min wins when it exceeds max) and lets the factor
// glide 0.001 of the way per sample. So a record loaded with a minimum above 1
// drifts to that minimum even with no manipulator around.
#include <cmath>
#include <string_view>

namespace velumo {
class JSONObject;
}

namespace tarnwick {

struct ModulationRecord {
    float base    = 0.0f;
    float offset  = 0.0f;
    float min     = 0.0f;
    float max     = 0.0f;
    float factor  = 1.0f;
    bool  octaves = false;

    float value() const { return base * factor; }

    // once per sample on the audio thread; inline, since every generator runs
    // it for every record on every sample
    void update_factor() {
        float target = 1.0f;
        if (offset != 0.0f) target = octaves ? std::exp2(offset) : 1.0f + offset;
        // written so that a NaN target (a NaN offset) ends at min rather than in the factor
        if (!(target >= min)) {
            target = min;
        } else if (target > max) {
            target = max;
        }
        factor += (target - factor) * 0.001f;
    }
};

// "<name>", "<name>_min", "<name>_max" (offset and factor are not stored)
void save_record(velumo::JSONObject& out, std::string_view name, const ModulationRecord& record);
// Each of the three keys only when present and finite; afterwards a minimum
// above the maximum is exchanged with it.
void load_record(const velumo::JSONObject& in, std::string_view name, ModulationRecord& record);

} // namespace tarnwick
