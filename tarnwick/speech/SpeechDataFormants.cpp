// Formant phase increments and levels (`formant1`..`formant3`,
// `amplitude1`..`amplitude3`).
//
// Derivation: a voiced tick writes five samples and advances 162/50 samples
// at 22050 Hz, so the oscillators step 22050 / 3.24 = 6806 times a second;
// on the 256-step wave tables an increment of 1 is 6806 / 256 = 26.6 Hz, and
// an increment is round(frequency / 26.6). The frequencies are textbook
// formant values of an adult male voice (Peterson and Barney style vowel
// averages; consonant loci: labial F2 about 700-800 Hz, alveolar about
// 1700-1800 Hz, velar before front vowels about 2300 Hz and before back
// vowels about 1300 Hz; nasal murmur F1 about 250 Hz). For the vowels,
// liquids, glides and nasals (codes 5-29 and 48-53) F1 and F2 are rewritten
// per synthesis from the renderer's mouth and throat tables; the entries
// here repeat those tables' values with the lowest bit cleared, which is
// what the default voice gives. Levels (0..15) follow relative formant
// amplitudes: open vowels strongest, F3 weak for back vowels, stronger for
// front vowels; nasals carry the murmur in F1 only; voiced fricatives a
// weak voice bar; voiced stop closures a weaker one; unvoiced segments 0
// (their sound is noise). The rows of pause, ".", IY, AA, R, M, S, Z, EY
// and the parts of P are the synthesizer's fixed reference rows.
#include "tarnwick/speech/SpeechData.h"

