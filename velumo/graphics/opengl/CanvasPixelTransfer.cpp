// Whole pictures between a canvas and pixel arrays: see CanvasPixelTransfer.h.
#include "velumo/graphics/opengl/CanvasPixelTransfer.h"

#include <glad/gl.h>

#include <algorithm>
#include <cstring>

#include "velumo/core/Logging.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"

namespace velumo {

namespace {

// The current texture image is kept across a transfer that binds textures
// of its own, as drawing an image keeps it.
void push_texture(PGraphics& canvas) {
    // There is one slot, not a stack: a second push before the pop would overwrite the saved
    // texture, so it only warns and keeps the first.
    if (canvas.texture_pushed) {
        warning("unbalanced texture id *push*/pop");
        return;
    }
    canvas.pushed_texture = canvas.current_texture;
    canvas.texture_pushed = true;
}

void pop_texture(PGraphics& canvas) {
    if (!canvas.texture_pushed) {
        warning("unbalanced texture id push/*pop*");
        return;
    }
    canvas.current_texture = canvas.pushed_texture;
    canvas.pushed_texture  = nullptr;
    canvas.texture_pushed  = false;
}

void rebind_offscreen_framebuffer(PGraphicsOpenGL_3& canvas) {
    if (canvas.render_to_offscreen) OGL_bind_framebuffer(GL_FRAMEBUFFER, canvas.framebuffer_id);
}

// Picks the size of the picture handed out. With at_image_size, a 400 x 300 canvas whose
// framebuffer is 800 x 600 is read as 400 x 300, and bind_read_source does the scaling; otherwise
// the framebuffer's own size is used.
void read_size(PGraphicsOpenGL_3& canvas, bool at_image_size, int& width, int& height) {
    if (at_image_size && canvas.pixelDensity() > 1) {
        width  = static_cast<int>(canvas.width);
        height = static_cast<int>(canvas.height);
    } else {
        width  = canvas.framebuffer_width;
        height = canvas.framebuffer_height;
    }
}

// The texture drawn over the whole bound target replaces what is there:
// neither blending nor the depth test may touch it.
void draw_replacing(PGraphicsOpenGL_3& canvas, uint32_t texture) {
    // Both states are asked of OpenGL itself, so that what was on before the draw is on again
    // after it and what was off stays off.
    const bool blend = glIsEnabled(GL_BLEND) != GL_FALSE;
    const bool depth = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    OGL_set_capability(GL_BLEND, false);
    OGL_set_capability(GL_DEPTH_TEST, false);
    canvas.draw_texture_fullscreen(texture, true);
    OGL_set_capability(GL_BLEND, blend);
    OGL_set_capability(GL_DEPTH_TEST, depth);
}

// Used for offscreen canvases without multisampling, whose colour texture can be written directly,
// with no draw.
void upload_through_unpack_buffer(PGraphicsOpenGL_3& canvas, const PackedColor* pixels) {
    const int width  = canvas.framebuffer_width;
    const int height = canvas.framebuffer_height;
    auto&     pbo    = canvas.upload_pbo;
    if (pbo.buffer == 0 || pbo.width != width || pbo.height != height) {
        OGL_delete_buffer(pbo.buffer);
        glGenBuffers(1, &pbo.buffer);
        pbo.width  = width;
        pbo.height = height;
    }
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    const auto   length    = static_cast<GLsizeiptr>(row_bytes * static_cast<size_t>(height));
    OGL_bind_buffer(GL_PIXEL_UNPACK_BUFFER, pbo.buffer);
    // Passing null data gives the buffer fresh storage on each upload, so the driver need not wait
    // for an earlier transfer that still reads the old one.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, length, nullptr, GL_STREAM_DRAW);
    if (void* mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)) {
        // The array starts with the top row of the picture and the texture with the bottom one, so
        // the rows are reversed while they are copied.
        copy_rows_flipped(mapped, pixels, row_bytes, height);
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    }
    push_texture(canvas);
    OGL_bind_texture(canvas.framebuffer_color_texture, true);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // While a buffer is bound to GL_PIXEL_UNPACK_BUFFER the last argument is a byte offset into
    // it, so nullptr means its start, not missing data.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Left bound, the buffer would make later texture uploads take their array pointers for
    // offsets.
    OGL_bind_buffer(GL_PIXEL_UNPACK_BUFFER, 0);
    pop_texture(canvas);
    // The pixels changed without a draw call, so the counter is raised by hand;
    // download_colorbuffer compares it to tell whether an earlier result still holds.
    ++OGL_change_counter;
}

// A multisampled target cannot be filled by glTexSubImage2D, so the pixels go to a plain texture
// that is then drawn over the target. They are uploaded in the order they come, without the row
// reversal of upload_through_unpack_buffer.
void upload_through_staging_texture(PGraphicsOpenGL_3& canvas, const PackedColor* pixels) {
    const int width   = canvas.framebuffer_width;
    const int height  = canvas.framebuffer_height;
    auto&     staging = canvas.upload_staging_texture;
    if (staging.texture == 0 || staging.width != width || staging.height != height) {
        OGL_delete_texture(staging.texture);
        glGenTextures(1, &staging.texture);
        OGL_bind_texture(staging.texture, true);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps; with level 0 alone the texture would be
        // incomplete. GL_NEAREST also keeps the pixels unblended in the draw at equal size.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        OGL_bind_texture(0, false);
        staging.width  = width;
        staging.height = height;
    }
    OGL_bind_texture(staging.texture, true);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    OGL_bind_texture(0, false);

    // Saved here and restored at the end, since the upload may come while another framebuffer is
    // bound.
    canvas.store_fbo_state();
    canvas.bind_fbo();
    OGL_set_viewport(0, 0, width, height);
    push_texture(canvas);
    draw_replacing(canvas, staging.texture);
    pop_texture(canvas);
    canvas.offscreen.needs_resolve = true;
    // During drawing the flag stays set and the resolve is left for later. Outside it, the resolve
    // is done at once, so that texture_id names a texture that holds the new pixels.
    if (!canvas.is_drawing) {
        canvas.offscreen.resolve(canvas.framebuffer_description());
        canvas.offscreen.needs_resolve = false;
        canvas.texture_id              = static_cast<int32_t>(canvas.offscreen.resolved.texture);
    }
    canvas.restore_fbo_state();
    ++OGL_change_counter;
}

} // namespace

