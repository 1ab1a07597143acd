#pragma once
// Shaders, texture options, pixel density and render options of the current
// graphics `g` as free functions. Without `g` the setters do nothing, the
// render-option queries answer the defaults a new graphics starts with, and
// `pixelDensity(density)` and `loadShader` log that they came too early.
//
// `loadShader` with zero-terminated texts takes GLSL sources, not file
// names, and puts the GLSL version header in front of each non-empty one, so
// a sketch writes only the body of its shaders.
#include <string>

namespace velumo {

class PShader;

void     shader(PShader* shader);
void     resetShader();
PShader* loadShader(const char* vertex_source, const char* fragment_source, const char* geometry_source = nullptr);
// sources that already carry their version line; handed over unchanged
PShader* loadShader(const std::string& vertex_source, const std::string& fragment_source,
                    const std::string& geometry_source = "");

void texture_filter(int filter);
void texture_wrap(int wrap);

void pixelDensity(int density);
int  pixelDensity(); // 0 without `g`

void set_point_render_mode(int mode);
int  get_point_render_mode();
void set_stroke_render_mode(int mode);
int  get_stroke_render_mode();
void set_shape_render_order(int order);
int  get_shape_render_order();

} // namespace velumo
