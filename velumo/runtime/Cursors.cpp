// Mouse cursors: see Cursors.h.
#include "velumo/runtime/Cursors.h"

#include "velumo/core/Logging.h"
#include "velumo/graphics/PImage.h"
#include "velumo/platform/ImageCursor.h"
#include "velumo/platform/PlatformCursor.h"
#include "velumo/platform/PlatformInit.h"
#include "velumo/runtime/PlatformWrappers.h"

namespace velumo {

namespace {

// Turns a cursor kind or an image into a platform cursor and makes it current. The `cursor`
// overloads check their arguments and pass on to the `set_cursor_` functions, which do the work.
// System cursors stay in a cache, while an image cursor is held in a single slot whose old content
// is destroyed on replacement.
platform::Cursor* custom_cursor = nullptr;
platform::Cursor* system_cursor_cache[6] = {};

platform::SystemCursor system_cursor_of(int kind) {
    switch (kind) {
    case CROSS: return platform::SystemCursor::Crosshair;
    case HAND: return platform::SystemCursor::Pointer;
    case MOVE: return platform::SystemCursor::Move;
    case TEXT: return platform::SystemCursor::Text;
    case WAIT: return platform::SystemCursor::Wait;
    default: return platform::SystemCursor::Default;
    }
}

} // namespace

void cursor(int kind) {
    // The cast turns a negative kind into a huge value, so one comparison rejects it too; the
    // lower bound is checked in set_cursor_kind.
    if (static_cast<unsigned>(kind) > static_cast<unsigned>(WAIT)) {
        warning("cursor: unknown cursor kind (", kind, "); ignoring");
        return;
    }
    sdl_show_cursor(true);
    set_cursor_kind(kind);
}

void cursor(PImage* image, int hot_x, int hot_y, float density) {
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(density > 0.0f)) {
        warning("cursor: density must be greater than 0 (", density, "); ignoring");
        return;
    }
    set_cursor_image(image, hot_x, hot_y, density);
}

void set_cursor_kind(int kind) {
    if (kind < ARROW || kind > WAIT) {
        warning("set_cursor_kind: unsupported cursor kind (", kind, ")");
        return;
    }
    // HAND gives 114 - 112 = slot 2. The reference stores a new cursor straight into the cache; a
    // failed creation leaves the slot null, so the next call tries again.
    platform::Cursor*& slot = system_cursor_cache[kind - ARROW];
    if (slot == nullptr) slot = platform::create_system_cursor(system_cursor_of(kind));
    if (slot == nullptr) {
        warning("set_cursor_kind: failed to create system cursor: ", platform::platform_error());
        return;
    }
    platform::set_cursor(slot);
}

void set_cursor_image(PImage* image, int hot_x, int hot_y, float density) {
    if (image == nullptr || image->pixels == nullptr) {
        warning("set_cursor_image: image is null or has no pixel data");
        return;
    }
    platform::Cursor* made = platform::create_image_cursor(image->pixels, static_cast<int>(image->width),
                                                           static_cast<int>(image->height), hot_x, hot_y, density);
    if (made == nullptr) return;
    // The new cursor becomes current before the old one is destroyed, so the cursor in use is not
    // the one freed.
    platform::set_cursor(made);
    platform::destroy_cursor(custom_cursor);
    custom_cursor = made;
}

} // namespace velumo
