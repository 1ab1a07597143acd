// Speech renderer: chunking, frames, transitions and playback
// into the state's 8-bit output at 22050 Hz.
#include "tarnwick/speech/SpeechData.h"
#include "tarnwick/speech/SpeechState.h"

namespace tarnwick {

namespace {

constexpr int CHUNK_MAX_PHONEMES = SPEECH_CHUNK - 1; // 59, leaving room for the end marker
// Frame indexes are 8-bit, so a chunk of up to 255 frames fits the tables without wrapping onto
// its own start.
constexpr int CHUNK_MAX_FRAMES = 255;

inline int fi(int i) { return i & 0xFF; } // every frame index is masked

// Interpolates `w` frames from frame f by a signed delta.
void interpolate(uint8_t* value, int f, int w, int delta) {
    // Only the w - 1 frames between the two ends are written. A width of zero must leave here,
    // because w is the divisor below.
    if (w <= 0) return;
    // The quotient is the even step and the remainder is spread by error accumulation. From 20
    // with delta -7 and w 4, step is -1 and rest 3, which writes 19, 17, 15 and leads to 13 at the
    // untouched end frame.
    const int step = delta / w;
    const int rest = (delta < 0 ? -delta : delta) % w;
    int error = 0;
    uint8_t v = static_cast<uint8_t>(value[fi(f)] + step);
    for (int k = 1; k < w; ++k) {
        error += rest;
        if (error >= w) {
            error -= w;
            // Both parts of v follow the sign of delta. An upward correction is skipped while v is
            // 0.
            if (delta < 0) v = static_cast<uint8_t>(v - 1);
            else if (v != 0) v = static_cast<uint8_t>(v + 1);
        }
        value[fi(f + k)] = v;
        v = static_cast<uint8_t>(v + step);
    }
}

// Position and last write kind live in the state, not here, so a new Player for the next chunk
// continues the sound where the previous one stopped.
struct Player {
    SpeechState& s;

    // The position counts fiftieths of a sample and moves before the write, by a step chosen from
    // the previous and the new kind. With a step of 162, position 0 becomes 162 and samples 3 to 7
    // are written; the next write starts at 6 and replaces the overlap. Samples outside the buffer
    // are dropped, yet the position still advances.
    void write(int kind, const uint8_t (&samples)[5]) {
        s.output_position += s.output_step[s.last_step][kind];
        s.last_step = kind;
        const int at = s.output_position / 50;
        for (int k = 0; k < 5; ++k) {
            const int i = at + k;
            if (i >= 0 && i < s.buffer_length && i < static_cast<int>(s.output.size()))
                s.output[static_cast<size_t>(i)] = samples[k];
        }
    }
    void write_level(int kind, uint8_t level) {
        const uint8_t samples[5] = {level, level, level, level, level};
        write(kind, samples);
    }

    // One tick sums two sine voices and one rectangle voice at five phases. The fifth phase lies a
    // full F ahead, which is where the caller's phase counters stand on the next tick.
    void voiced_tick(int y, uint8_t p1, uint8_t p2, uint8_t p3) {
        const int a1 = s.frame_a1[y] & 15, a2 = s.frame_a2[y] & 15, a3 = s.frame_a3[y] & 15;
        const int f[3] = {s.frame_f1[y], s.frame_f2[y], s.frame_f3[y]};
        uint8_t samples[5];
        for (int k = 0; k < 5; ++k) {
            int off[3];
            for (int o = 0; o < 3; ++o) off[o] = (f[o] * k) / 4; // 0, F/4, F/2, 3F/4, F
            const int sum = s.sine_table[(p1 + off[0]) & 0xFF] * a1 + s.sine_table[(p2 + off[1]) & 0xFF] * a2 +
                            s.rectangle_table[(p3 + off[2]) & 0xFF] * a3;
            // 128 is the zero line. A sine value of 127 at amplitude 15, with the other two
            // silent, gives 1905 / 32 = 59 and so the level 187.
            samples[k] = static_cast<uint8_t>(sum / 32 + 128);
        }
        write(0, samples);
    }