// Binds a framebuffer of exactly width x height for reading and returns whether its rows already
// run top-down. `flip` is honoured only when the picture is scaled: at equal size the source is
// bound as it is and the answer is false, so a caller wanting top-down rows must then reverse them
// itself.
bool bind_read_source(PGraphicsOpenGL_3& canvas, int width, int height, bool flip) {
    const uint32_t source = canvas.render_to_offscreen ? canvas.offscreen.resolve(canvas.framebuffer_description())
                                                       : static_cast<uint32_t>(canvas.default_framebuffer);
    const int framebuffer_width  = canvas.framebuffer_width;
    const int framebuffer_height = canvas.framebuffer_height;
    bool      top_down           = false;
    if (width == framebuffer_width && height == framebuffer_height) {
        OGL_bind_framebuffer(GL_FRAMEBUFFER, source);
    } else {
        canvas.scaled_read_target.ensure(width, height);
        OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, source);
        OGL_bind_framebuffer(GL_DRAW_FRAMEBUFFER, canvas.scaled_read_target.framebuffer);
        // Swapping the two destination y values mirrors the picture: with flip and height 300 they
        // are 300 and 0, so the bottom source row lands at the top and no reversal on the CPU is
        // needed.
        glBlitFramebuffer(0, 0, framebuffer_width, framebuffer_height, 0, flip ? height : 0, width, flip ? 0 : height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        OGL_bind_framebuffer(GL_FRAMEBUFFER, canvas.scaled_read_target.framebuffer);
        top_down = flip;
    }
    // The bindings were changed directly, so the recorded target no longer describes them and is
    // cleared.
    OGL_current_target = nullptr;
    return top_down;
}

bool CanvasPixelTransfer::read_framebuffer(PGraphicsOpenGL_3& canvas, std::vector<uint8_t>& out, bool at_image_size) {
    int width = 0, height = 0;
    read_size(canvas, at_image_size, width, height);
    // Negative sizes are raised to 0 before the product; converted to size_t they would become
    // huge.
    out.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4, 0);
    if (out.empty()) return true;
    canvas.flush();
    // No flip is asked for, so the rows stay in OpenGL's order, bottom row first, unlike in
    // read_framebuffer_async.
    bind_read_source(canvas, width, height, false);
    read_pixels_rgba(width, height, out.data());
    rebind_offscreen_framebuffer(canvas);
    return true;
}

bool CanvasPixelTransfer::read_framebuffer_async(PGraphicsOpenGL_3& canvas, std::vector<uint8_t>& out,
                                                 bool at_image_size) {
    int width = 0, height = 0;
    read_size(canvas, at_image_size, width, height);
    out.resize(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4);
    if (out.empty()) return false;
    canvas.flush();
    const bool top_down = bind_read_source(canvas, width, height, true);
    // The reader is asked to reverse the rows only if the blit has not done so already.
    const bool previous = framebuffer_reader_.read(out.data(), width, height, !top_down);
    rebind_offscreen_framebuffer(canvas);
    return previous;
}

