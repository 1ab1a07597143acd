#pragma once
// The OpenGL utility functions the renderer and the graphics core share:
// images to textures with their filter and wrap types, shape
// kinds to GL primitives, the context's version and extensions, uniform
// lookups, the "OPENGL CAPABILITIES" report and error-code texts.
//
// Every function makes GL calls on the main thread with the context current;
// texture binds go through the state cache (GLStateCache.h).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "velumo/graphics/UniformLocationTable.h"

namespace velumo {

class PImage;

struct OGLCapabilities {
    int32_t major                  = 0;
    int32_t minor                  = 0;
    int32_t profile                = 0; // -1 none, 1 core, 2 compatibility
    float   line_size_min          = 0.0f;
    float   line_size_max          = 0.0f;
    float   line_size_granularity  = 0.0f;
    float   point_size_min         = 0.0f;
    float   point_size_max         = 0.0f;
    float   point_size_granularity = 0.0f;
};

// creates the image's texture from its pixels, leaves it bound on unit 0; true on success
bool OGL_generate_and_upload_image_as_texture(PImage* image);
// The sampling of a texture (filter, wrap) is the texture's own state, read when a batch is drawn, so a change of
// it passes the same door as a change of the pixels: shapes waiting with the texture are drawn first. Setting the
// value the texture already has changes nothing and leaves the batch waiting. Both leave `texture` bound on unit 0.
// filter: 192 nearest, 193 linear, 194 mipmapped
void OGL_texture_filter(uint32_t texture, int type);
// wrap (208 repeat, 209 clamp to edge, 210 clamp to border, 211 mirrored repeat);
// the border colour is used by 210 only
void OGL_texture_wrap(uint32_t texture, int type, std::array<float, 4> border_color);

// the GL primitive of a shape kind; quads, quad strips and polygons come back unchanged with a warning
uint32_t OGL_get_draw_mode(int shape_kind);
void     OGL_get_version(int* major, int* minor);
// parses a GL_VERSION text as OGL_get_version does (null gives 0 and 0)
void     OGL_parse_version(const char* text, int* major, int* minor);
// the context's extension names, queried with glGetStringi (core profile)
std::vector<std::string> OGL_get_extensions();
bool     OGL_has_extension(const char* name);

// glGetUniformLocation on the table's program; -1 without a program; nothing stored
int32_t get_uniform_location(const UniformLocationTable& table, const char* name);

// width x height RGBA bytes of the framebuffer bound for reading, rows bottom
// first as GL delivers them (a canvas's framebuffer read-back); always true
bool OGL_read_framebuffer_pixels(int width, int height, std::vector<uint8_t>& out);

void        OGL_print_capabilities(OGLCapabilities& capabilities);
void        OGL_print_version_info(OGLCapabilities& capabilities);
std::string OGL_get_error_string(uint32_t code);
void        OGL_trace(const std::string& label);

} // namespace velumo
