// Rendering tables: the wave tables, the level
// scale, the stress pitch offsets, the output steps and the mouth and
// throat tables.
//
// Derivation: every value here is one of the renderer's fixed reference
// values; the sine table is computed (the integer nearest to
// 127 x sin(2 pi i / 256)).
#include "tarnwick/speech/SpeechData.h"

#include <cmath>

namespace tarnwick {

const uint8_t speech_amplitude_scale[17] = {0, 1, 2, 2, 2, 3, 3, 4, 4, 5, 6, 8, 9, 11, 13, 15, 0};
const int8_t speech_stress_pitch[11] = {0, 0, -32, -26, -20, -13, -7, 0, 6, 12, 6};
const int speech_output_step[5][5] = {
    {162, 167, 167, 127, 128}, {226, 60, 60, 0, 0}, {225, 60, 59, 0, 0}, {200, 0, 0, 54, 55}, {199, 0, 0, 54, 54},
};
const uint8_t speech_mouth_table[31] = {
    10, 14, 19, 24, 27, 23, 21, 16, 20, 14, 18, 14, 18, 18, 16, 13, 15, 11, 18, 14, 11, 9, 6, 6, 6, // 5..29
    19, 27, 21, 27, 18, 13,                                                                        // 48..53
};
const uint8_t speech_throat_table[31] = {
    84, 73, 67, 63, 40, 44, 31, 37, 45, 73, 49, 36, 30, 51, 37, 29, 69, 24, 50, 30, 24, 83, 46, 54, 86, // 5..29
    72, 39, 31, 43, 30, 34,                                                                            // 48..53
};

void speech_fill_wave_tables(int8_t (&sine)[256], int8_t (&rectangle)[256]) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; ++i) {
        sine[i] = static_cast<int8_t>(std::lround(127.0 * std::sin(2.0 * pi * i / 256.0)));
        rectangle[i] = static_cast<int8_t>(i < 128 ? -112 : 112);
    }
}

} // namespace tarnwick
