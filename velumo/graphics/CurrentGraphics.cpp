// `g`: see CurrentGraphics.h.
#include "velumo/graphics/CurrentGraphics.h"

namespace velumo {

GraphicsPointer g;

} // namespace velumo
