// Phoneme list rules: parsing, rewriting, stress, lengths,
// stop splitting and chunk breaks. Every list access stays inside the
// 256-entry lists; entry 255 always holds the end marker.
#include "tarnwick/speech/SpeechState.h"

namespace tarnwick {

namespace {

constexpr int LAST = SPEECH_LIST - 1; // 255, the fixed end marker
constexpr int NONE = -1;              // "prev" before position 0

// Positions outside the list read as the end marker, so rules may look one or two entries ahead
// without a bounds test.
int code_at(const SpeechState& s, int i) { return i >= 0 && i < SPEECH_LIST ? static_cast<int>(s.phoneme_code[i]) : static_cast<int>(SPEECH_END); }
bool is_vowel(const SpeechState& s, int c) { return speech_flags(s, c) & 0x80; }
bool is_consonant(const SpeechState& s, int c) { return speech_flags(s, c) & 0x40; }
bool iy_ending(const SpeechState& s, int c) { return speech_flags(s, c) & 0x20; }
bool is_stop(const SpeechState& s, int c) { return speech_flags(s, c) & 0x02; }
bool is_unvoiced_stop(const SpeechState& s, int c) { return speech_flags(s, c) & 0x01; }
bool is_punctuation(const SpeechState& s, int c) { return speech_flags2(s, c) & 0x01; }

} // namespace

// Entries move from the back so that none is overwritten before it is copied. When the list is
// full, the entry at 254 drops out. A position outside 0 to 253 changes nothing and returns false;
// the passes below ignore that result.
bool speech_insert(SpeechState& s, int i, uint8_t code, uint8_t length, uint8_t stress) {
    if (i < 0 || i >= 254) return false; // refused; entry 255 stays 255
    for (int k = 253; k >= i; --k) {
        s.phoneme_code[k + 1] = s.phoneme_code[k];
        s.phoneme_length[k + 1] = s.phoneme_length[k];
        s.phoneme_stress[k + 1] = s.phoneme_stress[k];
    }
    s.phoneme_code[i] = code;
    s.phoneme_length[i] = length;
    s.phoneme_stress[i] = stress;
    s.phoneme_code[LAST] = SPEECH_END;
    return true;
}

// Each round tries a two-character name, then a one-character name, then a stress digit. Thus "SH"
// becomes the single code 33, while "ST" finds no pair and yields S followed by T. Input left over
// when 255 entries are filled is dropped and the call still succeeds.
bool speech_parse_phonemes(SpeechState& s, const uint8_t* input, size_t length) {
    // The whole list is cleared because later passes read the stress of following entries.
    for (int i = 0; i < SPEECH_LIST; ++i) s.phoneme_stress[i] = 0;
    int out = 0;   // next list position
    size_t x = 0;  // input position
    // Reading past the input yields the terminator, so the last character can be looked up as the
    // first half of a pair without an overrun.
    auto at = [&](size_t i) -> uint8_t { return i < length ? input[i] : SPEECH_TEXT_END; };
    while (true) {
        const uint8_t a = at(x);
        if (a == SPEECH_TEXT_END || out >= LAST) break;
        const uint8_t b = at(x + 1);
        int found = -1;
        // internal codes ("*" in both strings) have no input name
        if (b != '*' && a != '*') {
            for (int c = 0; c < SPEECH_CODES; ++c)
                if (s.name1[c] == static_cast<char>(a) && s.name2[c] == static_cast<char>(b)) {
                    found = c;
                    break;
                }
            if (found >= 0) {
                s.phoneme_code[out] = static_cast<uint8_t>(found);
                s.phoneme_length[out] = 0;
                s.phoneme_stress[out] = 0;
                ++out;
                x += 2;
                continue;
            }
        }
        if (a != '*') {
            for (int c = 0; c < SPEECH_CODES; ++c)
                if (s.name1[c] == static_cast<char>(a) && s.name2[c] == '*') {
                    found = c;
                    break;
                }
        }
        if (found >= 0) {
            s.phoneme_code[out] = static_cast<uint8_t>(found);
            s.phoneme_length[out] = 0;
            s.phoneme_stress[out] = 0;
            ++out;
            x += 1;
            continue;
        }
        if (a >= '1' && a <= '8') {
            // The digit belongs to the phoneme before it: "AE4" stores stress 4 with AE. A second
            // digit replaces the first.
            if (out > 0) s.phoneme_stress[out - 1] = static_cast<uint8_t>(a - '0'); // a leading digit is ignored
            x += 1;
            continue;
        }
        // An unknown character ends parsing with the list only partly written, so the caller must
        // not go on with it.
        return false;
    }
    // out never exceeds 255, so this writes at least the final entry.
    for (int i = out; i < SPEECH_LIST; ++i) s.phoneme_code[i] = SPEECH_END;
    return true;
}

namespace {

void final_checks(SpeechState& s, int p, int prev) {
    const int c = s.phoneme_code[p];
    const int next = code_at(s, p + 1);
    // This rule looks back for an alveolar, for example T or N, and changes the vowel in place
    // without adding an entry.
    if (c == SPEECH_UW && (speech_flags2(s, prev) & 0x04)) {
        s.phoneme_code[p] = SPEECH_UX;
    } else if (c == SPEECH_CH) {
        // The second part has the next code and carries the same stress. Its length is
        // provisional, since speech_set_lengths later replaces it.
        speech_insert(s, p + 1, SPEECH_CH + 1, s.insert_length, s.phoneme_stress[p]);
    } else if (c == SPEECH_J) {
        speech_insert(s, p + 1, SPEECH_J + 1, s.insert_length, s.phoneme_stress[p]);
    } else if ((c == SPEECH_T || c == SPEECH_D) && is_vowel(s, prev)) {
        // After a vowel, T or D becomes DX if an unstressed vowel follows directly, or if a pause
        // and then a vowel follow. The stress of the vowel after a pause does not matter.
        const bool next_unstressed_vowel = is_vowel(s, next) && s.phoneme_stress[p + 1] == 0;
        const int after = code_at(s, p + 2);
        const bool pause_then_vowel = next == SPEECH_PAUSE && after != SPEECH_END && is_vowel(s, after);
        if (next_unstressed_vowel || pause_then_vowel) s.phoneme_code[p] = SPEECH_DX;
    }
}

} // namespace

// One forward pass edits the list in place. Inserted entries lie ahead of p and are visited in
// turn, and prev is read again each round, so a rule sees the results of earlier ones. Most
// branches end the round, which makes their order significant.
void speech_rewrite_phonemes(SpeechState& s) {
    for (int p = 0; p < LAST && s.phoneme_code[p] != SPEECH_END; ++p) {
        int c = s.phoneme_code[p];
        if (c == SPEECH_PAUSE) continue;
        const int prev = p > 0 ? s.phoneme_code[p - 1] : NONE;
        const uint8_t flags = speech_flags(s, c);
        // 1. diphthongs end in a glide
        if (flags & 0x10) {
            // Codes 48 to 50 carry the 0x20 bit and receive YX; 51 to 53 receive WX.
            speech_insert(s, p + 1, (flags & 0x20) ? SPEECH_YX : SPEECH_WX, s.insert_length, s.phoneme_stress[p]);
            // UW is itself a diphthong, so its change to UX has to be tried before this branch
            // leaves the round.
            final_checks(s, p, prev);
            continue;
        }
        // 2. UL, UM, UN
        if (c == SPEECH_UL || c == SPEECH_UM || c == SPEECH_UN) {
            const uint8_t added = c == SPEECH_UL ? SPEECH_L : c == SPEECH_UM ? SPEECH_M : SPEECH_N;
            // AX takes over the position and the consonant follows it. An L added here is visited
            // next, finds a vowel before it and becomes LX.
            s.phoneme_code[p] = SPEECH_AX;
            speech_insert(s, p + 1, added, s.insert_length, s.phoneme_stress[p]);
            continue;
        }
        // 3. a glottal stop between stressed vowels across a pause
        if ((flags & 0x80) && s.phoneme_stress[p] != 0 && code_at(s, p + 1) == SPEECH_PAUSE) {
            const int after = code_at(s, p + 2);
            if (after != SPEECH_END && is_vowel(s, after) && s.phoneme_stress[p + 2] != 0) {
                // Position p + 2 puts the stop after the pause and directly before the second
                // vowel, which moves up by one.
                speech_insert(s, p + 2, SPEECH_Q, s.insert_length, 0);
                continue;
            }
        }
        // 4. by code
        const int next = code_at(s, p + 1);
        if (c == SPEECH_R) {
            if (prev == SPEECH_T) s.phoneme_code[p - 1] = SPEECH_CH;
            else if (prev == SPEECH_D) s.phoneme_code[p - 1] = SPEECH_J;
            else if (is_vowel(s, prev)) s.phoneme_code[p] = SPEECH_RX;
            continue;
        }
        if (c == SPEECH_L) {
            if (is_vowel(s, prev)) s.phoneme_code[p] = SPEECH_LX;
            continue;
        }
        if (c == SPEECH_S) {
            if (prev == SPEECH_G) s.phoneme_code[p] = SPEECH_Z;
            continue;
        }
        if (c == SPEECH_G) {
            // G at the very end stays G, whereas K below becomes KX there.
            if (next != SPEECH_END && !iy_ending(s, next)) s.phoneme_code[p] = SPEECH_GX;
            continue;
        }
        if (c == SPEECH_K) {
            if (next == SPEECH_END || !iy_ending(s, next)) s.phoneme_code[p] = SPEECH_KX;
            // c is read again so that the tests below see KX when K was replaced.
            c = s.phoneme_code[p];
        }
        // The range test is needed because the unvoiced stop bit is also set for codes 79 and 80.
        if (is_unvoiced_stop(s, c) && c >= 66 && c <= 77) {
            if (prev == SPEECH_S) {
                // Each unvoiced stop lies 12 codes above its voiced partner: after S, P (66)
                // becomes B (54) and KX (75) becomes GX (63).
                s.phoneme_code[p] = static_cast<uint8_t>(c - 12);
                continue;
            }
        }
        // 5. final checks
        final_checks(s, p, prev);
    }
}

// Only the consonant directly before a stressed vowel is raised, to one more than the vowel. In S
// T AE4, T gets 5 and S stays unstressed, because its neighbour is a consonant.
void speech_copy_stress(SpeechState& s) {
    for (int p = 0; p < LAST && s.phoneme_code[p] != SPEECH_END; ++p) {
        if (!is_consonant(s, s.phoneme_code[p])) continue;
        const int n = code_at(s, p + 1);
        if (n == SPEECH_END || !is_vowel(s, n)) continue;
        const uint8_t st = s.phoneme_stress[p + 1];
        if (st >= 1 && st <= 127) s.phoneme_stress[p] = static_cast<uint8_t>(st + 1);
    }
}

void speech_set_lengths(SpeechState& s) {
    for (int p = 0; p < LAST && s.phoneme_code[p] != SPEECH_END; ++p) {
        const int c = s.phoneme_code[p];
        const uint8_t st = s.phoneme_stress[p];
        // This overwrites the provisional lengths of inserted entries. With the timing table, IY
        // gets 11 when stressed and 8 otherwise.
        s.phoneme_length[p] = (st >= 1 && st <= 127) ? speech_table(s.stressed_length, c) : speech_table(s.normal_length, c);
    }
}

void speech_adjust_lengths(SpeechState& s) {
    uint8_t* len = s.phoneme_length;
    // 1. lengthen before punctuation
    for (int q = 0; q < LAST && s.phoneme_code[q] != SPEECH_END; ++q) {
        if (!is_punctuation(s, s.phoneme_code[q]) || q == 0) continue;
        int v = q - 1;
        while (v >= 1 && !is_vowel(s, s.phoneme_code[v])) --v;
        if (v < 1) break; // no vowel: the whole pass ends
        // Everything from the last vowel up to the mark is stretched by half plus one: 8 becomes
        // 13.
        for (int m = v; m < q; ++m) {
            const int c = s.phoneme_code[m];
            // Unvoiced fricatives are left out, because the renderer consumes two frames for each
            // noise burst and extra frames would repeat it.
            if (!(speech_flags2(s, c) & 0x20) || (speech_flags(s, c) & 0x04))
                len[m] = static_cast<uint8_t>(len[m] + len[m] / 2 + 1);
        }
    }
    // 2. context
    for (int j = 0; j < LAST && s.phoneme_code[j] != SPEECH_END; ++j) {
        const int c = s.phoneme_code[j];
        const int n = code_at(s, j + 1);
        if (is_vowel(s, c)) {
            if (n == SPEECH_END) break;
            const uint8_t nf = speech_flags(s, n);
            if (!(nf & 0x40)) {
                // RX and LX count as vowels in the flags, so they are handled in the branch for a
                // following non-consonant.
                if ((n == SPEECH_RX || n == SPEECH_LX) && is_consonant(s, code_at(s, j + 2)))
                    len[j] = static_cast<uint8_t>(len[j] - 1);
            } else if (nf & 0x04) {
                // A voiced consonant lengthens the vowel before it (8 becomes 11), while an
                // unvoiced stop shortens it (8 becomes 7). The voiced bit is tested first.
                len[j] = static_cast<uint8_t>(len[j] + len[j] / 4 + 1);
            } else if (nf & 0x01) {
                len[j] = static_cast<uint8_t>(len[j] - len[j] / 8);
            }
        } else if (speech_flags2(s, c) & 0x08) {
            if (n == SPEECH_END) break;
            if (is_stop(s, n)) {
                // A nasal and the stop after it get fixed lengths, whatever the earlier steps
                // computed. The stop is visited next and may still be shortened by the rule below.
                len[j + 1] = 6;
                len[j] = 5;
            }
        } else if (is_stop(s, c)) {
            int k = j + 1;
            while (k < LAST && s.phoneme_code[k] == SPEECH_PAUSE) ++k;
            // Pauses between two stops are ignored. Both stops shrink, 6 to 4; the middle one of
            // three is reached twice and ends at 3.
            if (k < LAST && is_stop(s, s.phoneme_code[k])) {
                len[k] = static_cast<uint8_t>(len[k] / 2 + 1);
                len[j] = static_cast<uint8_t>(len[j] / 2 + 1);
            }
        } else if ((speech_flags2(s, c) & 0x10) && j > 0 && is_stop(s, s.phoneme_code[j - 1])) {
            // R at length 7 after a stop becomes 5.
            len[j] = static_cast<uint8_t>(len[j] - 2);
        }
    }
}

void speech_split_stops(SpeechState& s) {
    for (int j = 0; j < LAST && s.phoneme_code[j] != SPEECH_END; ++j) {
        const int c = s.phoneme_code[j];
        // only the first code of a stop (54, 57, ..., 75) has parts to add
        if (!is_stop(s, c) || c < 54 || c > 75 || (c - 54) % 3 != 0) continue;
        bool split = true;
        // Voiced stops are always split. An unvoiced stop stays whole if the next phoneme after
        // any pauses has the 0x08 bit, as nasals and stops do, or is /H or /X.
        if (is_unvoiced_stop(s, c)) {
            int k = j + 1;
            while (k < LAST && s.phoneme_code[k] == SPEECH_PAUSE) ++k;
            const int m = code_at(s, k);
            split = m == SPEECH_END || (!(speech_flags(s, m) & 0x08) && m != SPEECH_H && m != SPEECH_X);
        }
        if (!split) continue;
        const uint8_t st = s.phoneme_stress[j];
        // Lengths were assigned before this pass, so the added parts must bring their own. In the
        // timing table, P becomes 66, 67, 68 with the last two at 2 frames each; the first part
        // keeps its adjusted length.
        speech_insert(s, j + 1, static_cast<uint8_t>(c + 1), speech_table(s.normal_length, c + 1), st);
        speech_insert(s, j + 2, static_cast<uint8_t>(c + 2), speech_table(s.normal_length, c + 2), st);
        // Together with the loop increment this steps over both added parts.
        j += 2;
    }
}

void speech_insert_breaks(SpeechState& s) {
    int sum = 0;
    int last_pause = NONE;
    int p = 0;
    // every round either advances p or inserts an entry; the bound only
    // guards against a list that the inserts keep refilling
    for (int guard = 0; guard < SPEECH_LIST * SPEECH_LIST && p < LAST && s.phoneme_code[p] != SPEECH_END; ++guard) {
        // sum holds the frames since the last break, including the current entry.
        sum += s.phoneme_length[p];
        const int c = s.phoneme_code[p];
        if (sum < 232) {
            if (c != SPEECH_BREAK && is_punctuation(s, c)) {
                speech_insert(s, p + 1, SPEECH_BREAK, s.insert_length, 0);
                sum = 0;
                // Steps over the mark and the break just placed behind it.
                p += 2;
                continue;
            }
            if (c == SPEECH_PAUSE) last_pause = p;
            ++p;
            continue;
        }
        // Without a pause there is no place to cut, and the pass ends; speech_render_list still
        // limits the chunk with its forced break.
        if (last_pause == NONE) return;
        // The remembered pause becomes a 4-frame glottal stop with a break behind it. At most 231
        // frames had been counted up to that pause, so the chunk stays within the renderer's 255.
        s.phoneme_code[last_pause] = SPEECH_Q;
        s.phoneme_length[last_pause] = 4;
        s.phoneme_stress[last_pause] = 0;
        speech_insert(s, last_pause + 1, SPEECH_BREAK, s.insert_length, 0);
        sum = 0;
        // Counting resumes just after the new break, so the phonemes between the pause and the
        // overflow are counted again for the next chunk.
        p = last_pause + 2;
    }
}

// The order matters: rewriting fixes the codes, stress must be copied before it selects lengths,
// and the context rules need each stop as a single entry, so splitting follows them. Breaks come
// last because they add up the final lengths.
bool speech_process_phonemes(SpeechState& s, const uint8_t* input, size_t length) {
    if (!speech_parse_phonemes(s, input, length)) return false;
    speech_rewrite_phonemes(s);
    speech_copy_stress(s);
    speech_set_lengths(s);
    speech_adjust_lengths(s);
    speech_split_stops(s);
    speech_insert_breaks(s);
    return true;
}

} // namespace tarnwick
