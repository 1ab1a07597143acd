// Scale degrees, note frequencies and stepping a frequency along the scale.
#include "tarnwick/scene/FrequencyStepping.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/MusicalScales.h"
#include "tarnwick/scene/TransportClock.h"

namespace tarnwick {

namespace {
// Turns degrees of a scale into notes and notes into frequencies, and moves a frequency to the
// neighbouring scale note. The stepper goes from frequency to note, searches degree by degree in
// note space, then converts back and clamps.
constexpr float max_stepped_frequency = 20000.0f;
constexpr double note_tolerance       = 0.001; // semitones

// The negated test also catches NaN, which fails every comparison.
float clamp_frequency(float f) { return !(f >= 0.0f) ? 0.0f : std::min(f, max_stepped_frequency); }
} // namespace

double scale_degree_to_note(const std::vector<uint8_t>& semitones, int64_t degree, double root) {
    const auto n = static_cast<int64_t>(semitones.size());
    if (n == 0) return root;
    int64_t octave = degree / n;
    int64_t index  = degree % n;
    // Division truncates toward zero, so negative degrees need a correction: with 7 notes, degree
    // -1 gives octave 0, index -1, and becomes octave -1, index 6.
    if (index < 0) {
        index += n;
        --octave;
    }
    return root + 12.0 * static_cast<double>(octave) + semitones[static_cast<size_t>(index)];
}

double note_to_frequency(double note, double tune) { return tune * std::exp2((note - 69.0) / 12.0); }
double frequency_to_note(double frequency, double tune) { return 12.0 * std::log2(frequency / tune) + 69.0; }

float step_frequency_in_scale(int n, float frequency) {
    const TarnwickGlobalSettings& settings = global_settings();
    const auto&                   scales   = named_scales();
    if (n == 0 || settings.scale < 0 || static_cast<size_t>(settings.scale) >= scales.size() ||
        !std::isfinite(frequency)) {
        return clamp_frequency(frequency);
    }
    const std::vector<uint8_t>& s = scales[static_cast<size_t>(settings.scale)].semitones;
    const auto                  count = static_cast<int64_t>(s.size());
    if (count == 0) return clamp_frequency(frequency);

    const double tune = settings.tune;
    const double root = settings.root;
    // log2 of 0 is minus infinity, which cannot be cast to a degree, so a very low finite note
    // stands in.
    const double m    = frequency > 0.0f ? frequency_to_note(frequency, tune) : -1000.0;
    const auto   o    = static_cast<int64_t>(std::floor((m - root) / 12.0));

    int64_t k = 0;
    if (n > 0) {
        // With root 0, scale {0, 4, 7} and m = 64, o is 5; k runs from 15 (note 60) past 16 (64)
        // to 17 (67). The tolerance keeps rounding from returning the starting note.
        k = o * count;
        while (scale_degree_to_note(s, k, root) <= m + note_tolerance) ++k;
    } else {
        // Starts one octave higher and walks down: in the same example 72, 67, 64, then 60.
        k = o * count + count;
        while (scale_degree_to_note(s, k, root) >= m - note_tolerance) --k;
    }
    const double f = note_to_frequency(scale_degree_to_note(s, k, root), tune);
    return clamp_frequency(static_cast<float>(f));
}

} // namespace tarnwick
