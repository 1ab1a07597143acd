#pragma once
// Notes of the global scale: scale degree to note, note to frequency, and
// the coarse stepper of the oscillator's FREQUENCY parameter.
//
// Notes are MIDI numbers; note 69 sounds at TUNE hertz. The stepper moves
// one scale note per call whatever the step count (only its sign counts) and
// always lands on a scale note, so up-then-down from an off-scale frequency
// ends on the scale, not where it began. Main thread (reads the settings).
#include <cstdint>
#include <vector>

namespace tarnwick {

// root + 12 x floor(k / N) + S[k mod N], with k mod N in 0..N-1; the root when S is empty
double scale_degree_to_note(const std::vector<uint8_t>& semitones, int64_t degree, double root);

// tune x 2^((note - 69) / 12) and its inverse
double note_to_frequency(double note, double tune);
double frequency_to_note(double frequency, double tune);

// The next scale note above (n > 0) or below (n < 0) the frequency, in the
// global SCALE, ROOT and TUNE; n = 0 leaves it. The result is clamped to
// 0 .. 20,000 Hz in every case (NaN gives 0).
float step_frequency_in_scale(int n, float frequency);

} // namespace tarnwick
