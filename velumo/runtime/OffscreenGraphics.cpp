// createGraphics through the graphics subsystem's record.
#include "velumo/runtime/OffscreenGraphics.h"

#include "velumo/core/Logging.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/runtime/BuiltinSubsystems.h"
#include "velumo/runtime/RendererIds.h"
#include "velumo/runtime/SubsystemRegistry.h"

namespace velumo {

namespace {

// Makes graphics objects that draw into a buffer or a file. The three-argument form sorts out the
// renderer id, has the graphics subsystem's record create the object and then sizes it with init;
// the form with a file name makes OBJ graphics itself and sends other ids to the first. This flag
// keeps the warning about other renderers to one, whichever form was called.
bool other_renderer_warning_given = false;

} // namespace

PGraphics* createGraphics(int w, int h, int renderer) {
    // Tested before the id, so without a record or its create_graphics slot even PDF returns null
    // with no message.
    if (subsystem_graphics == nullptr || subsystem_graphics->create_graphics == nullptr) return nullptr;
    if (renderer == PDF) {
        error("PDF renderer requires a filename. Use createGraphics(width, height, PDF, filename)");
        return nullptr;
    }
    if (renderer != -1 && !other_renderer_warning_given) {
        warning("'", "createGraphics", "' :: ", "other renderers are not supported yet");
        other_renderer_warning_given = true;
    }
    if (renderer == OBJ) {
        error("OBJ renderer requires a filename. Use createGraphics(width, height, OBJ, filename)");
        return nullptr;
    }
    PGraphics* graphics = subsystem_graphics->create_graphics(true);
    if (graphics == nullptr) return nullptr;
    // the renderer builds its buffers for this size in its override of init
    graphics->init(nullptr, w, h, false);
    return graphics;
}

PGraphics* createGraphics(int w, int h, int renderer, const std::string& file_name) {
    if (renderer != OBJ) {
        warning("createGraphics with filename only supports PDF and OBJ renderers");
        return createGraphics(w, h, renderer);
    }
    return create_graphics_obj(w, h, file_name);
}

} // namespace velumo
