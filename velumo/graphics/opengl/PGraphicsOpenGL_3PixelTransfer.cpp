// PGraphicsOpenGL_3's pixel transfers between memory, textures and the
// picture. The present bodies are the plain synchronous forms the canvas
// needs to be complete (whole-picture read-back, image uploads and
// downloads); the pixel-buffer and asynchronous forms extend this file, and
// whatever GL objects they keep are released in
// release_pixel_transfer_objects, which the destructor calls.
#include <glad/gl.h>

#include <cstring>

#include "velumo/core/Logging.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"

namespace velumo {

void PGraphicsOpenGL_3::release_pixel_transfer_objects() {
    OGL_delete_texture(upload_staging_texture.texture);
    upload_staging_texture = {};
    OGL_delete_buffer(upload_pbo.buffer);
    upload_pbo = {};
    OGL_delete_framebuffer(download_framebuffer);
    download_framebuffer = 0;
}

bool PGraphicsOpenGL_3::read_framebuffer(std::vector<uint8_t>& bytes) {
    flush();
    const uint32_t source = render_to_offscreen ? offscreen.resolve(framebuffer_description())
                                                : static_cast<uint32_t>(default_framebuffer);
    OGL_bind_framebuffer(GL_READ_FRAMEBUFFER, source);
    OGL_read_framebuffer_pixels(framebuffer_width, framebuffer_height, bytes);
    OGL_current_target = nullptr; // the read binding no longer names this canvas's target
    return true;
}

void PGraphicsOpenGL_3::upload_texture(PImage* image, const PackedColor* pixel_data, int w, int h, int x, int y) {
    if (image == nullptr) {
        error("'", "upload_texture", "' :: ", "image is nullptr.");
        return;
    }
    if (pixel_data == nullptr) {
        error("'", "upload_texture", "' :: ", "pixel data is nullptr");
        return;
    }
    if (w < 1 || h < 1) {
        error("'", "upload_texture", "' :: ", "invalid width or height");
        return;
    }
    if (x < 0 || y < 0 || static_cast<float>(x + w) > image->width || static_cast<float>(y + h) > image->height) {
        error("'", "upload_texture", "' :: ", "parameters exceed image dimensions");
        return;
    }
    if (image->texture_id < 1) {
        if (!OGL_generate_and_upload_image_as_texture(image) || image->texture_id < 1) {
            error("'", "upload_texture", "' :: ", "failed to create texture");
        }
        return;
    }
    OGL_bind_texture(static_cast<uint32_t>(image->texture_id), false);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image->width));
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixel_data + static_cast<ptrdiff_t>(y) * static_cast<int>(image->width) + x);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void PGraphicsOpenGL_3::download_texture(PImage* image) {
    if (image == nullptr) {
        error("'", "download_texture", "' :: ", "image is nullptr");
        return;
    }
    if (image->pixels == nullptr) {
        error("'", "download_texture", "' :: ", "pixel data is nullptr");
        return;
    }
    if (image->texture_id < 1) return;
    OGL_bind_texture(static_cast<uint32_t>(image->texture_id), false);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    if (static_cast<int64_t>(w) * h != image->pixel_count()) return;
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
}

} // namespace velumo
