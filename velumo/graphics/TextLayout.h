#pragma once
// The layout rules of PFont::draw that do not need FreeType: splitting a
// text into lines, the alignment offsets and the pixel-snapping test.
//
// Offsets are in atlas pixels of the size record (ascent A, descent D, line
// advance adv = pixel density x text_leading). The vertical offset moves the
// first line's ascent line: TOP puts it on y, BASELINE puts the first
// baseline on y, CENTER centres the n line advances on y, and BOTTOM puts
// the last line's descent on y.
#include <string>
#include <vector>

#include "velumo/graphics/Matrix4.h"

namespace velumo {

// lines at every newline; a final newline adds no empty line, an empty text gives none
std::vector<std::string> split_lines(const std::string& text);

float vertical_alignment_offset(int align_y, int line_count, float ascent, float descent, float line_advance);
float horizontal_alignment_offset(int align_x, float line_width);

// pixel snapping applies at z 0 under a model matrix whose upper-left 3 x 3
// block is the identity and whose z translation is 0
bool pixel_snapping_applies(const Mat4& model, float z);

} // namespace velumo
