/*
 * Defines the shared sketch state; 1024 x 768 stands until `size` or start-up replaces it.
 */
#include "velumo/runtime/SketchGlobals.h"

namespace velumo {

PAudio*         a = nullptr;

float width  = 1024;
float height = 768;

PackedColor* pixels       = nullptr;
size_t       pixels_count = 0;
bool         pixels_owned = false;

} // namespace velumo
