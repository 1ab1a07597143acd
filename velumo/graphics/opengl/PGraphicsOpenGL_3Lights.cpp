// PGraphicsOpenGL_3's lights and material, custom shaders and the current
// texture.
//
// A light is fixed where it is added: its position goes through view x model
// and its direction through the upper 3 x 3 of the same product, so the lit
// programs, which work in eye space, need no per-light matrix and a later
// transform does not move the light. At most eight lights: a ninth call
// still switches lighting on but stores nothing.
#include <glad/gl.h>

#include <cmath>

#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/graphics/opengl/ShaderRoles.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

namespace velumo {

namespace {

constexpr int LIGHT_AMBIENT     = 0;
constexpr int LIGHT_DIRECTIONAL = 1;
constexpr int LIGHT_POINT       = 2;
constexpr int LIGHT_SPOT        = 3;

// Cosine limit and concentration for lights without a cone. The limit of -1 is the cosine of a
// half turn, a value spotLight cannot store because it clamps its own at 0.
constexpr float NO_SPOT[2]          = {-1.0f, 0.0f};
constexpr float NO_COLOR[3]         = {0.0f, 0.0f, 0.0f};
constexpr float ZERO_NORMAL[3]      = {0.0f, 0.0f, 0.0f};
// Constant 1, linear 0, quadratic 0: no weakening with distance. It also serves as the falloff
// that noLights restores.
constexpr float DIRECTIONAL_FALL[3] = {1.0f, 0.0f, 0.0f};

void copy3(float* to, const float* from) {
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------

void PGraphicsOpenGL_3::normalized_rgb(float r, float g, float b, float out[3]) const {
    ColorRGBA color{0.0f, 0.0f, 0.0f, 1.0f};
    normalize_color(color, r, g, b, color_max[3]);
    out[0] = color[0];
    out[1] = color[1];
    out[2] = color[2];
}

// Passes w = 1 so that translation counts: under an identity view and a model translated by (10,
// 0, 0), the point (1, 2, 3) becomes (11, 2, 3).
void PGraphicsOpenGL_3::eye_position(float x, float y, float z, float out[4]) const {
    Mat4 view_model{};
    multiply_mat4(view_model, view_matrix, model_matrix);
    transform_point_mat4(view_model, x, y, z, 1.0f, out);
}

void PGraphicsOpenGL_3::eye_normal(float dx, float dy, float dz, float out[3]) const {
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negated comparison so that a NaN length is caught along with zero; such a
    // vector is handed back unchanged instead of being divided by its length.
    if (!(length > 0.0f)) {
        out[0] = dx, out[1] = dy, out[2] = dz;
        return;
    }
    Mat4 view_model{};
    multiply_mat4(view_model, view_matrix, model_matrix);
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    transform_point_mat4(view_model, dx, dy, dz, 0.0f, v); // w = 0: the 3 x 3 part only
    // Scaling in the matrices changes the length, so the result is normalised again: (0, 0, -1)
    // under a uniform scale of 2 becomes (0, 0, -2), and k = 0.5 brings it back. A matrix that
    // flattens the direction to nothing yields the zero vector, not a division by zero.
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float k = n > 0.0f ? 1.0f / n : 0.0f;
    out[0] = v[0] * k, out[1] = v[1] * k, out[2] = v[2] * k;
}

// Copies every value into the slot at index light_count, then raises the count. Because the
// current falloff and specular are copied too, changing them later leaves lights already added as
// they were.
bool PGraphicsOpenGL_3::add_light(int type, const float position[4], const float normal[3], const float ambient_rgb[3],
                                  const float diffuse_rgb[3], const float specular_rgb[3], const float falloff[3],
                                  const float spot[2]) {
    lights_enabled = true;
    LightState& s = light_state;
    const int   n = s.light_count;
    if (n >= MAX_LIGHTS) return false;
    s.light_type[n] = type;
    for (int i = 0; i < 4; ++i) s.light_position[n][i] = position[i];
    copy3(s.light_direction[n], normal);
    copy3(s.light_ambient[n], ambient_rgb);
    copy3(s.light_diffuse[n], diffuse_rgb);
    copy3(s.light_specular[n], specular_rgb);
    copy3(s.light_falloff[n], falloff);
    s.light_spot[n][0] = spot[0];
    s.light_spot[n][1] = spot[1];
    s.light_count      = n + 1;
    return true;
}

// ---- lights -------------------------------------------------------------------------------

void PGraphicsOpenGL_3::lights() {
    lights_enabled = true;
    lightFalloff(1.0f, 0.0f, 0.0f);
    lightSpecular(0.0f, 0.0f, 0.0f);
    ambientLight(128.0f, 128.0f, 128.0f, 0.0f, 0.0f, 0.0f);
    directionalLight(128.0f, 128.0f, 128.0f, 0.0f, 0.0f, -1.0f);
}

// Setting the count to zero is enough to drop the lights, since add_light overwrites the slots
// from the start. Current specular and falloff go back to black and to no weakening; the material
// values are kept.
void PGraphicsOpenGL_3::noLights() {
    lights_enabled            = false;
    light_state.light_count   = 0;
    copy3(light_state.current_specular, NO_COLOR);
    copy3(light_state.current_falloff, DIRECTIONAL_FALL);
}

// The colour goes into the ambient slot alone, so lightSpecular has no effect on this light. The
// position is still transformed and stored together with the current falloff.
void PGraphicsOpenGL_3::ambientLight(float r, float g, float b, float x, float y, float z) {
    lights_enabled = true;
    if (light_state.light_count >= MAX_LIGHTS) return;
    float color[3], position[4];
    normalized_rgb(r, g, b, color);
    eye_position(x, y, z, position);
    add_light(LIGHT_AMBIENT, position, ZERO_NORMAL, color, NO_COLOR, NO_COLOR, light_state.current_falloff, NO_SPOT);
}

// Stores a position of all zeros, w included, since only the direction matters, and a fixed
// falloff, so lightFalloff does not affect it.
void PGraphicsOpenGL_3::directionalLight(float r, float g, float b, float nx, float ny, float nz) {
    lights_enabled = true;
    if (light_state.light_count >= MAX_LIGHTS) return;
    float       color[3], normal[3];
    const float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    normalized_rgb(r, g, b, color);
    eye_normal(nx, ny, nz, normal);
    add_light(LIGHT_DIRECTIONAL, position, normal, NO_COLOR, color, light_state.current_specular, DIRECTIONAL_FALL,
              NO_SPOT);
}

void PGraphicsOpenGL_3::pointLight(float r, float g, float b, float x, float y, float z) {
    lights_enabled = true;
    if (light_state.light_count >= MAX_LIGHTS) return;
    float color[3], position[4];
    normalized_rgb(r, g, b, color);
    eye_position(x, y, z, position);
    add_light(LIGHT_POINT, position, ZERO_NORMAL, NO_COLOR, color, light_state.current_specular,
              light_state.current_falloff, NO_SPOT);
}

void PGraphicsOpenGL_3::spotLight(float r, float g, float b, float x, float y, float z, float nx, float ny, float nz,
                                  float angle, float concentration) {
    lights_enabled = true;
    if (light_state.light_count >= MAX_LIGHTS) return;
    float color[3], position[4], normal[3];
    normalized_rgb(r, g, b, color);
    eye_position(x, y, z, position);
    eye_normal(nx, ny, nz, normal);
    // The angle is in radians and is stored as its cosine, so pi / 3 gives 0.5. Beyond pi / 2 the
    // cosine turns negative and is clamped to 0, which limits the cone to a half-space.
    const float spot[2] = {std::fmax(std::cos(angle), 0.0f), concentration};
    add_light(LIGHT_SPOT, position, normal, NO_COLOR, color, light_state.current_specular,
              light_state.current_falloff, spot);
}

// Takes effect on ambient, point and spot lights added after this call.
void PGraphicsOpenGL_3::lightFalloff(float constant, float linear, float quadratic) {
    light_state.current_falloff[0] = constant;
    light_state.current_falloff[1] = linear;
    light_state.current_falloff[2] = quadratic;
}

// Read by the directional, point and spot lights added from here on; ambient lights store black
// instead.
void PGraphicsOpenGL_3::lightSpecular(float r, float g, float b) {
    normalized_rgb(r, g, b, light_state.current_specular);
}

// ---- material -----------------------------------------------------------------------------

void PGraphicsOpenGL_3::ambient(float r, float g, float b) {
    // Writes only the first three components; the fourth is set on the next line.
    normalized_rgb(r, g, b, light_state.material_ambient);
    light_state.material_ambient[3] = 1.0f;
}

void PGraphicsOpenGL_3::specular(float r, float g, float b) {
    normalized_rgb(r, g, b, light_state.material_specular);
    light_state.material_specular[3] = 1.0f;
}

void PGraphicsOpenGL_3::emissive(float r, float g, float b) {
    normalized_rgb(r, g, b, light_state.material_emissive);
    light_state.material_emissive[3] = 1.0f;
}

// Stored as given, with no clamping or conversion by the colour range.
void PGraphicsOpenGL_3::shininess(float s) { light_state.material_shininess = s; }

// ---- texture, shaders and hints -------------------------------------------------------------

void PGraphicsOpenGL_3::texture(PImage* image) {
    PGraphics::texture(image);
    // a canvas drawn as an image shows its latest picture: with the shapes waiting in its batch, resolved
    auto* canvas = dynamic_cast<PGraphicsOpenGL_3*>(image);
    // The canvas itself is left out: it is the one being drawn into, not a finished image. For
    // another canvas the flush must come before the resolve, or the resolved texture would lack
    // the waiting shapes. The renderer is null until that canvas has been initialised.
    if (canvas != nullptr && canvas != this) {
        if (canvas->renderer != nullptr && !canvas->renderer->shapes.empty()) canvas->flush();
        canvas->resolved_texture();
    }
    // Comes last, so that the image's texture is bound after any binding the flush or the resolve
    // made.
    texture_update_and_bind(image);
}

void PGraphicsOpenGL_3::shader(PShader* program) {
    // A null program skips the GL bind but is still passed to the base class.
    if (program != nullptr) OGL_use_program(program->program());
    PGraphics::shader(program);
}

void PGraphicsOpenGL_3::resetShader() {
    PGraphics::resetShader();
    OGL_use_program(0);
}

// Only forwards the three sources; nothing is bound or recorded here, so the program takes effect
// once it is passed to shader.
PShader* PGraphicsOpenGL_3::loadShader(const std::string& vertex_source, const std::string& fragment_source,
                                       const std::string& geometry_source) {
    return OGL_load_shader(vertex_source, fragment_source, geometry_source);
}

} // namespace velumo
