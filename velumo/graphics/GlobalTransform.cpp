// Transform, camera and light functions on `g`; see GlobalTransform.h.
#include "velumo/graphics/GlobalTransform.h"

#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

// No depth is counted here; the pairing with popMatrix rests with `g`. A push dropped because `g`
// was null leaves a later pop without its partner.
void pushMatrix() {
    if (PGraphics* graphics = g.get()) graphics->pushMatrix();
}
void popMatrix() {
    if (PGraphics* graphics = g.get()) graphics->popMatrix();
}
void resetMatrix() {
    if (PGraphics* graphics = g.get()) graphics->resetMatrix();
}
void printMatrix() {
    if (PGraphics* graphics = g.get()) graphics->printMatrix();
}
void translate(float x, float y, float z) {
    if (PGraphics* graphics = g.get()) graphics->translate(x, y, z);
}
void rotate(float angle) {
    if (PGraphics* graphics = g.get()) graphics->rotate(angle);
}
// Four floats are an angle followed by an axis x, y, z. With two or three arguments no overload
// matches.
void rotate(float angle, float x, float y, float z) {
    if (PGraphics* graphics = g.get()) graphics->rotate(angle, x, y, z);
}
void rotateX(float angle) {
    if (PGraphics* graphics = g.get()) graphics->rotateX(angle);
}
void rotateY(float angle) {
    if (PGraphics* graphics = g.get()) graphics->rotateY(angle);
}
void rotateZ(float angle) {
    if (PGraphics* graphics = g.get()) graphics->rotateZ(angle);
}
// The one, two and three factor forms each reach their own PGraphics operation, so how scale(2)
// treats z is decided there and not by a default here.
void scale(float s) {
    if (PGraphics* graphics = g.get()) graphics->scale(s);
}
void scale(float x, float y) {
    if (PGraphics* graphics = g.get()) graphics->scale(x, y);
}
void scale(float x, float y, float z) {
    if (PGraphics* graphics = g.get()) graphics->scale(x, y, z);
}
// The result 0 for a missing `g` cannot be told from a real coordinate of 0.
float modelX(float x, float y, float z) {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->modelX(x, y, z) : 0.0f;
}
float modelY(float x, float y, float z) {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->modelY(x, y, z) : 0.0f;
}
float modelZ(float x, float y, float z) {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->modelZ(x, y, z) : 0.0f;
}
// Each screen query reads `g` anew and yields one coordinate. To get a whole point, call all three
// with the same x, y and z and change no transform or camera in between, or the parts will not
// belong together.
float screenX(float x, float y, float z) {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->screenX(x, y, z) : 0.0f;
}
float screenY(float x, float y, float z) {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->screenY(x, y, z) : 0.0f;
}
float screenZ(float x, float y, float z) {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->screenZ(x, y, z) : 0.0f;
}

void beginCamera() {
    if (PGraphics* graphics = g.get()) graphics->beginCamera();
}
void endCamera() {
    if (PGraphics* graphics = g.get()) graphics->endCamera();
}
void camera() {
    if (PGraphics* graphics = g.get()) graphics->camera();
}
// Nine floats in three groups: the eye, the center, then the up vector. All are floats, so swapped
// groups still compile.
void camera(float eye_x, float eye_y, float eye_z, float center_x, float center_y, float center_z, float up_x,
            float up_y, float up_z) {
    if (PGraphics* graphics = g.get())
        graphics->camera(eye_x, eye_y, eye_z, center_x, center_y, center_z, up_x, up_y, up_z);
}
// Vertical bounds go bottom before top, as in ortho. Windows headers define near and far as empty
// macros; with one included above and the macros left defined, the call would lose its last two
// arguments.
void frustum(float left, float right, float bottom, float top, float near, float far) {
    if (PGraphics* graphics = g.get()) graphics->frustum(left, right, bottom, top, near, far);
}
void ortho() {
    if (PGraphics* graphics = g.get()) graphics->ortho();
}
void ortho(float left, float right, float bottom, float top, float near, float far) {
    if (PGraphics* graphics = g.get()) graphics->ortho(left, right, bottom, top, near, far);
}
void perspective() {
    if (PGraphics* graphics = g.get()) graphics->perspective();
}
// Starts with an angle and a ratio, unlike the six bounds of frustum, though near and far are last
// in both.
void perspective(float fovy, float aspect, float near, float far) {
    if (PGraphics* graphics = g.get()) graphics->perspective(fovy, aspect, near, far);
}
void printCamera() {
    if (PGraphics* graphics = g.get()) graphics->printCamera();
}
void printProjection() {
    if (PGraphics* graphics = g.get()) graphics->printProjection();
}

void lights() {
    if (PGraphics* graphics = g.get()) graphics->lights();
}
void noLights() {
    if (PGraphics* graphics = g.get()) graphics->noLights();
}
// The parameter is `g_` because one named `g` would hide the global graphics and `g.get()` would
// not compile. The header can still call it `g`, since parameter names in a declaration do not
// have to match.
void ambientLight(float r, float g_, float b, float x, float y, float z) {
    if (PGraphics* graphics = g.get()) graphics->ambientLight(r, g_, b, x, y, z);
}
void directionalLight(float r, float g_, float b, float nx, float ny, float nz) {
    if (PGraphics* graphics = g.get()) graphics->directionalLight(r, g_, b, nx, ny, nz);
}
void pointLight(float r, float g_, float b, float x, float y, float z) {
    if (PGraphics* graphics = g.get()) graphics->pointLight(r, g_, b, x, y, z);
}
// Position comes before direction, and the angle and concentration close the list. None has a
// default, unlike the position of ambientLight.
void spotLight(float r, float g_, float b, float x, float y, float z, float nx, float ny, float nz, float angle,
               float concentration) {
    if (PGraphics* graphics = g.get()) graphics->spotLight(r, g_, b, x, y, z, nx, ny, nz, angle, concentration);
}
void lightFalloff(float constant, float linear, float quadratic) {
    if (PGraphics* graphics = g.get()) graphics->lightFalloff(constant, linear, quadratic);
}
void lightSpecular(float r, float g_, float b) {
    if (PGraphics* graphics = g.get()) graphics->lightSpecular(r, g_, b);
}
// Accepts the same three floats as ambientLight without its position, so mixing up the two names
// compiles and reaches a different operation. The same holds for specular and lightSpecular.
void ambient(float r, float g_, float b) {
    if (PGraphics* graphics = g.get()) graphics->ambient(r, g_, b);
}
void specular(float r, float g_, float b) {
    if (PGraphics* graphics = g.get()) graphics->specular(r, g_, b);
}
void emissive(float r, float g_, float b) {
    if (PGraphics* graphics = g.get()) graphics->emissive(r, g_, b);
}
void shininess(float s) {
    if (PGraphics* graphics = g.get()) graphics->shininess(s);
}

} // namespace velumo