    // The low three bits pick the block, 1 to 5; other values play nothing. The high five bits set
    // the start index, so larger values sound longer: 0xF1 plays block 0 from byte 15, 0x72 plays
    // block 1 from byte 143, both up to byte 255.
    void unvoiced_noise(uint8_t flags) {
        const int block = (flags & 7) - 1;
        if (block < 0 || block > 4) return;
        // Only the low four bits count, which keeps the product within a byte: 24 gives 8 * 16 =
        // 128.
        const uint8_t zero_level = static_cast<uint8_t>((s.noise_level[block] & 15) * 16);
        for (int i = (flags & 0xF8) ^ 0xFF; i < 256; ++i) {
            const uint8_t byte = s.consonant_noise[block][i];
            for (int b = 7; b >= 0; --b) {
                if ((byte >> b) & 1) write_level(2, 80);
                else write_level(1, zero_level);
            }
        }
    }

    void voiced_noise(uint8_t flags, int y, uint8_t& o) {
        const int block = (flags & 7) - 1;
        if (block < 0 || block > 4) return;
        // Longer pitch periods get more noise: a pitch of 96 plays 7 bytes, or 56 bits.
        const int count = (s.frame_pitch[y] >> 4) + 1;
        for (int n = 0; n < count; ++n) {
            const uint8_t byte = s.consonant_noise[block][o];
            // The offset belongs to the caller and wraps from 255 to 0, so successive pulses
            // continue through the block instead of repeating its start.
            o = static_cast<uint8_t>(o + 1);
            for (int b = 7; b >= 0; --b) {
                if ((byte >> b) & 1) write_level(3, 160);
                else write_level(4, 96);
            }
        }
    }
};

} // namespace

// A factor of 128 leaves the other value unchanged except for bit 0, which is always cleared: 128
// and 19 give 18.
uint8_t speech_scale(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(((a * b) >> 7) & 0xFE);
}

void speech_set_mouth_throat(SpeechState& s) {
    for (int i = 0; i < 31; ++i) {
        // The 31 table entries cover two code ranges: 0 to 24 map to codes 5 to 29, and 25 to 30
        // map to 48 to 53. Formants of other codes stay as they are.
        const int code = i < 25 ? 5 + i : 48 + (i - 25);
        s.formant1[code] = speech_scale(s.mouth, speech_mouth_table[i]);
        s.formant2[code] = speech_scale(s.throat, speech_throat_table[i]);
    }
}

void speech_render_list(SpeechState& s) {
    int d = 0;
    int frames = 0;
    auto flush = [&] {
        if (d == 0) return; // an empty chunk renders nothing
        // d is at most 59 here, so the marker still has a slot.
        s.chunk_code[d] = SPEECH_END;
        speech_render_chunk(s);
        d = 0;
        frames = 0;
    };
    for (int i = 0; i < SPEECH_LIST; ++i) {
        const uint8_t c = s.phoneme_code[i];
        if (c == SPEECH_END) break;
        // Pauses add neither a phoneme nor frames to the chunk.
        if (c == SPEECH_PAUSE) continue;
        if (c == SPEECH_BREAK) {
            flush();
            continue;
        }
        // forced break: at most 59 phonemes or 255 frames per chunk
        if (d > 0 && (d >= CHUNK_MAX_PHONEMES || frames + s.phoneme_length[i] > CHUNK_MAX_FRAMES)) flush();
        s.chunk_code[d] = c;
        s.chunk_length[d] = s.phoneme_length[i];
        s.chunk_stress[d] = s.phoneme_stress[i];
        // The limit was tested before this addition: at 250 frames a phoneme of length 6 first
        // flushes, then opens the next chunk with its own 6 frames.
        frames += s.phoneme_length[i];
        ++d;
    }
    // A list that ends without a break still has its last phonemes waiting.
    flush();
}

// Blending works on the table amplitudes, so it must run before the level scale replaces them; the
// pitch correction needs the blended first formant and so follows the transitions.
void speech_render_chunk(SpeechState& s) {
    if (s.chunk_code[0] == SPEECH_END) return;

    // 1. frames
    int x = 0;
    int count = 0; // phonemes in the chunk
    while (count < SPEECH_CHUNK && s.chunk_code[count] != SPEECH_END) ++count;
    for (int i = 0; i < count; ++i) {
        const int c = s.chunk_code[i];
        if (c == SPEECH_PERIOD || c == SPEECH_QUESTION) {
            const int dir = c == SPEECH_PERIOD ? 1 : -1;
            // The ramp covers at most the last 30 frames before the mark and counts on from its
            // first frame. A flat pitch of 64 becomes 65 to 94 for a period and 63 to 34 for a
            // question. Larger values mean longer pulses, hence a falling tone for the period.
            int k = x > 30 ? x - 30 : 0;
            while (k < x && s.frame_pitch[fi(k)] == 127) ++k;
            if (k < x) {
                uint8_t v = static_cast<uint8_t>(s.frame_pitch[fi(k)] + dir);
                s.frame_pitch[fi(k)] = v;
                for (++k; k < x; ++k) {
                    if (s.frame_pitch[fi(k)] == 255) continue;
                    v = static_cast<uint8_t>(v + dir);
                    s.frame_pitch[fi(k)] = v;
                }
            }
        }
        // Stress is shifted by one to index the offsets: stress 4 reads entry 5, which is -13 in
        // speech_stress_pitch. A negative offset shortens the pulse and raises the voice.
        const int st = s.chunk_stress[i] + 1;
        const int offset = st >= 0 && st < 11 ? s.stress_pitch[st] : 0;
        const uint8_t pitch = static_cast<uint8_t>(s.pitch + offset);
        for (int n = 0; n < s.chunk_length[i]; ++n) {
            const int f = fi(x);
            s.frame_pitch[f] = pitch;
            s.frame_f1[f] = speech_table(s.formant1, c);
            s.frame_f2[f] = speech_table(s.formant2, c);
            s.frame_f3[f] = speech_table(s.formant3, c);
            s.frame_a1[f] = speech_table(s.amplitude1, c);
            s.frame_a2[f] = speech_table(s.amplitude2, c);
            s.frame_a3[f] = speech_table(s.amplitude3, c);
            s.frame_consonant[f] = speech_table(s.consonant_sample, c);
            ++x;
        }
    }

    // 2. transitions
    int b = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const int c = s.chunk_code[i];
        const int n = s.chunk_code[i + 1];
        const int rc = speech_table(s.blend_priority, c);
        const int rn = speech_table(s.blend_priority, n);
        int w1, w2;
        // The phoneme with the higher priority sets both widths; equals each use their own out
        // length. For S (18, out 1, in 3) before IY (2), w1 is 1 and w2 is 3, so four steps lead
        // from b - 1 to b + 3.
        if (rc == rn) {
            w1 = speech_table(s.blend_out_length, c);
            w2 = speech_table(s.blend_out_length, n);
        } else if (rc < rn) {
            w1 = speech_table(s.blend_in_length, n);
            w2 = speech_table(s.blend_out_length, n);
        } else {
            w1 = speech_table(s.blend_out_length, c);
            w2 = speech_table(s.blend_in_length, c);
        }
        b += s.chunk_length[i];
        const int start = fi(b - w1);
        const int target = fi(b + w2);
        const int width = (w1 + w2) & 0xFF;
        // Widths 0 and 1 have no frame between the ends to fill.
        if (static_cast<int8_t>(static_cast<uint8_t>(width - 2)) < 0) continue;
        const int half_c = s.chunk_length[i] / 2;
        const int half_n = s.chunk_length[i + 1] / 2;
        const int pitch_delta =
            static_cast<int8_t>(static_cast<uint8_t>(s.frame_pitch[fi(b + half_n)] - s.frame_pitch[fi(b - half_c)]));
        interpolate(s.frame_pitch, start, half_c + half_n, pitch_delta);
        for (uint8_t* table : {s.frame_f1, s.frame_f2, s.frame_f3, s.frame_a1, s.frame_a2, s.frame_a3}) {
            const int delta = static_cast<int8_t>(static_cast<uint8_t>(table[target] - table[start]));
            interpolate(table, start, width, delta);
        }
    }
    // b stops at the start of the last phoneme, so its length is added here.
    const int total = count > 0 ? b + s.chunk_length[count - 1] : 0;

