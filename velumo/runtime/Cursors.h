#pragma once
// Mouse cursors: the six system kinds and colour cursors from images, with
// a high-density variant for images drawn at a density above 1.
//
// System cursors are made on first use and kept for the life of the
// process; the colour cursor lives until the next one replaces it. Neither
// changes the cursor's visibility except `cursor(kind)`, which shows it.
namespace velumo {

class PImage;

inline constexpr int ARROW = 112;
inline constexpr int CROSS = 113;
inline constexpr int HAND  = 114;
inline constexpr int MOVE  = 115;
inline constexpr int TEXT  = 116;
inline constexpr int WAIT  = 117;

void cursor(int kind);
// density: how many image pixels make one cursor point (2 for a double-density image)
void cursor(PImage* image, int hot_x, int hot_y, float density = 1.0f);

void set_cursor_kind(int kind);
void set_cursor_image(PImage* image, int hot_x, int hot_y, float density);

} // namespace velumo
