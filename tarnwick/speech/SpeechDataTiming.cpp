// Phoneme lengths and blending (`stressed_length`, `normal_length`,
// `blend_priority`, `blend_out_length`, `blend_in_length`).
//
// Derivation: one frame lasts `speed` ticks of 162/50 samples at 22050 Hz,
// about 10.6 ms at the default speed 72. Lengths follow typical segment
// durations of read American English: long and tense vowels 140-170 ms
// stressed, lax vowels 100-120 ms, reduced vowels (AX, IX) 40-80 ms,
// diphthong nuclei 140-170 ms plus their inserted glide, liquids and glides
// 80-110 ms, nasals 75-85 ms, stop closures 55-85 ms (voiceless longer than
// voiced) followed by a one- or two-frame release and a two-frame
// transition. Unvoiced noise always consumes two frames in the renderer, so the
// unvoiced fricatives and noisy stop parts are two frames long; the noise
// block offset sets their real duration. Blend priorities rank how strongly
// a segment imposes its transitions: vowels lowest (2), glides and liquids
// next, fricatives and stops higher, nasals highest (their boundaries are
// abrupt, one frame), punctuation above the rest of the consonants.
// The rows of pause, ".", IY, AA, R, M, S, Z, EY and the three parts of P
// are the synthesizer's fixed reference rows. UL, UM, UN hold no meaningful
// values.
#include "tarnwick/speech/SpeechData.h"

namespace tarnwick {

const SpeechTimingRow speech_timing[80] = {
    // stressed, normal, priority, out, in
    {0, 0, 0, 0, 0},      //  0 pause
    {18, 18, 31, 2, 2},   //  1 .
    {18, 18, 31, 2, 2},   //  2 ?
    {12, 12, 31, 2, 2},   //  3 ,
    {8, 8, 31, 2, 2},     //  4 -
    {11, 8, 2, 4, 4},     //  5 IY
    {10, 7, 2, 4, 4},     //  6 IH
    {11, 8, 2, 4, 4},     //  7 EH
    {14, 10, 2, 4, 4},    //  8 AE
    {15, 11, 2, 4, 4},    //  9 AA
    {11, 7, 2, 4, 4},     // 10 AH
    {15, 11, 2, 4, 4},    // 11 AO
    {10, 7, 2, 4, 4},     // 12 UH
    {7, 4, 2, 3, 3},      // 13 AX
    {7, 4, 2, 3, 3},      // 14 IX
    {14, 10, 2, 5, 5},    // 15 ER
    {12, 9, 2, 4, 4},     // 16 UX
    {14, 10, 2, 4, 4},    // 17 OH
    {10, 7, 3, 4, 3},     // 18 RX
    {10, 8, 3, 3, 3},     // 19 LX
    {8, 5, 4, 4, 4},      // 20 WX
    {8, 5, 4, 4, 4},      // 21 YX
    {9, 8, 10, 3, 4},     // 22 WH
    {10, 7, 10, 2, 3},    // 23 R
    {10, 8, 9, 2, 3},     // 24 L
    {9, 7, 8, 3, 4},      // 25 W
    {8, 6, 8, 3, 4},      // 26 Y
    {8, 7, 160, 1, 1},    // 27 M
    {8, 7, 160, 1, 1},    // 28 N
    {9, 8, 160, 1, 1},    // 29 NX
    {3, 2, 20, 1, 1},     // 30 DX
    {6, 6, 6, 0, 0},      // 31 Q
    {2, 2, 18, 1, 3},     // 32 S
    {2, 2, 18, 2, 3},     // 33 SH
    {2, 2, 18, 1, 3},     // 34 F
    {2, 2, 18, 1, 3},     // 35 TH
    {2, 2, 10, 1, 3},     // 36 /H
    {2, 2, 10, 1, 3},     // 37 /X
    {6, 6, 20, 2, 3},     // 38 Z
    {6, 6, 20, 2, 3},     // 39 ZH
    {6, 5, 20, 2, 3},     // 40 V
    {5, 5, 20, 2, 3},     // 41 DH
    {6, 6, 23, 2, 2},     // 42 CH
    {2, 2, 23, 0, 0},     // 43 CH, second part
    {5, 5, 26, 2, 2},     // 44 J
    {5, 5, 26, 1, 3},     // 45 J, second part
    {1, 1, 2, 0, 0},      // 46 internal
    {1, 1, 2, 0, 0},      // 47 internal
    {14, 13, 2, 5, 5},    // 48 EY
    {16, 12, 2, 5, 5},    // 49 AY
    {16, 12, 2, 5, 5},    // 50 OY
    {16, 12, 2, 5, 5},    // 51 AW
    {14, 11, 2, 5, 5},    // 52 OW
    {13, 10, 2, 5, 5},    // 53 UW
    {6, 6, 26, 2, 2},     // 54 B
    {1, 1, 29, 0, 0},     // 55 B, release
    {2, 2, 26, 2, 2},     // 56 B, transition
    {5, 5, 26, 2, 2},     // 57 D
    {1, 1, 29, 0, 0},     // 58 D, release
    {2, 2, 26, 2, 2},     // 59 D, transition
    {6, 6, 26, 2, 2},     // 60 G
    {1, 1, 29, 0, 0},     // 61 G, release
    {2, 2, 26, 2, 2},     // 62 G, transition
    {6, 6, 26, 2, 2},     // 63 GX
    {1, 1, 29, 0, 0},     // 64 GX, release
    {2, 2, 26, 2, 2},     // 65 GX, transition
    {8, 8, 23, 2, 2},     // 66 P
    {2, 2, 29, 0, 0},     // 67 P, release
    {2, 2, 23, 2, 2},     // 68 P, transition
    {6, 6, 23, 2, 2},     // 69 T
    {2, 2, 29, 0, 0},     // 70 T, release
    {2, 2, 23, 2, 2},     // 71 T, transition
    {7, 7, 23, 2, 2},     // 72 K
    {2, 2, 29, 0, 0},     // 73 K, release
    {2, 2, 23, 2, 2},     // 74 K, transition
    {7, 7, 23, 2, 2},     // 75 KX
    {2, 2, 29, 0, 0},     // 76 KX, release
    {2, 2, 23, 2, 2},     // 77 KX, transition
    {0, 0, 0, 0, 0},      // 78 UL (rewritten before lengths matter)
    {0, 0, 0, 0, 0},      // 79 UM
};

} // namespace tarnwick
