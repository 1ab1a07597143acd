// The dot-matrix logo; see Logo.h. Each letter is seven row bytes, top row
// first; a row uses its five low bits, 16 being the leftmost dot.
#include "velumo/graphics/Logo.h"

#include <cstdint>

#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

constexpr int LOGO_LETTERS = 6;
constexpr int LOGO_ROWS    = 7;
constexpr int LOGO_COLUMNS = 5;

constexpr uint8_t LOGO_GLYPHS[LOGO_LETTERS][LOGO_ROWS] = {
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, // V
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, // E
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, // L
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // U
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, // M
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // O
};

} // namespace

void logo(int x, int y, int size) {
    PGraphics* graphics = g.get();
    if (graphics == nullptr) return;
    const float dot = static_cast<float>(size);
    for (int k = 0; k < LOGO_LETTERS; ++k) {
        const float left = static_cast<float>(x) + 6.0f * dot * static_cast<float>(k);
        for (int r = 0; r < LOGO_ROWS; ++r) {
            for (int c = 0; c < LOGO_COLUMNS; ++c) {
                if ((LOGO_GLYPHS[k][r] & (16 >> c)) == 0) continue;
                graphics->rect(left + static_cast<float>(c) * dot, static_cast<float>(y) + static_cast<float>(r) * dot,
                               dot, dot);
            }
        }
    }
}

} // namespace velumo
