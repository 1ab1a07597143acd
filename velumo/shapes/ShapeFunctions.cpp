// createShape, loadShape and shape (see ShapeFunctions.h).
//
// loadShape picks the reader by the file's ending, in any letter case: SVG
// files go to load_svg_shape, OBJ files to loadOBJ.
#include "velumo/shapes/ShapeFunctions.h"

#include <algorithm>
#include <cctype>

#include "velumo/core/DataURI.h"
#include "velumo/core/Logging.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/shapes/ObjLoading.h"
#include "velumo/shapes/SVGShapeLoading.h"

namespace velumo {

namespace {

// Makes retained shapes, either empty, baked from parameters or read from a file, and draws them
// through the current graphics. Loading chooses a reader by the last four characters of the path,
// so lower_ending needs at least four; loadShape checks that first. The placed forms of shape wrap
// the draw in a matrix push and pop, so their offset and scale do not reach later drawing.
std::string lower_ending(const std::string& path) {
    std::string ending = path.substr(path.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

} // namespace

PShape* createShape() { return new PShape(); }

PShape* createShape(int kind) { return new PShape(kind); }

PShape* createShape(int kind, const std::vector<float>& parameters) {
    auto* made = new PShape();
    made->set_primitive(kind, parameters);
    return made;
}

PShape* shape_from_obj_vertices(const std::string& path, const std::vector<Vertex>& triangles) {
    if (triangles.empty()) {
        warning("loadShape() OBJ produced no geometry: ", logged_name(path));
        return nullptr;
    }
    auto* made = new PShape();
    made->set_geometry(TRIANGLES, triangles);
    made->has_depth = true;
    return made;
}

PShape* loadShape(const std::string& path) {
    // A path under four characters gets an empty ending and falls through to the warning; without
    // this check the subtraction in lower_ending would wrap and substr would throw.
    const std::string ending = path.size() > 3 ? lower_ending(path) : std::string();
    if (ending == ".obj") {
        return shape_from_obj_vertices(path, loadOBJ(path, true));
    }
    if (ending == ".svg") return load_svg_shape(path);
    warning("loadShape() unsupported file type (expected .obj or .svg): ", logged_name(path));
    return nullptr;
}

void shape(PShape* s) {
    PGraphics* graphics = g;
    if (graphics == nullptr || s == nullptr) return;
    s->draw(graphics);
}

// The position is a plain offset here: shape_mode is not consulted.
void shape(PShape* s, float x, float y) {
    PGraphics* graphics = g;
    if (graphics == nullptr || s == nullptr) return;
    graphics->pushMatrix();
    graphics->translate(x, y, 0.0f);
    s->draw(graphics);
    graphics->popMatrix();
}

void shape(PShape* s, float x, float y, float w, float h) {
    PGraphics* graphics = g;
    if (graphics == nullptr || s == nullptr) return;
    if (graphics->shape_mode == CENTER) {
        x -= w / 2.0f;
        y -= h / 2.0f;
    } else if (graphics->shape_mode == CORNERS) {
        w -= x;
        h -= y;
    }
    const float sw = s->getWidth();
    const float sh = s->getHeight();
    graphics->pushMatrix();
    graphics->translate(x, y, 0.0f);
    // Scaling follows the translation, so x and y stay unscaled. A shape 20 wide drawn at w = 40
    // gets factor 2; if either size is zero, neither axis is scaled, which avoids the division.
    if (sw != 0.0f && sh != 0.0f) graphics->scale(w / sw, h / sh);
    s->draw(graphics);
    graphics->popMatrix();
}

} // namespace velumo
