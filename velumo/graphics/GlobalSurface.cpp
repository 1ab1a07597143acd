// Shader, texture and render-option functions on `g`; see GlobalSurface.h.
#include "velumo/graphics/GlobalSurface.h"

#include "velumo/core/Logging.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

// "#version 330 core", a line feed and eight blanks
constexpr const char* SHADER_SOURCE_HEADER = "#version 330 core\n        ";

std::string with_version_header(const char* source) {
    if (source == nullptr || *source == '\0') return {};
    return std::string(SHADER_SOURCE_HEADER) + "\n" + source;
}

// Both loadShader overloads end here, so they share one null test and one message. An absent
// geometry stage arrives as an empty string from either.
PShader* load_shader_or_report(const std::string& vertex, const std::string& fragment, const std::string& geometry) {
    PGraphics* graphics = g.get();
    if (graphics == nullptr) {
        error("`loadShader` is only available after `settings()` has finished");
        return nullptr;
    }
    return graphics->loadShader(vertex, fragment, geometry);
}

} // namespace

void shader(PShader* shader) {
    if (PGraphics* graphics = g.get()) graphics->shader(shader);
}
void resetShader() {
    if (PGraphics* graphics = g.get()) graphics->resetShader();
}
// String literals choose this overload. If just one argument is a std::string, the other overload
// is taken for all of them and no header is added, even to the literals.
PShader* loadShader(const char* vertex_source, const char* fragment_source, const char* geometry_source) {
    return load_shader_or_report(with_version_header(vertex_source), with_version_header(fragment_source),
                                 with_version_header(geometry_source));
}
PShader* loadShader(const std::string& vertex_source, const std::string& fragment_source,
                    const std::string& geometry_source) {
    return load_shader_or_report(vertex_source, fragment_source, geometry_source);
}

void texture_filter(int filter) {
    if (PGraphics* graphics = g.get()) graphics->texture_filter(filter);
}
void texture_wrap(int wrap) {
    if (PGraphics* graphics = g.get()) graphics->texture_wrap(wrap);
}

// Reports a missing `g`, while the query below answers 0 silently; a caller that divides by the
// density must allow for that 0.
void pixelDensity(int density) {
    PGraphics* graphics = g.get();
    if (graphics == nullptr) {
        error("`pixelDensity` is only available after `settings()` has finished");
        return;
    }
    graphics->pixelDensity(density);
}
int pixelDensity() {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->pixelDensity() : 0;
}

// Writes the field directly instead of calling a method, so a renderer is not notified and the
// value is not checked.
void set_point_render_mode(int mode) {
    if (PGraphics* graphics = g.get()) graphics->point_render_mode = mode;
}
// After a set made while `g` was null this still answers the default, not the value given. The
// stroke and order pairs below behave alike.
int get_point_render_mode() {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->point_render_mode : POINT_RENDER_MODE_TRIANGULATE;
}
void set_stroke_render_mode(int mode) {
    if (PGraphics* graphics = g.get()) graphics->stroke_render_mode = mode;
}
int get_stroke_render_mode() {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->stroke_render_mode : STROKE_RENDER_MODE_TRIANGULATE_2D;
}
void set_shape_render_order(int order) {
    if (PGraphics* graphics = g.get()) graphics->shape_render_order = order;
}
int get_shape_render_order() {
    PGraphics* graphics = g.get();
    return graphics != nullptr ? graphics->shape_render_order : SHAPE_RENDER_ORDER_SUBMISSION;
}

} // namespace velumo
