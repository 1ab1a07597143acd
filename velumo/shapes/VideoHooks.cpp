// The camera and movie hooks without back ends: see VideoHooks.h.
#include "velumo/shapes/VideoHooks.h"

namespace velumo {

void capture_init() {}
void movie_update() {}
void capture_update() {}
void capture_camera_event(uint32_t, uint32_t) {}

} // namespace velumo
