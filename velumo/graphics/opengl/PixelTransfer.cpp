// Pixel transfer between arrays, textures and framebuffers: see PixelTransfer.h.
#include "velumo/graphics/opengl/PixelTransfer.h"

#include <glad/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"
#include "velumo/graphics/opengl/TextureReads.h"

namespace velumo {

// With no pack buffer bound, `destination` is a CPU address and the call waits for the GPU. With
// one bound it is a byte offset into that buffer, which is why PixelPackReader::read passes
// nullptr.
void read_pixels_rgba(int width, int height, void* destination) {
    // RGBA pixels are 4 bytes, so at this alignment rows carry no padding: width 3 gives 12 bytes.
    // The row helpers and PixelPackReader count on tightly packed rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
}

void flip_rows(PackedColor* pixels, int width, int height) {
    if (pixels == nullptr || width < 1 || height < 2) return;
    static std::vector<PackedColor> row;
    row.resize(static_cast<size_t>(width));
    row.shrink_to_fit();
    const size_t row_bytes = static_cast<size_t>(width) * sizeof(PackedColor);
    // Rows are swapped in pairs from the outside in. Height 5 swaps 0 with 4 and 1 with 3, and row
    // 2 stays where it is.
    for (int i = 0; i < height / 2; ++i) {
        PackedColor* top    = pixels + static_cast<size_t>(i) * width;
        PackedColor* bottom = pixels + static_cast<size_t>(height - 1 - i) * width;
        std::memcpy(row.data(), top, row_bytes);
        std::memcpy(top, bottom, row_bytes);
        std::memcpy(bottom, row.data(), row_bytes);
    }
}

// The two blocks must not overlap, because early source rows land on late destination rows before
// those are read. With 3 rows, 0 goes to 2, 1 to 1 and 2 to 0.
void copy_rows_flipped(void* destination, const void* source, size_t row_bytes, int rows) {
    auto*       to   = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    for (int i = 0; i < rows; ++i) {
        std::memcpy(to + static_cast<size_t>(rows - 1 - i) * row_bytes, from + static_cast<size_t>(i) * row_bytes,
                    row_bytes);
    }
}

void upload_texture_pixels(PImage* image, const PackedColor* pixels, int width, int height, int offset_x,
                           int offset_y, uint32_t restore_texture) {
    const char* tag = "upload_texture";
    if (image == nullptr) {
        error("'", tag, "' :: ", "image is nullptr.");
        return;
    }
    if (pixels == nullptr) {
        error("'", tag, "' :: ", "pixel data is nullptr");
        return;
    }
    if (width < 1 || height < 1) {
        error("'", tag, "' :: ", "invalid width or height");
        return;
    }
    // The far edge is tested as well as the size: offset 60 with width 50 is refused on an image
    // 100 wide. An edge exactly on the border passes.
    if (offset_x < 0 || offset_y < 0 || static_cast<float>(offset_x + width) > image->width ||
        static_cast<float>(offset_y + height) > image->height) {
        error("'", tag, "' :: ", "parameters exceed image dimensions");
        return;
    }
    if (image->texture_id < 1) {
        OGL_generate_and_upload_image_as_texture(image);
        if (image->texture_id < 1) {
            error("'", tag, "' :: ", "failed to create texture");
            return;
        }
        if (offset_x > 0 || offset_y > 0) console("'", tag, "' :: ", ": offset was ignored (WIP)");
        return;
    }
    OGL_texture_will_change(static_cast<uint32_t>(image->texture_id));
    OGL_bind_texture(static_cast<uint32_t>(image->texture_id), true);
    const int  image_width = static_cast<int>(image->width);
    const bool partial     = offset_x > 0 || offset_y > 0 || width < image_width ||
                         static_cast<float>(height) < image->height;
    // GL would otherwise take the source rows to be `width` pixels apart. On an image 100 wide
    // with offset (10, 20), these settings make the first pixel read pixels[20 * 100 + 10].
    if (partial) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, image_width);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, offset_y);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, offset_x);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offset_x, offset_y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The unpack settings belong to the context, not to the texture, so leaving them set would
    // skew the next upload made anywhere else.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // The smaller levels are derived from level 0 and are stale after the upload. This has to run
    // before the rebind below, as it works on the bound texture.
    if (image->use_mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    OGL_bind_texture(restore_texture, false);
}

