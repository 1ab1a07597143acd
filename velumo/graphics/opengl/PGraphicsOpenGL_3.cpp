// PGraphicsOpenGL_3's life cycle and frame: construction, init, the
// framebuffer it draws into, beginDraw/endDraw with the MSAA resolve,
// presenting, full-screen passes, resize and destruction.
//
// The canvas's framebuffer and colour texture keep their names across
// resizes (only the renderbuffer and the resolve target are replaced), so a
// canvas captured as an image by name stays valid while it is resized.
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"

#include <glad/gl.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <memory>

#include "velumo/core/Logging.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/opengl/BuiltinShaders.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"
#include "velumo/runtime/Settings.h"

namespace velumo {

namespace {

// Ties a canvas's GL objects to the picture others see of it. Drawing goes to framebuffer_id, or
// without render_to_offscreen to the framebuffer that was bound when init() ran, while texture_id
// names the texture the canvas stands for as an image. With multisampling these are separate, and
// offscreen.resolve() carries the picture across at endDraw(), or on demand in resolved_texture()
// and the shader path of present_framebuffer(). init() has to come first, since it records the
// window's bindings and builds the storage, the renderer and the present program; resize() later
// rebuilds only the storage.
constexpr int DEFAULT_MSAA_SAMPLES = 4;

uint32_t internal_color_format(int colorbuffer_format) {
    if (colorbuffer_format == 1) return GL_RGBA16F;
    if (colorbuffer_format == 2) return GL_RGBA32F;
    // Every other value falls back to eight bits a channel.
    return GL_RGBA8;
}

// what the driver can hold as one texture and one renderbuffer
bool size_supported(int w, int h) {
    GLint max_texture = 0, max_renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_renderbuffer);
    // The colour image is a texture and the depth-stencil image a renderbuffer of the same size,
    // so the smaller limit counts. With limits of 16384 and 8192, a side of 8192 passes and 8193
    // fails.
    const int limit = std::min(max_texture, max_renderbuffer);
    return w >= 1 && h >= 1 && w <= limit && h <= limit;
}

} // namespace

PGraphics* create_graphics_opengl_3(bool render_to_offscreen) {
    // The second test catches a current context whose GL functions have not been loaded: calling
    // through the null pointer would crash.
    if (SDL_GL_GetCurrentContext() == nullptr || glad_glGenFramebuffers == nullptr) {
        error("'", "create_graphics", "' :: ", "no OpenGL context is current; no graphics created.");
        return nullptr;
    }
    return new PGraphicsOpenGL_3(render_to_offscreen);
}

PGraphicsOpenGL_3::PGraphicsOpenGL_3(bool offscreen_rendering) : PGraphicsOpenGL() {
    offscreen.needs_resolve = true;
    render_to_offscreen     = offscreen_rendering;
    blendMode(BLEND);
}

PGraphicsOpenGL_3::~PGraphicsOpenGL_3() {
    // nothing may reach this canvas through g while it is taken apart
    if (g.get() == this) g = nullptr;
    // the shapes still waiting are dropped, not drawn when the textures below go
    if (renderer != nullptr) {
        renderer->texture_reads.forget();
        renderer->program_reads.forget();
    }
    // Comes after the pending reads are forgotten, so that deleting a texture finds no waiting
    // shape that uses it.
    delete_queued_textures();
    // Both pointers name the same renderer; this one is cleared first so that it never dangles,
    // and the delete below happens once.
    shape_renderer = nullptr;
    delete renderer;
    renderer = nullptr;
    delete present_shader;
    present_shader = nullptr;
    OGL_invalidate_state();
    release_pixel_transfer_objects();
    copy_target.destroy();
    scaled_read_target.destroy();
    // a multisampled canvas's texture_id names the resolve texture, deleted here once
    offscreen.destroy();
    OGL_delete_texture(framebuffer_color_texture);
    OGL_delete_framebuffer(framebuffer_id);
    // Offscreen, texture_id is either the colour texture or the resolve texture, both deleted
    // above. Only a canvas that draws to the window owns a separate texture here.
    if (!render_to_offscreen && texture_id > 0) OGL_delete_texture(static_cast<uint32_t>(texture_id));
    framebuffer_color_texture = 0;
    framebuffer_id            = 0;
    texture_id                = -1;
    OGL_delete_vertex_array(fullscreen_vao);
    fullscreen_vao = 0;
}

