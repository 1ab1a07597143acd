// The shared colour, built from its components once.
#include "tarnwick/scene/AppConstants.h"

namespace tarnwick {

velumo::PackedColor room_highlight_color() {
    static const velumo::PackedColor c = velumo::color_pack(1.0f, 0.25f, 0.25f, 1.0f);
    return c;
}

} // namespace tarnwick