void download_texture_pixels(PImage* image, uint32_t& download_framebuffer, uint32_t restore_framebuffer,
                             bool flip) {
    const char* tag = "download_texture";
    if (image == nullptr) {
        error("'", tag, "' :: ", "image is nullptr");
        return;
    }
    if (image->pixels == nullptr) {
        error("'", tag, "' :: ", "pixel data is nullptr");
        return;
    }
    if (image->texture_id < 1) return;
    const int width  = static_cast<int>(image->width);
    const int height = static_cast<int>(image->height);
    // The name is written through the reference, so the caller keeps the framebuffer and later
    // downloads reuse it.
    if (download_framebuffer == 0) glGenFramebuffers(1, &download_framebuffer);
    OGL_bind_framebuffer(GL_FRAMEBUFFER, download_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<GLuint>(image->texture_id), 0);
    read_pixels_rgba(width, height, image->pixels);
    OGL_bind_framebuffer(GL_FRAMEBUFFER, restore_framebuffer);
    OGL_current_target = nullptr;
    if (flip) flip_rows(image->pixels, width, height);
}

// ---- PixelPackReader ----------------------------------------------------------

void PixelPackReader::ensure_size(int width, int height) {
    // Testing one buffer is enough, since both are created here and deleted together in release().
    if (buffers_[0] != 0 && width == width_ && height == height_) return;
    release();
    const GLsizeiptr length = static_cast<GLsizeiptr>(width) * height * 4;
    for (uint32_t& buffer : buffers_) {
        glGenBuffers(1, &buffer);
        OGL_bind_buffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, length, nullptr, GL_STREAM_READ);
    }
    // While a pack buffer stays bound, every glReadPixels would write into it instead of into CPU
    // memory.
    OGL_bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    width_  = width;
    height_ = height;
}

// Puts the reader back into its initial state, primed_ included, so the next read() is synchronous
// again. Calling it twice does no harm, since names and fences are cleared once deleted.
void PixelPackReader::release() {
    for (int i = 0; i < 2; ++i) {
        if (fences_[i] != nullptr) glDeleteSync(fences_[i]);
        fences_[i] = nullptr;
        if (buffers_[i] != 0) OGL_delete_buffer(buffers_[i]);
        buffers_[i] = 0;
    }
    index_  = 0;
    width_  = 0;
    height_ = 0;
    primed_ = false;
}

bool PixelPackReader::read(uint8_t* destination, int width, int height, bool flip) {
    if (destination == nullptr || width < 1 || height < 1) return false;
    ensure_size(width, height);
    // after a size change the picture handed back is the current one, so the
    // answer is taken once the buffers fit
    const bool was_primed = primed_;
    // Buffer i receives this call's read while j holds the read of the call before. The roles swap
    // at the end through index_.
    const int    i         = index_;
    const int    j         = 1 - i;
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    const size_t length    = row_bytes * static_cast<size_t>(height);

    OGL_bind_buffer(GL_PIXEL_PACK_BUFFER, buffers_[i]);
    read_pixels_rgba(width, height, nullptr); // into the bound pack buffer, offset 0
    OGL_bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    // A fence is still here when the read it guarded had not finished on the last call. It is
    // dropped, since its buffer has just been given a new read.
    if (fences_[i] != nullptr) glDeleteSync(fences_[i]);
    fences_[i] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);

    if (!primed_) {
        // the first read has nothing earlier to hand back: read now, and seed
        // both buffers so that the next call has a finished picture to map
        read_pixels_rgba(width, height, destination);
        // The buffers are seeded before the flip below, so they hold GL's bottom-up rows like any
        // later read, and the flip happens on the way out.
        for (uint32_t buffer : buffers_) {
            OGL_bind_buffer(GL_PIXEL_PACK_BUFFER, buffer);
            glBufferSubData(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(length), destination);
        }
        OGL_bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
        if (flip) {
            std::vector<uint8_t> upright(length);
            copy_rows_flipped(upright.data(), destination, row_bytes, height);
            std::memcpy(destination, upright.data(), length);
        }
    } else {
        bool finished = true;
        if (fences_[j] != nullptr) {
            // A timeout of 0 only polls and does not stall the frame. The flush bit makes sure the
            // fence is submitted, without which it might never signal.
            const GLenum state = glClientWaitSync(fences_[j], GL_SYNC_FLUSH_COMMANDS_BIT, 0);
            finished           = state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
            if (finished) {
                glDeleteSync(fences_[j]);
                fences_[j] = nullptr;
            }
        }
        if (finished) {
            OGL_bind_buffer(GL_PIXEL_PACK_BUFFER, buffers_[j]);
            const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(length),
                                                  GL_MAP_READ_BIT);
            if (mapped != nullptr) {
                if (flip) {
                    copy_rows_flipped(destination, mapped, row_bytes, height);
                } else {
                    std::memcpy(destination, mapped, length);
                }
                glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            }
            OGL_bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
        }
    }
    primed_ = true;
    // The next call writes into buffer j, so a picture that was not finished in time is skipped
    // rather than delivered later.
    index_  = j;
    return was_primed;
}

} // namespace velumo