std::string PGraphicsOpenGL_3::name() { return "PGraphicsOpenGL_3"; }

uint32_t PGraphicsOpenGL_3::target_framebuffer() {
    // The window's framebuffer is the one found bound at init, which need not be 0 on every
    // platform or host.
    return render_to_offscreen ? framebuffer_id : static_cast<uint32_t>(default_framebuffer);
}

FramebufferDescription PGraphicsOpenGL_3::framebuffer_description() const {
    // A copy, so names that offscreen.create() generates in it must be written back to the
    // members, as prepare_framebuffer() does.
    return {framebuffer_id, framebuffer_color_texture, framebuffer_width, framebuffer_height,
            framebuffer_multisample};
}

// ---- init and the framebuffer ----------------------------------------------------------

void PGraphicsOpenGL_3::init(PackedColor*, int w, int h, bool) {
    if (initialized_once) {
        // a second init would build a second renderer: it only takes the new size
        resize(w, h);
        return;
    }
    initialized_once = true;
    if (!size_supported(w, h)) {
        // the canvas stays usable, at the least size: drawing into it shows nothing of interest
        error("'", "init", "' :: ", "invalid size for a canvas: ", w, " x ", h, " :: using 1 x 1.");
        w = 1;
        h = 1;
    }
    GLint binding = 0;
    // Read before prepare_framebuffer() binds anything, so these are the bindings of the
    // surroundings and not the canvas's own.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    default_framebuffer = binding;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &binding);
    default_renderbuffer = binding;
    width                   = static_cast<float>(w);
    height                  = static_cast<float>(h);
    framebuffer_width       = w;
    framebuffer_height      = h;
    // Multisampling is on by default offscreen: an unset antialiasing setting or one of 2 or more
    // enables it, 1 or less turns it off. A canvas that draws to the window never gets a
    // multisampled framebuffer of its own.
    framebuffer_multisample = render_to_offscreen && (!antialiasing.is_set() || antialiasing.get() > 1);
    prepare_framebuffer(true);

    std::array<std::unique_ptr<PShader>, SHADER_ROLE_COUNT> programs;
    for (int role = 0; role < SHADER_ROLE_COUNT; ++role) {
        const ShaderSources sources = builtin_shader_sources(role);
        programs[static_cast<size_t>(role)].reset(loadShader(
            with_glsl_header(sources.vertex), with_glsl_header(sources.fragment), with_glsl_header(sources.geometry)));
    }
    renderer = new UShapeRendererOpenGL_3();
    // The programs are moved into the renderer, so the array holds nothing usable after this call.
    renderer->init(this, std::move(programs));
    shape_renderer = renderer;

    const ShaderSources present = present_shader_sources();
    present_shader = loadShader(with_glsl_header(present.vertex), with_glsl_header(present.fragment), "");
    OGL_invalidate_state();
}

void PGraphicsOpenGL_3::prepare_framebuffer(bool verbose) {
    const uint32_t format = internal_color_format(colorbuffer_format);
    if (render_to_offscreen) {
        int samples = 0;
        if (framebuffer_multisample) {
            GLint max_samples = 0;
            glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
            // The driver's maximum caps the request: with a maximum of 8, a setting of 16 gives 8,
            // and no setting gives 4.
            samples = std::min<int>(max_samples, antialiasing.is_set() ? antialiasing.get() : DEFAULT_MSAA_SAMPLES);
            if (verbose) {
                console("using multisample anti-aliasing (MSAA)");
                console(format_label("Max supported MSAA samples", 39), max_samples);
                console(format_label("number of used MSAA samples", 39), samples);
            }
        }
        FramebufferDescription framebuffer = framebuffer_description();
        offscreen.create(framebuffer, format, samples);
        // create() keeps names that are not 0, so on a resize these two assignments store the same
        // values again.
        framebuffer_id            = framebuffer.id;
        framebuffer_color_texture = framebuffer.color_texture;
        if (framebuffer_multisample) {
            // the multisample texture is never sampled: the canvas stands for its resolve texture
            offscreen.resolved.ensure(framebuffer_width, framebuffer_height);
            OGL_bind_framebuffer(GL_FRAMEBUFFER, 0);
            texture_id = static_cast<int32_t>(offscreen.resolved.texture);
        } else {
            texture_id = static_cast<int32_t>(framebuffer_color_texture);
        }
    } else {
        // The name is generated once; later calls give the same texture new storage, so holders of
        // the name keep a valid one.
        if (texture_id < 1) {
            GLuint id = 0;
            glGenTextures(1, &id);
            texture_id = static_cast<int32_t>(id);
        }
        OGL_bind_texture(static_cast<uint32_t>(texture_id), true);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), framebuffer_width, framebuffer_height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        // Nearest filtering needs no mipmaps, and level 0 is the only level given storage.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        OGL_bind_texture(0, false);
        OGL_set_viewport(0, 0, framebuffer_width, framebuffer_height);
    }
    ++OGL_change_counter;
}

