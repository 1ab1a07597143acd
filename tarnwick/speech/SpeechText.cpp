// English text to phoneme code by context rules.
//
// The conversion writes into a separate 256-byte buffer and stops (with the
// byte 155) before it would pass 250 bytes, so no text can overrun it.
#include <cstring>

#include "tarnwick/speech/SpeechState.h"

namespace tarnwick {

namespace {

// With the end byte the output takes at most 251 of the 256 bytes in `out`.
constexpr int OUTPUT_LIMIT = 250; // the output never passes 250 bytes
constexpr int SCAN_END = 255;     // the text scan ends at position 255

// Fail moves on to the next rule; Abort means the rule holds an unknown symbol and ends the whole
// conversion.
enum class Test { Match, Fail, Abort };

// One conversion of the record's text_buffer: run picks a rule list for the character at the scan
// position, apply finds the matching rule there, and emit appends its output to `out`, with j as
// the fill count. The record is only read.
struct Converter {
    SpeechState& s;
    uint8_t out[256] = {};
    int j = 0;
    bool ended = false;

    // Characters outside the working copy read as 0: a non-letter of class 0.
    uint8_t ch(int i) const { return i >= 0 && i < 256 ? s.text_buffer[i] : 0; }
    uint8_t cls(int i) const {
        const uint8_t c = ch(i);
        // The class table covers codes 0..116; higher codes read as class 0.
        return c < sizeof s.char_class ? s.char_class[c] : 0;
    }
    // These characters in a context stand for themselves; the other symbols accepted there are
    // tests on a class or a group of letters.
    static bool literal(char sym) { return (sym >= 'A' && sym <= 'Z') || sym == '\''; }
    static bool eiy(uint8_t c) { return c == 'E' || c == 'I' || c == 'Y'; }

    // The prefix, read from its right end leftwards from text position i.
    Test prefix(const char* sym, int len, int i) const {
        // Both the pattern and the text are walked leftwards. For the prefix "#:" the ":" is
        // handled first, and "#" then tests the character left of the run it skipped.
        for (int k = len - 1; k >= 0; --k) {
            switch (sym[k]) {
            case ' ': if (cls(i) & 0x80) return Test::Fail; --i; break;
            case '#': if (!(cls(i) & 0x40)) return Test::Fail; --i; break;
            case '.': if (!(cls(i) & 0x08)) return Test::Fail; --i; break;
            case '@': if (!(cls(i) & 0x04)) return Test::Fail; --i; break;
            case '^': if (!(cls(i) & 0x20)) return Test::Fail; --i; break;
            case '+': if (!eiy(ch(i))) return Test::Fail; --i; break;
            // Takes a run of any length, including none, so it cannot fail. It is greedy and never
            // gives a character back to a later symbol.
            case ':': while (cls(i) & 0x20) --i; break;
            case '&':
                // Besides a single character of this class, the pairs CH and SH count as one unit.
                // Moving left, the H is met first and both positions are consumed.
                if (cls(i) & 0x10) --i;
                else if (ch(i) == 'H' && (ch(i - 1) == 'C' || ch(i - 1) == 'S')) i -= 2;
                else return Test::Fail;
                break;
            default:
                if (!literal(sym[k])) return Test::Abort;
                if (ch(i) != static_cast<uint8_t>(sym[k])) return Test::Fail;
                --i;
            }
        }
        return Test::Match;
    }

    bool word_at(int i, const char* w) const {
        for (int k = 0; w[k]; ++k)
            if (ch(i + k) != static_cast<uint8_t>(w[k])) return false;
        return true;
    }

    // The suffix, read left to right from text position i.
    Test suffix(const char* sym, int len, int i) const {
        // Starts at the character right after the bracketed part and consumes nothing for good: i
        // is a local copy.
        for (int k = 0; k < len; ++k) {
            switch (sym[k]) {
            case ' ': if (cls(i) & 0x80) return Test::Fail; ++i; break;
            case '#': if (!(cls(i) & 0x40)) return Test::Fail; ++i; break;
            case '.': if (!(cls(i) & 0x08)) return Test::Fail; ++i; break;
            case '@': if (!(cls(i) & 0x04)) return Test::Fail; ++i; break;
            case '^': if (!(cls(i) & 0x20)) return Test::Fail; ++i; break;
            case '+': if (!eiy(ch(i))) return Test::Fail; ++i; break;
            case ':': while (cls(i) & 0x20) ++i; break;
            case '&':
                if (cls(i) & 0x10) ++i;
                else if (ch(i) == 'H' && (ch(i + 1) == 'C' || ch(i + 1) == 'S')) i += 2;
                else return Test::Fail;
                break;
            case '%':
                if (ch(i) == 'E') {
                    // An E whose next character lacks bit 0x80 stands alone and takes one
                    // position. Otherwise the longer endings are tried: EFUL takes four, ELY
                    // three, and ER, ES or ED two. What follows the ending is not tested, so "EST"
                    // passes through ES.
                    if (!(cls(i + 1) & 0x80)) i += 1;
                    else if (word_at(i, "EFUL")) i += 4;
                    else if (word_at(i, "ELY")) i += 3;
                    else if (ch(i + 1) == 'R' || ch(i + 1) == 'S' || ch(i + 1) == 'D') i += 2;
                    else return Test::Fail;
                } else if (word_at(i, "ING")) {
                    i += 3;
                } else {
                    return Test::Fail;
                }
                break;
            default:
                if (!literal(sym[k])) return Test::Abort;
                if (ch(i) != static_cast<uint8_t>(sym[k])) return Test::Fail;
                ++i;
            }
        }
        return Test::Match;
    }

