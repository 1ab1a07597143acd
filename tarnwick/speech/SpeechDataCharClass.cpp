// Character classes for the text-to-phoneme rules (`char_class`).
//
// Derivation: built from the synthesizer's class list (blank,
// brackets, backslash, underscore and control characters 00; apostrophe 82;
// other printable characters 0x21-0x2F, 0x3A-0x40 and 0x5E 02; digits 03;
// letters by group). Characters above 0x5F are never looked at by the rules
// (the copy step upper-cases into 0..0x5F) and are 00.
#include "tarnwick/speech/SpeechData.h"

#include <array>

namespace tarnwick {

namespace {

constexpr std::array<uint8_t, 117> build() {
    std::array<uint8_t, 117> c{};
    for (int i = 0x21; i <= 0x2F; ++i) c[i] = 0x02;
    for (int i = 0x3A; i <= 0x40; ++i) c[i] = 0x02;
    c[0x5E] = 0x02;
    c['('] = c[')'] = 0x00;
    c['\''] = 0x82;
    for (int i = '0'; i <= '9'; ++i) c[i] = 0x03;
    for (char l : {'A', 'E', 'I', 'O', 'U', 'Y'}) c[l] = 0xC0;
    for (char l : {'B', 'M', 'V', 'W'}) c[l] = 0xA8;
    for (char l : {'C', 'X'}) c[l] = 0xB0;
    for (char l : {'D', 'L', 'N', 'R'}) c[l] = 0xAC;
    for (char l : {'F', 'H', 'K', 'P', 'Q'}) c[l] = 0xA0;
    c['G'] = 0xB8;
    for (char l : {'J', 'Z'}) c[l] = 0xBC;
    c['S'] = 0xB4;
    c['T'] = 0xA4;
    return c;
}

constexpr auto classes = build();


} // namespace

const uint8_t speech_char_class[117] = {
#define R8(i) classes[i], classes[i + 1], classes[i + 2], classes[i + 3], classes[i + 4], classes[i + 5], classes[i + 6], classes[i + 7]
    R8(0), R8(8), R8(16), R8(24), R8(32), R8(40), R8(48), R8(56), R8(64), R8(72), R8(80), R8(88), R8(96), R8(104),
    classes[112], classes[113], classes[114], classes[115], classes[116],
#undef R8
};

} // namespace tarnwick