    // 3. first-formant correction of the pitch
    if (!s.sing)
        for (int f = 0; f < SPEECH_FRAMES; ++f) s.frame_pitch[f] = static_cast<uint8_t>(s.frame_pitch[f] - s.frame_f1[f] / 2);

    // 4. levels
    for (uint8_t* table : {s.frame_a1, s.frame_a2, s.frame_a3})
        for (int f = 0; f < SPEECH_FRAMES; ++f) table[f] = table[f] <= 16 ? s.amplitude_scale[table[f]] : 0;

    // 5. playback
    Player player{s};
    int remaining = total > CHUNK_MAX_FRAMES ? CHUNK_MAX_FRAMES : total;
    if (remaining <= 0) return;
    uint8_t y = 0;
    uint8_t ticks = 72;
    uint8_t pulse = s.frame_pitch[0];
    // The cut falls after three quarters of the pulse: 48 ticks of 64.
    uint8_t cut = static_cast<uint8_t>(pulse - pulse / 4);
    uint8_t p1 = 0, p2 = 0, p3 = 0;
    uint8_t o = 0;
    // Each pulse starts all three voices at phase 0, which is what makes the pitch audible.
    auto restart = [&] {
        pulse = s.frame_pitch[y];
        cut = static_cast<uint8_t>(pulse - pulse / 4);
        p1 = p2 = p3 = 0;
    };
    while (true) {
        const uint8_t f = s.frame_consonant[y];
        // High bits mean pure noise; a selector with only low bits, such as 0x01, goes through the
        // voiced path and mixes noise into each pulse.
        if (f & 0xF8) {
            player.unvoiced_noise(f);
            y = static_cast<uint8_t>(y + 2);
            // With an odd count one frame can be left; subtracting 2 would step past the exact
            // zero that the voiced path tests for.
            if (remaining <= 2) return; // no 8-bit wrap
            remaining -= 2;
            ticks = s.speed;
            restart();
            continue;
        }
        player.voiced_tick(y, p1, p2, p3);
        ticks = static_cast<uint8_t>(ticks - 1);
        // A frame change does not restart the pulse; the new pitch takes effect at the next
        // restart.
        if (ticks == 0) {
            y = static_cast<uint8_t>(y + 1);
            if (--remaining == 0) return;
            ticks = s.speed;
        }
        pulse = static_cast<uint8_t>(pulse - 1);
        if (pulse != 0) {
            cut = static_cast<uint8_t>(cut - 1);
            // For a voiced noise phoneme the last quarter of the pulse is replaced by noise bits,
            // then a new pulse begins.
            if (cut == 0 && f != 0) {
                player.voiced_noise(f, y, o);
                restart();
                continue;
            }
            p1 = static_cast<uint8_t>(p1 + s.frame_f1[y]);
            p2 = static_cast<uint8_t>(p2 + s.frame_f2[y]);
            p3 = static_cast<uint8_t>(p3 + s.frame_f3[y]);
            continue;
        }
        restart();
    }
}

} // namespace tarnwick