// ---- the frame ------------------------------------------------------------------------

void PGraphicsOpenGL_3::beginDraw() {
    // Saved before the base class binds the canvas's framebuffer; endDraw() puts these bindings
    // back.
    if (render_to_offscreen) store_fbo_state();
    // The copy from the previous frame is out of date as soon as this one draws.
    offscreen.needs_resolve = true;
    is_drawing              = true;
    noLights();
    resetShader();
    PGraphicsOpenGL::beginDraw();
    texture(nullptr);
}

void PGraphicsOpenGL_3::endDraw() {
    // Ends the frame and restores the saved bindings first, so the resolve below copies the
    // finished picture.
    PGraphicsOpenGL::endDraw();
    is_drawing = false;
    if (!render_to_offscreen || !framebuffer_multisample) return;
    // Forces the blit: resolve() would return early if the flag were clear and the size unchanged.
    offscreen.needs_resolve = true;
    offscreen.resolve(framebuffer_description());
    texture_id              = static_cast<int32_t>(offscreen.resolved.texture);
    // resolve() does not clear the flag itself. Clearing it here lets resolved_texture() return
    // the copy without another blit until something draws into the canvas.
    offscreen.needs_resolve = false;
    // the resolve moved both bindings away from what restore_fbo_state put back
    OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, static_cast<uint32_t>(saved_read_framebuffer));
    OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, static_cast<uint32_t>(saved_draw_framebuffer));
}

uint32_t PGraphicsOpenGL_3::resolved_texture() {
    if (!render_to_offscreen) return texture_id > 0 ? static_cast<uint32_t>(texture_id) : 0;
    if (!framebuffer_multisample) return framebuffer_color_texture;
    // Reached with a stale copy when the canvas was drawn into since its last endDraw(), or while
    // a frame is still open.
    if (!offscreen.is_resolved(framebuffer_description())) {
        // Taken by value, because resolve() changes the cache entries themselves and the old
        // bindings are needed after it.
        const auto read = OGL_state_cache.read_framebuffer_binding;
        const auto draw = OGL_state_cache.draw_framebuffer_binding;
        GLint      read_binding = 0, draw_binding = 0;
        // Asking the driver can stall, so it is done only for a binding the cache does not know.
        if (!read.known) glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
        if (!draw.known) glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
        offscreen.resolve(framebuffer_description());
        // Callers may ask for the texture in the middle of other drawing, so both bindings return
        // to what they were, including the case where read and draw differed.
        OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, read.known ? read.value : static_cast<uint32_t>(read_binding));
        OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, draw.known ? draw.value : static_cast<uint32_t>(draw_binding));
    }
    texture_id = static_cast<int32_t>(offscreen.resolved.texture);
    return offscreen.resolved.texture;
}

// ---- presenting and full-screen passes ----------------------------------------------------