    // Appends output; false (and the conversion ends) when it would pass the limit.
    bool emit(const char* text, int len) {
        // A rule's output is added whole or not at all: at j = 248 two bytes still fit, three do
        // not.
        if (j + len > OUTPUT_LIMIT) {
            ended = true;
            return false;
        }
        std::memcpy(out + j, text, static_cast<size_t>(len));
        j += len;
        return true;
    }

    // Tries the rules from `first` on (up to the next group header or `end`);
    // returns the new text position, or -1 when the conversion ends.
    int apply(const char* const* rules, int first, int end, int p) {
        // The first rule that matches wins, so the order inside a group matters and a narrow rule
        // must stand before a general one.
        for (int r = first; r < end; ++r) {
            const char* rule = rules[r];
            if (rule[0] == ']') break;
            // Splits the rule into prefix, match, suffix and output. In "#(AB)^=XY" the bracket is
            // at 1, its close at 4 and "=" at 6, giving a match length of 2, one symbol of context
            // on each side and the output "XY".
            const char* open = std::strchr(rule, '(');
            const char* close = open ? std::strchr(open, ')') : nullptr;
            const char* eq = close ? std::strchr(close, '=') : nullptr;
            if (!eq) return -1;
            const int mlen = static_cast<int>(close - open - 1);
            bool same = true;
            for (int k = 0; k < mlen && same; ++k) same = ch(p + k) == static_cast<uint8_t>(open[1 + k]);
            if (!same) continue;
            const Test pre = prefix(rule, static_cast<int>(open - rule), p - 1);
            if (pre == Test::Abort) return -1;
            if (pre == Test::Fail) continue;
            const Test suf = suffix(close + 1, static_cast<int>(eq - close - 1), p + mlen);
            if (suf == Test::Abort) return -1;
            if (suf == Test::Fail) continue;
            if (!emit(eq + 1, static_cast<int>(std::strlen(eq + 1)))) return -1;
            // Only the bracketed part is consumed; the context stays available to later rules. A
            // rule therefore needs at least one character in brackets, or the scan would not
            // advance.
            return p + mlen;
        }
        return -1; // no rule matched
    }

    void run() {
        int p = 0;
        while (p < SCAN_END) {
            const uint8_t c = ch(p);
            if (c == '[') break;
            // A period is passed through unless the next character has class bit 0x01; in that
            // case it is handled by its own class below.
            if (c == '.' && !(cls(p + 1) & 0x01)) {
                if (!emit(".", 1)) break;
                ++p;
                continue;
            }
            const uint8_t k = cls(p);
            int next;
            if (k & 0x02) {
                // Starts at 1 because entry 0 is the header, which does not begin with "]" and
                // would be tried as a rule.
                next = apply(s.symbol_rules, 1, s.symbol_rule_count, p);
            } else if (k == 0) {
                // A character of class 0 becomes a space. Once more than 120 bytes are out, the
                // conversion stops at such a gap, so a long text normally ends between words and
                // not inside one.
                if (j > 120) break;
                next = emit(" ", 1) ? p + 1 : -1;
            } else if ((k & 0x80) && c >= 'A' && c <= 'Z') {
                next = apply(s.letter_rules, s.rule_start[c - 'A'], s.letter_rule_count, p);
            } else {
                next = -1;
            }
            if (next < 0) break;
            p = next;
        }
        // Reached however the loop ended, so the output up to that point is kept. emit holds j to
        // at most 250, which leaves room for this byte.
        out[j] = SPEECH_TEXT_END;
    }
};

} // namespace

void speech_text_to_phonemes(SpeechState& s, uint8_t* text, size_t capacity) {
    // The blank gives the first character of the text a left neighbour for prefix tests; the text
    // itself starts at position 1.
    s.text_buffer[0] = ' ';
    for (int i = 1; i < 256; ++i) {
        const uint8_t b = static_cast<size_t>(i - 1) < capacity ? text[i - 1] : 0;
        // Drops the top bit and folds lower case to upper: "a" is 0x61 and 0x61 & 0x4F is 0x41,
        // "z" is 0x7A and 0x7A & 0x5F is 0x5A. "{" folds to "[" and so ends the scan as well.
        uint8_t c = b & 0x7F;
        if (c >= 0x70) c = b & 0x5F;
        else if (c >= 0x60) c = b & 0x4F;
        s.text_buffer[i] = c;
    }
    // Overwrites the last position, so at most 254 bytes of the text take part.
    s.text_buffer[255] = 27;

    Converter conv{s};
    conv.run();
    const size_t n = static_cast<size_t>(conv.j) + 1;
    // Without this return, w would be 0 and w - 1 would wrap around.
    if (capacity == 0) return;
    const size_t w = n < capacity ? n : capacity;
    std::memcpy(text, conv.out, w);
    // When the buffer is shorter than the output, the cut text still ends with 155; otherwise this
    // rewrites the byte already there.
    text[w - 1] = SPEECH_TEXT_END;
}

} // namespace tarnwick
