// Drawing operations of PGraphics whose geometry belongs to text and
// lights. The shape builder, primitives, curves and solids have their own
// files (PGraphicsShapeBuilding.cpp, PGraphicsPrimitives.cpp,
// PGraphicsCurves.cpp, PGraphicsBoxSphere.cpp).
//
// Until text is built, the operations here keep the state the interface
// promises (fonts) and otherwise draw nothing.
#include "velumo/graphics/PGraphics.h"

namespace velumo {

// ---- text: without a font every metric is 0 -----------------------------------------

void  PGraphics::textFont(PFont* font) { current_font = font; }
void  PGraphics::textSize(float) {}
void  PGraphics::text(const char* str, float x, float y, float z) {
    if (str != nullptr) text(std::string(str), x, y, z);
}
void  PGraphics::text(const std::string&, float, float, float) {}
void  PGraphics::text(const char*, float, float, float, float, float) {}
void  PGraphics::text_builtin(const std::string&, float, float) {}
float PGraphics::textWidth(const std::string&) { return 0.0f; }
void  PGraphics::textAlign(int, int) {}
float PGraphics::textAscent() { return 0.0f; }
float PGraphics::textDescent() { return 0.0f; }
float PGraphics::textCapHeight() { return 0.0f; }
void  PGraphics::textLeading(float) {}

// ---- lights: the base keeps none; the OpenGL renderer fills light_state -------------

void PGraphics::lights() {}
void PGraphics::noLights() {}
void PGraphics::ambientLight(float, float, float, float, float, float) {}
void PGraphics::directionalLight(float, float, float, float, float, float) {}
void PGraphics::pointLight(float, float, float, float, float, float) {}
void PGraphics::spotLight(float, float, float, float, float, float, float, float, float, float, float) {}
void PGraphics::lightFalloff(float, float, float) {}
void PGraphics::lightSpecular(float, float, float) {}
void PGraphics::ambient(float, float, float) {}
void PGraphics::specular(float, float, float) {}
void PGraphics::emissive(float, float, float) {}
void PGraphics::shininess(float) {}

} // namespace velumo
