// PImage construction, loading, copying, moving and destruction. The pixel
// operations live in their own files: PImagePixelOperations.cpp (copy, get,
// set, mask, clear), PImageResize.cpp, PImageUpdate.cpp (update,
// updatePixels), PImageBlend.cpp and PImageFilter.cpp.
#include "velumo/graphics/PImage.h"

#include <algorithm>
#include <climits>
#include <new>

#include "velumo/core/DataURI.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/ReportFormat.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/ImageDecoding.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

// Builds images from a size, raw bytes or encoded data, and tracks who owns the pixel array
// through copy, move and destruction. The constructors that make a new array check the count,
// allocate zeroed memory, fill it where there is data and hand it to init, which records the
// array, its owner and the size. A copy gets its own array and no texture, while a move takes over
// both. When construction fails, pixels stays null, so callers have to test it. Both assignments
// call release_holdings first, because the helpers that then fill the fields free nothing.
void log_dimension_error(int64_t w, int64_t h) {
    error("failed to create image. dimension is not valid: width=", w, ", height=", h,
          ". must be greater than 0");
}

// zeroed array, or null (with a log line) when memory is short
PackedColor* allocate_pixels(int64_t count) {
    // The trailing parentheses zero the array. It comes from new[], which matches the delete[] in
    // init and release_holdings.
    auto* array = new (std::nothrow) PackedColor[static_cast<size_t>(count)]();
    if (array == nullptr) error("failed to create image. could not allocate ", count, " pixels");
    return array;
}

} // namespace

// Limits the count as well as the sides: 50000 x 50000 passes both side checks, but its
// 2,500,000,000 pixels exceed INT_MAX, so the result is -1.
int64_t checked_pixel_count(int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) return -1;
    if (w > INT_MAX || h > INT_MAX) return -1;
    const int64_t count = w * h; // both below 2^31: cannot overflow 64 bits
    return count > INT_MAX ? -1 : count;
}

PImage::PImage() = default;

// The size is stored before any check, so an image that is too large or short of memory keeps its
// width and height with null pixels. Inside a constructor the init call runs PImage::init, even
// when a derived object is being built.
PImage::PImage(int w, int h) {
    width  = static_cast<float>(w);
    height = static_cast<float>(h);
    // A negative size stays as given but holds no pixels, also when both
    // sides are negative and their product would be positive.
    if (w <= 0 || h <= 0) return;
    const int64_t count = checked_pixel_count(w, h);
    if (count < 0) {
        log_dimension_error(w, h);
        return;
    }
    if (PackedColor* array = allocate_pixels(count)) init(array, w, h, true);
}

// Unlike the constructor that takes only a size, this one logs an error for a zero or negative
// side. The bytes are converted into a new array, so the image never holds on to data.
PImage::PImage(const uint8_t* data, int w, int h, uint8_t channels) {
    width  = static_cast<float>(w);
    height = static_cast<float>(h);
    if (w < 1 || h < 1) {
        log_dimension_error(w, h);
        return;
    }
    if (data == nullptr) {
        error("failed to create image. raw byte data is null");
        return;
    }
    const int64_t count = checked_pixel_count(w, h);
    if (count < 0) {
        log_dimension_error(w, h);
        return;
    }
    PackedColor* array = allocate_pixels(count);
    if (array == nullptr) return;
    convert_channels_to_packed(data, count, channels, array);
    init(array, w, h, true);
}

