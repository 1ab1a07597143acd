// Drawing operations of PGraphics whose geometry belongs to lights. The
// shape builder, primitives, curves, solids and text have their own files
// (PGraphicsShapeBuilding.cpp, PGraphicsPrimitives.cpp, PGraphicsCurves.cpp,
// PGraphicsBoxSphere.cpp, PGraphicsText.cpp).
#include "velumo/graphics/PGraphics.h"

namespace velumo {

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
