#pragma once
// The framework's name VELUMO as a dot-matrix logo: six 5 x 7 letters drawn
// with `rect` on `g` in the current style and rect mode, each dot a `size`
// square, letters 6 x size apart (one dot of space). Nothing without `g`.
namespace velumo {

void logo(int x, int y, int size);

} // namespace velumo