namespace tarnwick {

const SpeechFormantRow speech_formants[80] = {
    // F1, F2, F3 (increments), A1, A2, A3 (levels)
    {0, 0, 0, 0, 0, 0},        //  0 pause
    {19, 67, 91, 0, 0, 0},     //  1 .
    {19, 67, 91, 0, 0, 0},     //  2 ?
    {19, 67, 91, 0, 0, 0},     //  3 ,
    {19, 67, 91, 0, 0, 0},     //  4 -
    {10, 84, 110, 13, 10, 8},  //  5 IY  270/2290/2920 Hz
    {14, 72, 96, 14, 11, 8},   //  6 IH  390/1990/2550
    {18, 66, 93, 14, 12, 8},   //  7 EH  530/1840/2480
    {24, 62, 91, 15, 13, 6},   //  8 AE  660/1720/2410
    {26, 40, 89, 15, 13, 1},   //  9 AA  730/1090/2440
    {22, 44, 90, 15, 12, 3},   // 10 AH  640/1190/2390
    {20, 30, 91, 15, 11, 2},   // 11 AO  570/840/2410
    {16, 36, 84, 14, 10, 2},   // 12 UH  440/1020/2240
    {20, 44, 94, 14, 11, 4},   // 13 AX  500/1500/2500
    {14, 72, 98, 13, 11, 6},   // 14 IX  400/1900/2600
    {18, 48, 64, 14, 12, 6},   // 15 ER  490/1350/1690
    {14, 36, 87, 13, 9, 4},    // 16 UX  (fronted UW) 350/1300/2300
    {18, 30, 90, 15, 10, 1},   // 17 OH  500/900/2400
    {18, 50, 60, 13, 12, 5},   // 18 RX  (post-vocalic R) F3 1600
    {16, 36, 94, 13, 9, 2},    // 19 LX  (dark L)
    {12, 28, 83, 13, 8, 1},    // 20 WX  (glide to W)
    {14, 68, 109, 13, 10, 6},  // 21 YX  (glide to Y) F3 2900
    {10, 24, 83, 10, 6, 0},    // 22 WH
    {18, 50, 60, 12, 10, 5},   // 23 R
    {14, 30, 98, 13, 8, 1},    // 24 L   F3 2600
    {10, 24, 83, 12, 7, 0},    // 25 W
    {8, 82, 113, 13, 10, 6},   // 26 Y   F3 3000
    {6, 46, 81, 12, 3, 0},     // 27 M
    {6, 54, 94, 12, 4, 0},     // 28 N   F3 2500
    {6, 86, 102, 12, 5, 0},    // 29 NX  F3 2700
    {9, 64, 98, 12, 6, 2},     // 30 DX  tap: 250/1700/2600
    {19, 56, 94, 0, 0, 0},     // 31 Q   silent, neutral targets
    {6, 73, 99, 0, 0, 0},      // 32 S
    {6, 68, 98, 0, 0, 0},      // 33 SH  locus 1800/2600
    {6, 26, 81, 0, 0, 0},      // 34 F   labial locus
    {6, 53, 94, 0, 0, 0},      // 35 TH  dental locus 1400
    {14, 48, 90, 0, 0, 0},     // 36 /H  neutral vowel targets
    {14, 40, 80, 0, 0, 0},     // 37 /X  back vowel targets
    {9, 51, 93, 11, 3, 0},     // 38 Z
    {10, 68, 98, 11, 4, 0},    // 39 ZH
    {8, 30, 84, 11, 3, 0},     // 40 V   labial locus 800
    {9, 53, 94, 11, 4, 0},     // 41 DH
    {6, 68, 98, 0, 0, 0},      // 42 CH  closure
    {6, 68, 98, 0, 0, 0},      // 43 CH  frication (noise)
    {6, 68, 98, 6, 2, 0},      // 44 J   voiced closure
    {10, 68, 98, 11, 4, 0},    // 45 J   voiced frication
    {19, 56, 94, 0, 0, 0},     // 46 internal
    {19, 56, 94, 0, 0, 0},     // 47 internal
    {18, 72, 90, 14, 14, 9},   // 48 EY
    {26, 38, 92, 15, 13, 4},   // 49 AY  nucleus as AA
    {20, 30, 90, 15, 11, 3},   // 50 OY  nucleus as AO
    {26, 42, 90, 15, 12, 3},   // 51 AW  nucleus as AA
    {18, 30, 87, 15, 11, 2},   // 52 OW
    {12, 34, 85, 14, 9, 2},    // 53 UW
    {6, 26, 81, 6, 2, 0},      // 54 B   voiced closure, labial locus
    {6, 26, 81, 10, 4, 1},     // 55 B   release
    {8, 30, 84, 12, 8, 3},     // 56 B   transition
    {6, 68, 98, 6, 2, 0},      // 57 D   alveolar locus 1800
    {6, 68, 98, 10, 6, 3},     // 58 D   release
    {8, 62, 96, 12, 9, 4},     // 59 D   transition
    {6, 86, 104, 6, 2, 0},     // 60 G   velar before front vowels 2300
    {6, 86, 104, 10, 7, 4},    // 61 G   release
    {8, 80, 100, 12, 9, 5},    // 62 G   transition
    {6, 49, 75, 6, 2, 0},      // 63 GX  velar before back vowels 1300
    {6, 49, 75, 10, 7, 3},     // 64 GX  release
    {8, 49, 80, 12, 8, 3},     // 65 GX  transition
    {6, 26, 81, 0, 0, 0},      // 66 P
    {6, 26, 81, 0, 0, 0},      // 67 P   release (noise)
    {6, 26, 81, 0, 0, 0},      // 68 P   transition
    {6, 68, 98, 0, 0, 0},      // 69 T
    {6, 68, 98, 0, 0, 0},      // 70 T   release (noise)
    {6, 68, 98, 0, 0, 0},      // 71 T   transition
    {6, 86, 104, 0, 0, 0},     // 72 K
    {6, 86, 104, 10, 9, 13},   // 73 K   burst: energy near F2/F3
    {8, 80, 100, 6, 5, 8},     // 74 K   aspirated transition
    {6, 49, 75, 0, 0, 0},      // 75 KX
    {6, 49, 75, 10, 10, 10},   // 76 KX  burst
    {8, 49, 80, 6, 5, 5},      // 77 KX  aspirated transition
    {0, 0, 0, 0, 0, 0},        // 78 UL  (rewritten before use)
    {0, 0, 0, 0, 0, 0},        // 79 UM
};

} // namespace tarnwick