void PGraphicsOpenGL_3::present_framebuffer(bool use_blit) {
    if (!render_to_offscreen || framebuffer_id == 0) return;
    const auto window = static_cast<uint32_t>(default_framebuffer);
    if (use_blit) {
        const FramebufferDescription framebuffer = framebuffer_description();
        // A current copy is used when there is one. Otherwise the multisampled framebuffer is the
        // source, and the blit to the window resolves it directly; the equal rectangles below
        // satisfy GL's rule for that.
        const uint32_t source = offscreen.is_resolved(framebuffer) ? offscreen.resolve(framebuffer) : framebuffer_id;
        OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, source);
        OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, window);
        glBlitFramebuffer(0, 0, framebuffer_width, framebuffer_height, 0, 0, framebuffer_width, framebuffer_height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Leaves reading and drawing both on the window, as the shader path does with its single
        // bind.
        OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, window);
    } else {
        uint32_t texture = framebuffer_color_texture;
        if (framebuffer_multisample) {
            // A program that samples an ordinary 2D texture cannot read the multisample one, so
            // this path needs the resolve texture. When the copy is current, this call costs no
            // blit.
            offscreen.resolve(framebuffer_description());
            texture = offscreen.resolved.texture;
        }
        OGL_bind_framebuffer(GL_FRAMEBUFFER, window);
        OGL_set_viewport(0, 0, framebuffer_width, framebuffer_height);
        auto was_enabled = [](const OGLCacheEntry<int>& entry, GLenum capability) {
            // The cache answers when it can, and the driver is asked only for an unknown entry.
            return entry.known ? entry.value != 0 : glIsEnabled(capability) == GL_TRUE;
        };
        const bool depth_test = was_enabled(OGL_state_cache.depth_test_enabled, GL_DEPTH_TEST);
        const bool blend      = was_enabled(OGL_state_cache.blend_enabled, GL_BLEND);
        // The picture must replace the window's pixels: blending would mix transparent parts with
        // the old contents, and a depth test could reject the triangle. The previous settings were
        // read above, before these calls change them.
        OGL_set_capability(GL_DEPTH_TEST, false);
        OGL_set_capability(GL_BLEND, false);
        draw_texture_fullscreen(texture, false);
        if (depth_test) OGL_set_capability(GL_DEPTH_TEST, true);
        if (blend) OGL_set_capability(GL_BLEND, true);
    }
    if (default_renderbuffer != 0) glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(default_renderbuffer));
    // The window is bound now, so even a canvas that was current must bind its own framebuffer
    // again before its next draw.
    OGL_current_target = nullptr;
}

void PGraphicsOpenGL_3::ensure_fullscreen_vao() {
    // Created on first use and shared by both full-screen passes. A core profile refuses to draw
    // without a vertex array bound, even when no attributes are read.
    if (fullscreen_vao != 0) return;
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    fullscreen_vao = id;
}

void PGraphicsOpenGL_3::draw_texture_fullscreen(uint32_t texture, bool flip) {
    if (present_shader == nullptr) return;
    present_shader->use();
    present_shader->set_uniform("u_flip_y", flip ? 1.0f : 0.0f);
    present_shader->set_uniform("u_texture_unit", texture, 0);
    ensure_fullscreen_vao();
    OGL_bind_vertex_array(fullscreen_vao);
    // No vertex buffer is set up, so the vertex program has to produce the three corners by
    // itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    OGL_bind_vertex_array(0);
}

void PGraphicsOpenGL_3::draw_fullscreen_shader(PShader* program) {
    if (program == nullptr) return;
    // Unlike draw_texture_fullscreen(), which draws into whatever is bound, this pass goes into
    // the canvas itself. Going through this call also announces the change to the canvas's
    // texture.
    bind_render_target();
    ensure_fullscreen_vao();
    program->use();
    OGL_bind_vertex_array(fullscreen_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    OGL_bind_vertex_array(0);
    ++OGL_change_counter;
}

// ---- resize ------------------------------------------------------------------------------

void PGraphicsOpenGL_3::resize(int w, int h, PGraphics*) {
    // Both refusals come before any member is changed, so a failed resize leaves the canvas at its
    // old size and still usable.
    if (w < 1 || h < 1) {
        error("'", "resize", "' :: ", "invalid size for resize: ", w, " x ", h);
        return;
    }
    if (!size_supported(w, h)) {
        error("'", "resize", "' :: ", "size not supported by the driver: ", w, " x ", h);
        return;
    }
    // Rebuilding an offscreen framebuffer ends with framebuffer 0 bound, so the caller's bindings
    // are saved here and restored after it.
    if (render_to_offscreen) store_fbo_state();
    width              = static_cast<float>(w);
    height             = static_cast<float>(h);
    framebuffer_width  = w;
    framebuffer_height = h;
    // Reads the new framebuffer_width and framebuffer_height, so they must be set first. The
    // storage is made anew and the old picture is not carried over.
    prepare_framebuffer(false);
    if (render_to_offscreen) restore_fbo_state();
    OGL_invalidate_state();
}

} // namespace velumo