void CanvasPixelTransfer::download_colorbuffer(PGraphicsOpenGL_3& canvas, PackedColor* pixels, int width, int height,
                                               bool synchronous) {
    if (pixels == nullptr) {
        error("'", "download_colorbuffer", "' :: ", "pixels pointer is null.");
        return;
    }
    if (width < 1 || height < 1) return;
    // Queued drawing has to be issued before the counter is compared below, or it would be missed.
    canvas.flush();
    if (synchronous) {
        // The match is on address, size and counter, not on content: values the caller has since
        // written into the array stay there.
        if (last_download_.pixels == pixels && last_download_.width == width && last_download_.height == height &&
            last_download_.counter == OGL_change_counter) {
            return; // nothing drawn since these pixels were filled
        }
        const bool top_down = bind_read_source(canvas, width, height, true);
        read_pixels_rgba(width, height, pixels);
        if (!top_down) flip_rows(pixels, width, height);
    } else {
        const bool top_down = bind_read_source(canvas, width, height, true);
        colorbuffer_reader_.read(reinterpret_cast<uint8_t*>(pixels), width, height, !top_down);
    }
    rebind_offscreen_framebuffer(canvas);
    // An asynchronous read stores a null pointer, which no later request can match, so the next
    // synchronous download reads the canvas again.
    last_download_ = {synchronous ? pixels : nullptr, width, height, OGL_change_counter};
}

void CanvasPixelTransfer::upload_colorbuffer(PGraphicsOpenGL_3& canvas, const PackedColor* pixels) {
    if (pixels == nullptr) {
        error("'", "upload_colorbuffer", "' :: ", "pixels pointer is null, cannot upload color buffer.");
        return;
    }
    if (canvas.framebuffer_width < 1 || canvas.framebuffer_height < 1) return;
    // Shapes queued before the upload must be drawn first, or they would later land on top of the
    // new pixels.
    canvas.flush();
    if (!canvas.render_to_offscreen) {
        // Without a texture to carry the pixels to the screen, nothing is uploaded.
        if (canvas.texture_id < 1) return;
        push_texture(canvas);
        OGL_bind_texture(static_cast<uint32_t>(canvas.texture_id), true);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, canvas.framebuffer_width, canvas.framebuffer_height, GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels);
        canvas.bind_render_target();
        draw_replacing(canvas, static_cast<uint32_t>(canvas.texture_id));
        pop_texture(canvas);
        ++OGL_change_counter;
        return;
    }
    if (canvas.framebuffer_multisample) {
        upload_through_staging_texture(canvas, pixels);
    } else {
        upload_through_unpack_buffer(canvas, pixels);
    }
}

// `pixels` is the array of the whole canvas, and x, y, width and height name the part to send,
// counted from the top left. A rectangle that is empty or reaches outside, or a canvas that is
// multisampled or not offscreen, gets the whole array uploaded instead.
void CanvasPixelTransfer::upload_colorbuffer(PGraphicsOpenGL_3& canvas, const PackedColor* pixels, int x, int y,
                                             int width, int height) {
    if (pixels == nullptr) {
        error("'", "upload_colorbuffer", "' :: ", "pixels pointer is null, cannot upload color buffer.");
        return;
    }
    const int full_width  = canvas.framebuffer_width;
    const int full_height = canvas.framebuffer_height;
    const bool rectangle  = canvas.render_to_offscreen && !canvas.framebuffer_multisample && x >= 0 && y >= 0 &&
                           width > 0 && height > 0 && x + width <= full_width && y + height <= full_height;
    if (!rectangle) {
        upload_colorbuffer(canvas, pixels);
        return;
    }
    canvas.flush();
    std::vector<PackedColor> upright(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        // Source rows are full_width apart while the copy is packed and reversed: with height 3,
        // row 0 goes to slot 2 and row 2 to slot 0.
        std::memcpy(upright.data() + static_cast<size_t>(height - 1 - row) * width,
                    pixels + static_cast<size_t>(y + row) * full_width + x, static_cast<size_t>(width) * 4);
    }
    push_texture(canvas);
    OGL_bind_texture(canvas.framebuffer_color_texture, true);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The texture counts y from the bottom, so the rectangle's lower edge is its start: full
    // height 600, y 10 and height 20 give 570.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, full_height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    upright.data());
    pop_texture(canvas);
    ++OGL_change_counter;
}

void CanvasPixelTransfer::release() {
    framebuffer_reader_.release();
    colorbuffer_reader_.release();
    // Forgetting the last download makes the next synchronous one read afresh. The upload buffer
    // and staging texture belong to the canvas and are not freed here.
    last_download_ = {};
}

} // namespace velumo
