/*
 * Wraps OpenGL chores: creating textures from images, setting their sampling, translating shape
 * kinds to draw modes, querying version, extensions and limits, and reading pixels back. Creating
 * a texture runs the wrap and filter helpers before the pixels go up; both helpers bind the
 * texture on unit 0 through the state cache and have pending batches drawn before a parameter
 * changes. The capability report calls the version report first, and both fill the same
 * OGLCapabilities while they log. Whatever asks GL needs a current context; parsing a version text
 * and naming an error code do not.
 */
#include "velumo/graphics/opengl/GLUtilities.h"

#include <glad/gl.h>

#include <cstdlib>
#include <cstring>

#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/TextureReads.h"

namespace velumo {

namespace {

bool quads_warned = false; // the once-only QUADS warning; main thread only

// binds `texture` on unit 0 and, when one of its parameters is about to take another value, draws the batches
// that sample it first (a batch binds its textures only when it is drawn)
void bind_for_parameters(uint32_t texture, const GLenum* names, const GLint* values, int count) {
    // The bind is forced, and each way out of this function leaves the texture bound on unit 0, so
    // callers can go straight on to glTexParameteri.
    OGL_bind_texture(texture, true);
    for (int i = 0; i < count; ++i) {
        GLint current = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, names[i], &current);
        if (current == values[i]) continue;
        // One differing parameter is enough: the pending batches are drawn with all the old
        // values, and the remaining names need no check.
        OGL_texture_will_change(texture);
        OGL_bind_texture(texture, true); // the batch drawn bound its own textures
        return;
    }
}

std::string gl_text(GLenum name) {
    const GLubyte* text = glGetString(name);
    // glGetString returns null on failure, for instance without a context, and building a
    // std::string from null is undefined.
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

bool OGL_generate_and_upload_image_as_texture(PImage* image) {
    const char* tag = "OGL_generate_and_upload_image_as_texture";
    if (image == nullptr) {
        error("'", tag, "' :: ", "image is nullptr");
        return false;
    }
    if (image->pixels == nullptr) {
        error("'", tag, "' :: ", "pixel data is nullptr");
        return false;
    }
    // Written as a negation so that a NaN size would be refused along with zero and negative ones.
    // All checks come before glGenTextures, so a refused image leaves no texture behind.
    if (!(image->width > 0) || !(image->height > 0)) {
        error("'", tag, "' :: ", "invalid width or height");
        return false;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) {
        error("'", tag, "' :: ", "texture ID generation failed");
        return false;
    }
    image->texture_id = static_cast<int32_t>(id);
    OGL_bind_texture(id, true);
    // Clamping to the edge keeps linear filtering from mixing in texels of the opposite side; the
    // border colour is ignored for this type.
    OGL_texture_wrap(id, 209, {0.0f, 0.0f, 0.0f, 0.0f});
    // The mipmap filter is chosen only when levels are generated below; with it and no levels the
    // texture would be incomplete and sample as black.
    OGL_texture_filter(id, image->use_mipmaps ? 194 : 193);
    // RGBA rows are a multiple of 4 bytes at any width (3 pixels make 12), so this alignment adds
    // no padding and the array is read as tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image->width),
                 static_cast<GLsizei>(image->height), 0, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
    // The smaller levels are computed from level 0, so this has to follow the upload.
    if (image->use_mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

void OGL_texture_filter(uint32_t texture, int type) {
    GLint min_filter = 0;
    GLint mag_filter = 0;
    switch (type) {
        case 192: min_filter = GL_NEAREST; mag_filter = GL_NEAREST; break;
        case 193: min_filter = GL_LINEAR; mag_filter = GL_LINEAR; break;
        // Only the minifying filter has mipmap variants; GL accepts just nearest or linear for
        // magnifying.
        case 194: min_filter = GL_LINEAR_MIPMAP_LINEAR; mag_filter = GL_LINEAR; break;
        // An unknown type returns before anything is bound, so the texture keeps its parameters.
        default: error("'", "OGL_texture_filter", "' :: ", "unknown texture filter type"); return;
    }
    const GLenum names[2]  = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER};
    const GLint  values[2] = {min_filter, mag_filter};
    bind_for_parameters(texture, names, values, 2);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
}

void OGL_texture_wrap(uint32_t texture, int type, std::array<float, 4> border_color) {
    GLint mode = 0;
    switch (type) {
        case 208: mode = GL_REPEAT; break;
        case 209: mode = GL_CLAMP_TO_EDGE; break;
        case 210: mode = GL_CLAMP_TO_BORDER; break;
        case 211: mode = GL_MIRRORED_REPEAT; break;
        default: error("'", "OGL_texture_wrap", "' :: ", "unknown texture wrap type"); return;
    }
    const GLenum names[2]  = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
    const GLint  values[2] = {mode, mode};
    bind_for_parameters(texture, names, values, 2);
    // The border colour is four floats and bind_for_parameters compares single integers, so it
    // gets its own comparison. The other wrap types neither compare nor store it.
    if (type == 210) {
        std::array<float, 4> current{};
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, current.data());
        if (current != border_color) {
            OGL_texture_will_change(texture);
            OGL_bind_texture(texture, true);
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    if (type == 210) glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border_color.data());
}

uint32_t OGL_get_draw_mode(int shape_kind) {
    switch (shape_kind) {
        case 17: return GL_TRIANGLES;
        case 18: return GL_TRIANGLE_STRIP;
        case 19: return GL_TRIANGLE_FAN;
        case 20:
            // QUADS warns once per process, since the flag is never reset, while the next two
            // kinds warn on every call. All three come back as their own number, not translated.
            if (!quads_warned) {
                quads_warned = true;
                warning("'", "OGL_get_draw_mode", "' :: ", "QUADS not supported in this OpenGL version");
            }
            return 20;
        case 21: warning("QUAD_STRIP not supported in this OpenGL version"); return 21;
        case 22: warning("POLYGON not supported in this OpenGL version"); return 22;
        case 23: return GL_POINTS;
        case 24: return GL_LINES;
        case 25: return GL_LINE_STRIP;
        case 26: return GL_LINE_LOOP;
        // Numbers outside 17 to 26 pass through, so a value that already is a GL mode, such as
        // GL_TRIANGLES (4), survives.
        default: return static_cast<uint32_t>(shape_kind);
    }
}

void OGL_parse_version(const char* text, int* major, int* minor) {
    if (text == nullptr) {
        *major = 0;
        *minor = 0;
        return;
    }
    // For "4.6.0" strtol stops at the first dot, giving major 4, and reading on behind it gives
    // minor 6. Text that does not start with a number, such as "OpenGL ES 3.2", leaves end at the
    // beginning and yields 0 and 0.
    char* end = nullptr;
    *major    = static_cast<int>(std::strtol(text, &end, 10));
    // exactly one character after the major number is skipped, whatever it is
    *minor = *end != '\0' ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : 0;
}

void OGL_get_version(int* major, int* minor) {
    // A null version string is passed on as it is and becomes 0.0.
    OGL_parse_version(reinterpret_cast<const char*>(glGetString(GL_VERSION)), major, minor);
}

std::vector<std::string> OGL_get_extensions() {
    std::vector<std::string> names;
    GLint count = 0;
    // Names are fetched by index because the core profile no longer offers them as one string. If
    // the query fails, count stays 0 and the list is empty.
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (name != nullptr) names.emplace_back(reinterpret_cast<const char*>(name));
    }
    return names;
}

// Builds the whole list on each call, so a result needed often is better kept by the caller. Names
// must match exactly, and name must not be null.
bool OGL_has_extension(const char* name) {
    for (const std::string& extension : OGL_get_extensions()) {
        if (extension == name) return true;
    }
    return false;
}

int32_t get_uniform_location(const UniformLocationTable& table, const char* name) {
    // Program 0 would make the query a GL error; -1 is also what GL returns for an unknown name,
    // and glUniform calls ignore it silently.
    if (table.program == 0) return -1;
    return glGetUniformLocation(table.program, name);
}

bool OGL_read_framebuffer_pixels(int width, int height, std::vector<uint8_t>& out) {
    // Negative sizes count as 0, giving an empty array and no GL call. The product is formed in
    // size_t because 30000 x 30000 x 4 is 3.6 billion, too much for a 32-bit int.
    const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
    const size_t h = height > 0 ? static_cast<size_t>(height) : 0;
    out.resize(w * h * 4);
    if (out.empty()) return true;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Reads whatever framebuffer is bound for reading, bottom row first. No pixel-pack buffer may
    // be bound, or GL would take the pointer as an offset into that buffer.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return true;
}

void OGL_print_version_info(OGLCapabilities& capabilities) {
    const std::string version = gl_text(GL_VERSION);
    int               major   = 0;
    int               minor   = 0;
    OGL_parse_version(glGetString(GL_VERSION) != nullptr ? version.c_str() : nullptr, &major, &minor);
    capabilities.major = major;
    capabilities.minor = minor;
    console(format_label("OpenGL Version"), version, " (", major, ".", minor, ")");
    console(format_label("Renderer"), gl_text(GL_RENDERER));
    console(format_label("Vendor"), gl_text(GL_VENDOR));
    console(format_label("GLSL Version"), gl_text(GL_SHADING_LANGUAGE_VERSION));
    std::string profile_text = "none ( pre 3.2 )";
    capabilities.profile     = -1;
    if (major > 2) {
        GLint mask = 0;
        // The profile mask exists from OpenGL 3.2 on; on 3.0 or 3.1 the query fails, mask stays 0
        // and the profile remains -1.
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        if ((mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0) {
            profile_text         = "core";
            capabilities.profile = 1;
        }
        if ((mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0) {
            profile_text         = "compatibility ( legacy functions available )";
            capabilities.profile = 2;
        }
    }
    console(format_label("Profile"), profile_text);
    if (capabilities.profile == 1) {
        console(format_label(""), "OpenGL Core Profile detected.");
        console(format_label(""), "Deprecated functions are not available.");
    }
}

void OGL_print_capabilities(OGLCapabilities& capabilities) {
    console(separator_line(true, 78));
    console("OPENGL CAPABILITIES");
    console(separator_line(true, 78));
    OGL_print_version_info(capabilities);
    console(separator_line(false, 78));
    GLfloat range[2] = {0.0f, 0.0f};
    glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    capabilities.line_size_min = range[0];
    capabilities.line_size_max = range[1];
    console(format_label("line size min"), range[0]);
    console(format_label("line size max"), range[1]);
    // Exact comparison works because 1.0 has an exact float form; such a range means that no wider
    // lines can be drawn.
    if (range[0] == 1.0f && range[1] == 1.0f) {
        console(format_label("line support"), "since min and max line size is 1.0");
        console(format_label(""), "lines support is probably only rudimentary.");
    }
    GLfloat granularity = 0.0f;
    glGetFloatv(GL_LINE_WIDTH_GRANULARITY, &granularity);
    capabilities.line_size_granularity = granularity;
    console(format_label("line size granularity"), granularity);
    GLfloat point_range[2] = {0.0f, 0.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, point_range);
    capabilities.point_size_min = point_range[0];
    capabilities.point_size_max = point_range[1];
    console(format_label("point size min"), point_range[0]);
    console(format_label("point size max"), point_range[1]);
    GLfloat point_granularity = 0.0f;
    glGetFloatv(GL_POINT_SIZE_GRANULARITY, &point_granularity);
    capabilities.point_size_granularity = point_granularity;
    console(format_label("point size granularity"), point_granularity);
    console(separator_line(true, 78));
}

// Only translates a code already fetched; it does not call glGetError, so GL's pending error flags
// stay untouched.
std::string OGL_get_error_string(uint32_t code) {
    switch (code) {
        case 0: return "No error";
        case GL_INVALID_ENUM: return "Invalid enum (GL_INVALID_ENUM)";
        case GL_INVALID_VALUE: return "Invalid value (GL_INVALID_VALUE)";
        case GL_INVALID_OPERATION: return "Invalid operation (GL_INVALID_OPERATION)";
        case GL_STACK_OVERFLOW: return "Stack overflow (GL_STACK_OVERFLOW)";
        case GL_STACK_UNDERFLOW: return "Stack underflow (GL_STACK_UNDERFLOW)";
        case GL_OUT_OF_MEMORY: return "Out of memory (GL_OUT_OF_MEMORY)";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "Invalid framebuffer operation (GL_INVALID_FRAMEBUFFER_OPERATION)";
        default: return "Unknown OpenGL error";
    }
}

void OGL_trace(const std::string&) {}

} // namespace velumo
