// The creator the runtime's createGraphics names for the OBJ renderer id;
// defined here so that the runtime never includes a back end.
#include "velumo/graphics/obj/PGraphicsOBJ.h"
#include "velumo/runtime/BuiltinSubsystems.h"

namespace velumo {

PGraphics* create_graphics_obj(int width, int height, const std::string& file_name) {
    return new PGraphicsOBJ(width, height, file_name);
}

} // namespace velumo