PImage::PImage(const uint8_t* buffer, int length) {
    // A negative length becomes 0 here; cast directly to size_t it would turn into a huge size.
    DecodedImage decoded = decode_image(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    if (decoded.bytes == nullptr) {
        error("'", "PImage", "' :: ", "failed to load image from ", length, " bytes in memory (no file name): ",
              failure_reason(decoded.check));
        return;
    }
    // adopt_decoded converts into an array of its own, so the decoded buffer is freed afterwards
    // whether or not the adoption succeeded.
    adopt_decoded(decoded.bytes, decoded.width, decoded.height, decoded.channels);
    free_decoded_image(decoded);
}

PImage::PImage(const std::string& path) {
    if (!file_exists(path)) {
        error("file not found: '", logged_name(path), "'");
        return;
    }
    DecodedImage decoded;
    {
        // The encoded bytes live only in this block, so they are released before the packed array
        // is allocated.
        std::vector<uint8_t> bytes;
        std::string          reason;
        if (!read_file(path, bytes, reason)) {
            error("failed to load image: ", logged_name(path), ": ", reason);
            return;
        }
        decoded = decode_image(bytes.data(), bytes.size());
    }
    if (decoded.bytes == nullptr) {
        error("failed to load image: ", logged_name(path), ": ", failure_reason(decoded.check));
        return;
    }
    adopt_decoded(decoded.bytes, decoded.width, decoded.height, decoded.channels);
    free_decoded_image(decoded);
}

// Decoded pixels, which have a size and 1 to 4 channels.
void PImage::adopt_decoded(const uint8_t* bytes, int w, int h, int channels) {
    // Width and height are set only by init at the end, so a failure here leaves a newly
    // constructed image 0 x 0.
    const int64_t count = checked_pixel_count(w, h);
    if (count < 0) {
        log_dimension_error(w, h);
        return;
    }
    PackedColor* array = allocate_pixels(count);
    if (array == nullptr) return;
    convert_channels_to_packed(bytes, count, channels, array);
    init(array, w, h, true);
}

// texture_id is not copied and stays -1: two images owning one id would both queue it for
// deletion. resize_filter also starts at its default instead of following the source.
PImage::PImage(const PImage& other)
    : width(other.width), height(other.height), flip_y(other.flip_y), use_mipmaps(other.use_mipmaps),
      owns_pixels(true), owns_texture(true), texture_wrap_mode(other.texture_wrap_mode),
      texture_wrap_changed(other.texture_wrap_changed), texture_filter_mode(other.texture_filter_mode),
      texture_filter_changed(other.texture_filter_changed), read_refused(other.read_refused) {
    copy_pixels_from(other);
}

PImage::PImage(const PImage* other) : PImage(other != nullptr ? PImage(*other) : PImage()) {}

PImage::PImage(PImage&& other) noexcept { take_fields_of(other); }

PImage& PImage::operator=(const PImage& other) {
    // Without this test, self-assignment would delete the pixels before they could be copied.
    if (this == &other) return *this;
    release_holdings();
    width  = other.width;
    height = other.height;
    copy_pixels_from(other);
    owns_pixels            = true;
    use_mipmaps            = other.use_mipmaps;
    texture_wrap_mode      = other.texture_wrap_mode;
    texture_wrap_changed   = other.texture_wrap_changed;
    texture_filter_mode    = other.texture_filter_mode;
    texture_filter_changed = other.texture_filter_changed;
    flip_y                 = other.flip_y;
    read_refused           = other.read_refused;
    texture_id             = -1;
    return *this;
}

PImage& PImage::operator=(PImage&& other) noexcept {
    if (this == &other) return *this;
    release_holdings();
    // take_fields_of resets the filter to the default, so the target's own choice is saved and put
    // back. Copy assignment leaves the filter alone as well.
    const int32_t kept_resize_filter = resize_filter;
    take_fields_of(other);
    resize_filter = kept_resize_filter;
    return *this;
}

PImage::~PImage() { release_holdings(); }

// Borrowed pixels are only forgotten, not deleted, and only ids above 0 are queued. Everything is
// reset afterwards, so a second call does nothing. Width and height are left for the caller to
// set.
void PImage::release_holdings() {
    if (pixels != nullptr && owns_pixels) delete[] pixels;
    pixels      = nullptr;
    owns_pixels = false;
    if (owns_texture && texture_id > 0) queue_texture_for_deletion_on_current_graphics(texture_id);
    texture_id = -1;
}

// Overwrites pixels without freeing, so the caller must have released the old array. The result is
// null when the source has no pixels, its size gives no valid count or memory is short; the copied
// size stays in each case.
void PImage::copy_pixels_from(const PImage& source) {
    pixels                = nullptr;
    const int64_t count   = checked_pixel_count(static_cast<int64_t>(source.width), static_cast<int64_t>(source.height));
    if (source.pixels == nullptr || count < 0) return;
    pixels = allocate_pixels(count);
    if (pixels != nullptr) std::copy(source.pixels, source.pixels + count, pixels);
}

void PImage::take_fields_of(PImage& source) {
    width                  = source.width;
    height                 = source.height;
    pixels                 = source.pixels;
    flip_y                 = source.flip_y;
    texture_id             = source.texture_id;
    use_mipmaps            = source.use_mipmaps;
    owns_pixels            = source.owns_pixels;
    owns_texture           = source.owns_texture;
    texture_wrap_mode      = source.texture_wrap_mode;
    texture_wrap_changed   = source.texture_wrap_changed;
    texture_filter_mode    = source.texture_filter_mode;
    texture_filter_changed = source.texture_filter_changed;
    read_refused           = source.read_refused;
    resize_filter          = DEFAULT_RESIZE_FILTER;

    // Empties the source so that its destructor neither deletes the array nor queues the texture
    // that now belong to this image.
    source.width       = 0;
    source.height      = 0;
    source.pixels      = nullptr;
    source.owns_pixels = false;
    source.texture_id  = -1;
}

// Null when the object itself cannot be allocated; if only its pixel array fails, the clone exists
// with null pixels.
PImage* PImage::clone() { return new (std::nothrow) PImage(*this); }

// With owns set, the array must come from new[], since it is later freed with delete[]. A null
// array is accepted with a warning and still sets the size.
void PImage::init(PackedColor* new_pixels, int w, int h, bool owns) {
    if (new_pixels == nullptr) {
        warning(format_label("PImage::init()", 39), "pixel buffer is not initialized ( might be intentional )");
    }
    // Passing the current array again keeps it alive and changes only its ownership and size.
    if (pixels != nullptr && pixels != new_pixels && owns_pixels) delete[] pixels;
    pixels      = new_pixels;
    owns_pixels = owns;
    width       = static_cast<float>(w);
    height      = static_cast<float>(h);
}

// Fractions are dropped before multiplying: 100.7 x 50.2 counts 100 * 50 = 5000 pixels.
int PImage::pixel_count() const {
    const int64_t count = checked_pixel_count(static_cast<int64_t>(width), static_cast<int64_t>(height));
    return count < 0 ? 0 : static_cast<int>(count);
}

void PImage::copy(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    copy(nullptr, sx, sy, sw, sh, dx, dy, dw, dh);
}

void PImage::blend(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh, int mode) {
    blend(nullptr, sx, sy, sw, sh, dx, dy, dw, dh, mode);
}

void PImage::filter(int mode) {
    // Modes other than the three below pass 0.
    float param = 0.0f;
    if (mode == THRESHOLD) param = 0.5f;
    if (mode == POSTERIZE) param = 4.0f;
    if (mode == BLUR) param = 1.0f;
    filter(mode, param);
}

void PImage::loadPixels(PGraphics* graphics) {
    // Without a live texture there is nothing to download, and the pixels stay as they are.
    if (graphics != nullptr && texture_id > 0) graphics->download_texture(this);
}

void PImage::loadPixels() {
    if (PGraphics* graphics = g.get()) loadPixels(graphics);
}

void PImage::clear(PackedColor color) {
    // With no current graphics the call does nothing, so the pixel array is not cleared either.
    if (PGraphics* graphics = g.get()) clear(graphics, color);
}

void PImage::clear() {
    if (PGraphics* graphics = g.get()) clear(graphics, 0);
}

// One buffer pixel per logical unit; blend multiplies sizes and coordinates by this value.
int PImage::get_density() const { return 1; }

// A plain image has nothing to fetch, so this only reports whether an array exists; blend stops
// with an error on false.
bool PImage::prepare_pixels() { return pixels != nullptr; }

// Empty for a plain image: blend's call here does not upload the changed region to a texture.
void PImage::pixels_changed(int, int, int, int) {}

} // namespace velumo
