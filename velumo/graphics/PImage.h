#pragma once
// PImage: a size, an array of packed pixels the image owns or only borrows,
// and the state of the GPU texture a renderer keeps for it.
//
// An image never creates or deletes a texture itself: renderers create it at
// the first bind or upload, and the image hands a live texture id to the
// deletion queue of the current graphics `g` when it is destroyed or assigned
// over, from whatever thread that happens on. PImage is also the virtual base
// of PGraphics (a surface is an image whose pixels mirror its colour buffer),
// so the order of the virtual operations below is shared with every renderer.
#include <cstdint>
#include <string>
#include <vector>

#include "velumo/core/Color.h"
#include "velumo/graphics/GraphicsConstants.h"

namespace velumo {

class PGraphics;

inline constexpr int DEFAULT_RESIZE_FILTER = 5; // the Mitchell filter (ImageResize.h)

class PImage {
public:
    float        width               = 0;       // logical size; pixel arithmetic truncates to int
    float        height              = 0;
    PackedColor* pixels              = nullptr; // row-major, top row first
    bool         flip_y              = false;   // image() swaps the vertical texture coordinates
    int32_t      texture_id          = -1;      // -1: none yet; > 0: a live texture of the renderer
    bool         use_mipmaps         = false;
    bool         owns_pixels         = false;
    bool         owns_texture        = true;
    int32_t      texture_wrap_mode   = CLAMP_TO_EDGE;
    bool         texture_wrap_changed = true;   // the renderer applies the mode at the next bind
    int32_t      texture_filter_mode = LINEAR;
    bool         texture_filter_changed = true;
    int32_t      resize_filter       = DEFAULT_RESIZE_FILTER;
    // a region get() of a picture that could not be read: zeroed at the size asked, it holds no picture, and
    // saveImage() refuses it as it refuses an empty image
    bool         read_refused        = false;

    PImage();
    PImage(int width, int height);
    // raw interleaved bytes of 1 to 4 channels
    PImage(const uint8_t* data, int width, int height, uint8_t channels);
    // An encoded image (PNG, JPEG, BMP, GIF, PSD, PNM, HDR, TGA) held in
    // memory or in a file, through the image gate (ImageDecoding.h). Bytes
    // that give no image (a header the gate refuses, or bytes that do not
    // decode) leave the image 0 x 0 after one error with the reason:
    // "'PImage' :: failed to load image from <n> bytes in memory (no file
    // name): ..." from memory, "failed to load image: <path>: ..." from a
    // file ("file not found: '<path>'" when there is no regular file).
    PImage(const uint8_t* buffer, int length);
    explicit PImage(const std::string& path);
    PImage(const PImage& other);
    explicit PImage(const PImage* other); // null gives the default image
    PImage(PImage&& other) noexcept;
    PImage& operator=(const PImage& other);
    PImage& operator=(PImage&& other) noexcept;

    // slots 0, 1
    virtual ~PImage();
    // slot 2: deep copy of the pixels, no texture; owned by the caller
    virtual PImage* clone();
    // slots 3, 4: scaled copy of a rectangle (src null: this image)
    virtual void copy(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
    virtual void copy(PImage* src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
    // slot 5: a new image holding the region, owned by the caller
    virtual PImage* get(int x, int y, int w, int h);
    // slot 6
    virtual void set(int x, int y, PImage* src);
    // slots 7, 8
    virtual void blend(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode);
    virtual void blend(PImage* src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode);
    // slots 9, 10
    virtual void filter(int mode);
    virtual void filter(int mode, float param);
    // slots 11, 12
    virtual void mask(const PImage* mask_image);
    virtual void mask(const std::vector<PackedColor>& mask_pixels);
    // slots 13, 14: the texture's content replaces the pixels
    virtual void loadPixels(PGraphics* graphics);
    virtual void loadPixels();
    // slot 15: the one way an array becomes the image's
    virtual void init(PackedColor* pixels, int width, int height, bool owns);
    // slot 16
    virtual void resize(int width, int height, PGraphics* graphics = nullptr);
    // slots 17, 18, 19
    virtual void clear(PGraphics* graphics, PackedColor color);
    virtual void clear(PackedColor color);
    virtual void clear();
    // slot 20
    virtual void updatePixels();
    // slots 21, 22, 23: the seams through which pixel operations work on any image
    virtual int  get_density() const;
    virtual bool prepare_pixels();
    virtual void pixels_changed(int x, int y, int w, int h);

    int pixel_count() const; // (int)width * (int)height, 0 when either is not positive

    // ---- uploads of the logical-size pixel array ---------------------------
    // A block of w x h packed pixels written at (x, y), then that region
    // uploaded through graphics (when not null).
    void update(PGraphics* graphics, const PackedColor* block, int w, int h, int x, int y);
    // the whole image from an array of (int)width x (int)height pixels
    void update(PGraphics* graphics, const PackedColor* block);
    // a block of float RGBA (four floats per pixel, clamped to 0..1), packed first
    void update(PGraphics* graphics, const float* block, int w, int h, int x, int y);
    // the whole array uploaded through graphics; the same as updatePixels(graphics)
    void update(PGraphics* graphics);
    // the whole array uploaded through graphics (nothing when it is null)
    void updatePixels(PGraphics* graphics);
    // one region uploaded; nothing when it leaves the image or graphics is null
    void updatePixels(PGraphics* graphics, int x, int y, int w, int h);

private:
    void release_holdings();
    void copy_pixels_from(const PImage& source);
    void take_fields_of(PImage& source);
    void adopt_decoded(const uint8_t* bytes, int decoded_width, int decoded_height, int channels);
};

// The pixel count of a width x height image computed in 64 bits; -1 when
// either side is not positive or the count does not fit an int (pixel
// indices are computed in int, so such an image could not be addressed).
int64_t checked_pixel_count(int64_t width, int64_t height);

} // namespace velumo
