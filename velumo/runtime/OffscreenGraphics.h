#pragma once
// Offscreen graphics: `createGraphics` asks the graphics subsystem for a new
// graphics object drawn into a buffer and sizes it, so it is of whatever kind
// the running renderer makes. The caller owns the result.
//
// The file-writing renderers are named by id: PDF is not built, and an OBJ
// graphics needs a file name (the four-argument form), which makes it
// without asking the graphics subsystem: it draws nothing on screen.
#include <string>

namespace velumo {

class PGraphics;

// Null without a graphics subsystem (silently), for PDF and for OBJ (with an
// error naming the four-argument form). Any other id but -1 gives the default
// kind after a once-per-run warning.
PGraphics* createGraphics(int width, int height, int renderer = -1);
// For OBJ, a PGraphicsOBJ that writes to `file_name` when its drawing ends
// (also without a graphics subsystem); for any other id a warning, then the
// three-argument form.
PGraphics* createGraphics(int width, int height, int renderer, const std::string& file_name);

} // namespace velumo
