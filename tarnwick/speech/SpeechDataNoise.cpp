// Consonant noise: the noise selector of each phoneme, the zero-bit levels
// and the five noise blocks (`consonant_sample`, `noise_level`,
// `consonant_noise`).
//
// Derivation: the selectors of the noisy phonemes and the zero-bit levels
// are the synthesizer's fixed reference values; every other code is 0
// (plain).
//
// The five 256-byte blocks are authored here as bit patterns. The renderer
// plays one bit per write of about 1.2 samples at 22050 Hz (about 18 000
// bits a second), so the spectrum of a block follows from its run lengths:
// short runs put the energy high, long runs lower. Each block is produced
// by a fixed 32-bit xorshift generator (seeded per block, so the data never
// changes) that draws run lengths for alternating 1 and 0 runs:
//  1 (S, Z, T release): runs of 1-2 bits (alternation 3 in 4): a hiss with
//    its energy above 4 kHz, the sibilant /s/.
//  2 (SH, ZH, CH, J): runs of 2-4 bits: energy about 2.5-4.5 kHz, the lower
//    and broader peak of /sh/.
//  3 (F, TH, V, DH, P release): independent bits at density 1/2: flat,
//    diffuse noise of the weak labial and dental fricatives.
//  4 (/H): runs of 1-3 bits: broadband aspiration with some low energy.
//  5 (/X): runs of 2-3 bits: a darker, back (velar) aspiration.
#include "tarnwick/speech/SpeechData.h"

namespace tarnwick {

const uint8_t speech_consonant_sample[80] = {
    // 0-31: pause, punctuation, vowels, liquids, glides, nasals, DX, Q
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 32 S, 33 SH, 34 F, 35 TH, 36 /H, 37 /X, 38 Z, 39 ZH
    0xF1, 0xE2, 0xD3, 0xBB, 0x7C, 0x95, 0x01, 0x02,
    // 40 V, 41 DH, 42 CH, 43 CH2, 44 J, 45 J2, 46, 47
    0x03, 0x03, 0x00, 0x72, 0x00, 0x02, 0x00, 0x00,
    // 48-53 diphthongs
    0, 0, 0, 0, 0, 0,
    // 54-65 voiced stops B, D, G, GX and their parts
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 66 P, 67 P2, 68 P3, 69 T, 70 T2, 71 T3
    0x00, 0x1B, 0x00, 0x00, 0x19, 0x00,
    // 72-77 K, KX and their parts; 78, 79 UL, UM
    0, 0, 0, 0, 0, 0, 0, 0,
};

const uint8_t speech_noise_level[5] = {24, 26, 23, 23, 23};

namespace {

struct XorShift {
    uint32_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

// Fills one block with alternating runs whose lengths lie in lo..hi; lo 0
// means independent bits instead.
void fill_block(uint8_t (&block)[256], uint32_t seed, int lo, int hi) {
    XorShift rng{seed};
    int bit = 1;
    int run = 0;
    for (int i = 0; i < 256; ++i) {
        uint8_t byte = 0;
        for (int b = 0; b < 8; ++b) {
            if (lo == 0) {
                bit = static_cast<int>((rng.next() >> 7) & 1u);
            } else {
                if (run == 0) {
                    bit ^= 1;
                    run = lo + static_cast<int>((rng.next() >> 9) % static_cast<uint32_t>(hi - lo + 1));
                }
                --run;
            }
            byte = static_cast<uint8_t>((byte << 1) | bit);
        }
        block[i] = byte;
    }
}

} // namespace

void speech_fill_noise_blocks(uint8_t (&blocks)[5][256]) {
    uint8_t tmp[256];
    struct Recipe {
        uint32_t seed;
        int lo, hi;
    };
    const Recipe recipes[5] = {
        {0x9E3779B9u, 1, 2}, {0x7F4A7C15u, 2, 4}, {0x85EBCA6Bu, 0, 0}, {0xC2B2AE35u, 1, 3}, {0x27D4EB2Fu, 2, 3},
    };
    for (int k = 0; k < 5; ++k) {
        fill_block(tmp, recipes[k].seed, recipes[k].lo, recipes[k].hi);
        for (int i = 0; i < 256; ++i) blocks[k][i] = tmp[i];
    }
}

} // namespace tarnwick
