#pragma once
// The colour and style values that pushStyle saves and popStyle restores.
//
// Deliberately narrow: tint, colour mode, point size, join, cap and the
// round resolutions are not saved, so popStyle leaves them as they are.
#include <array>

namespace velumo {

using ColorRGBA = std::array<float, 4>; // red, green, blue, alpha, nominally 0..1

struct StyleState {
    ColorRGBA stroke_color{};
    bool      stroke_enabled = true;
    ColorRGBA fill_color{};
    bool      fill_enabled  = true;
    float     stroke_weight = 1.0f;
};

// one entry of the fill stack that background(image) uses
struct FillState {
    ColorRGBA fill_color{};
    bool      fill_enabled = true;
};

} // namespace velumo
