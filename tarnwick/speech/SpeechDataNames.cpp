// Phoneme names, stress characters and phoneme flags.
//
// Derivation: the name strings and the stress characters are given verbatim
// by the synthesizer's phoneme code. The two flag tables are built from
// the code list of each bit (for example 0x80 vowel: codes 5-21, 48-53,
// 78-80), so each entry is the OR of the bits whose lists name the code.
#include "tarnwick/speech/SpeechData.h"

#include <array>

namespace tarnwick {

const char speech_name1[82] =
    " .?,-IIEAAAAUAIEUORLWYWRLWYMNNDQSSFT//ZZVDC*J***EAOAOUB**D**G**G**P**T**K**K**UUU";
const char speech_name2[82] =
    "*****YHHEAHOHXXRXHXXXXH******XX**H*HHX*H*HH*****YYYWWW*********X***********X**LMN";
const char speech_stress_chars[10] = "*12345678";

namespace {

struct Span {
    int first, last;
};
struct BitList {
    uint8_t bit;
    std::array<Span, 6> spans; // unused spans are {-1, -2}
};

constexpr Span none{-1, -2};

constexpr std::array<uint8_t, 81> build(const BitList* lists, int count) {
    std::array<uint8_t, 81> out{};
    for (int l = 0; l < count; ++l)
        for (const Span& s : lists[l].spans)
            for (int c = s.first; c <= s.last; ++c)
                if (c >= 0 && c < 81) out[c] |= lists[l].bit;
    return out;
}

constexpr BitList flag_lists[] = {
    {0x80, {{{5, 21}, {48, 53}, {78, 80}, none, none, none}}},                // vowel
    {0x40, {{{22, 45}, {54, 77}, {79, 80}, none, none, none}}},               // consonant
    {0x20, {{{5, 10}, {13, 14}, {48, 50}, none, none, none}}},                // IY-ending
    {0x10, {{{48, 53}, none, none, none, none, none}}},                       // diphthong
    {0x08, {{{27, 31}, {42, 42}, {44, 44}, {54, 77}, none, none}}},           // nasal ... stop
    {0x04, {{{5, 29}, {31, 31}, {38, 41}, {44, 45}, {48, 65}, none}}},        // voiced
    {0x02, {{{54, 77}, none, none, none, none, none}}},                       // stop
    {0x01, {{{66, 77}, {79, 80}, none, none, none, none}}},                   // unvoiced stop
};

constexpr BitList flag2_lists[] = {
    {0x80, {{{0, 4}, none, none, none, none, none}}},                         // pause or punctuation
    {0x40, {{{1, 4}, {31, 31}, none, none, none, none}}},                     // punctuation or glottal stop
    {0x20, {{{32, 35}, {38, 43}, {45, 45}, none, none, none}}},               // fricative
    {0x10, {{{23, 26}, {79, 80}, none, none, none, none}}},                   // liquid
    {0x08, {{{27, 29}, none, none, none, none, none}}},                       // nasal
    {0x04, {{{28, 28}, {30, 30}, {32, 32}, {35, 35}, {38, 38}, {41, 41}}}},   // alveolar
    {0x04, {{{57, 59}, {69, 71}, none, none, none, none}}},                   // alveolar (cont.)
    {0x02, {{{79, 80}, none, none, none, none, none}}},
    {0x01, {{{1, 4}, none, none, none, none, none}}},                         // punctuation
};

constexpr auto flags = build(flag_lists, sizeof flag_lists / sizeof flag_lists[0]);
constexpr auto flags2 = build(flag2_lists, sizeof flag2_lists / sizeof flag2_lists[0]);

} // namespace

const uint8_t speech_phoneme_flags[81] = {
#define F(i) flags[i]
    F(0),  F(1),  F(2),  F(3),  F(4),  F(5),  F(6),  F(7),  F(8),  F(9),  F(10), F(11), F(12), F(13),
    F(14), F(15), F(16), F(17), F(18), F(19), F(20), F(21), F(22), F(23), F(24), F(25), F(26), F(27),
    F(28), F(29), F(30), F(31), F(32), F(33), F(34), F(35), F(36), F(37), F(38), F(39), F(40), F(41),
    F(42), F(43), F(44), F(45), F(46), F(47), F(48), F(49), F(50), F(51), F(52), F(53), F(54), F(55),
    F(56), F(57), F(58), F(59), F(60), F(61), F(62), F(63), F(64), F(65), F(66), F(67), F(68), F(69),
    F(70), F(71), F(72), F(73), F(74), F(75), F(76), F(77), F(78), F(79), F(80),
#undef F
};

const uint8_t speech_phoneme_flags2[81] = {
#define F(i) flags2[i]
    F(0),  F(1),  F(2),  F(3),  F(4),  F(5),  F(6),  F(7),  F(8),  F(9),  F(10), F(11), F(12), F(13),
    F(14), F(15), F(16), F(17), F(18), F(19), F(20), F(21), F(22), F(23), F(24), F(25), F(26), F(27),
    F(28), F(29), F(30), F(31), F(32), F(33), F(34), F(35), F(36), F(37), F(38), F(39), F(40), F(41),
    F(42), F(43), F(44), F(45), F(46), F(47), F(48), F(49), F(50), F(51), F(52), F(53), F(54), F(55),
    F(56), F(57), F(58), F(59), F(60), F(61), F(62), F(63), F(64), F(65), F(66), F(67), F(68), F(69),
    F(70), F(71), F(72), F(73), F(74), F(75), F(76), F(77), F(78), F(79), F(80),
#undef F
};

} // namespace tarnwick
