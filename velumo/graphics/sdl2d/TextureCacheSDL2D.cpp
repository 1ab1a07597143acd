// The SDL 2D texture cache: ids, streaming uploads, LRU eviction and the
// external entries of offscreen render targets.
//
// The cache is destroyed before the SDL renderer it was built on (see the
// subsystem's shutdown): SDL2 frees a renderer's textures with it, so a
// texture destroyed afterwards would be freed twice.
#include "velumo/graphics/sdl2d/TextureCacheSDL2D.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "velumo/core/Logging.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/sdl2d/TextureReadsSDL2D.h"

namespace velumo {

namespace {
// Both flags belong to the process, not to one cache: a later full cache on any canvas evicts
// without another line in the log.
bool warned_cache_full = false;
bool warned_id_overflow = false;
} // namespace

TextureCacheSDL2D::TextureCacheSDL2D(SDL_Renderer* renderer_)
    : pixel_format(SDL_PIXELFORMAT_ABGR8888), renderer(renderer_) {}

TextureCacheSDL2D::~TextureCacheSDL2D() {
    for (auto& [id, texture] : textures) {
        if (texture != nullptr && external_ids.count(id) == 0) SDL_DestroyTexture(texture);
    }
}

// Only add() tests MAX_ID. After a reset to 1 with external ids 1 and 2 still held, this returns 3
// and leaves the counter at 4.
int32_t TextureCacheSDL2D::take_id() {
    // skipping cached ids keeps a reset counter off retained external ids
    while (textures.count(next_id) != 0) ++next_id;
    return next_id++;
}

// The result points at the map's own slot, so it stays good while other entries come and go, but
// dangles once this entry is erased.
SDL_Texture** TextureCacheSDL2D::find_and_touch(int32_t id) {
    auto found = textures.find(id);
    if (found == textures.end()) return nullptr;
    stamp(id);
    return &found->second;
}

// No source is recorded for an external entry, so texture_from() does not match it and add() does
// not take it for an uploaded one.
int32_t TextureCacheSDL2D::register_external(PImage* image, SDL_Texture* texture) {
    const int32_t id = take_id();
    if (image != nullptr) image->texture_id = id;
    textures[id] = texture;
    stamp(id);
    external_ids.insert(id);
    return id;
}

void TextureCacheSDL2D::remove(int32_t id) {
    auto found = textures.find(id);
    if (found == textures.end()) return;
    // even an external entry: a waiting shape finds its texture through the entry
    SDL2D_texture_will_change(found->second);
    found = textures.find(id); // the flush may have removed entries of its own
    if (found == textures.end()) return;
    if (found->second != nullptr && external_ids.count(id) == 0) SDL_DestroyTexture(found->second);
    textures.erase(found);
    external_ids.erase(id);
    last_use.erase(id);
    sources.erase(id);
}

void TextureCacheSDL2D::evict_least_recently_used() {
    std::vector<std::pair<uint32_t, int32_t>> ages;
    ages.reserve(textures.size());
    for (const auto& [id, texture] : textures) {
        // External entries count towards the threshold but are passed over here: with 200 of 256
        // external, the batch is the 56 owned ones.
        if (external_ids.count(id) != 0) continue;
        auto stamp_of = last_use.find(id);
        ages.emplace_back(stamp_of == last_use.end() ? 0u : stamp_of->second, id);
    }
    // Pairs sort by stamp, then by id, so the lowest stamps go first; an entry without a stamp
    // counts as 0, among the oldest.
    std::sort(ages.begin(), ages.end());
    const size_t count = std::min<size_t>(ages.size(), EVICTION_BATCH);
    if (!warned_cache_full) {
        warned_cache_full = true;
        warning("'", "add", "' :: ", "texture cache full (", EVICTION_THRESHOLD, "), evicting ", count,
                " oldest entries");
    }
    // Every waiting shape is drawn before the first texture is destroyed, since one batch may read
    // several of them. Both loops look ids up afresh because a flush may remove entries.
    for (size_t i = 0; i < count; ++i) {
        auto found = textures.find(ages[i].second);
        if (found != textures.end()) SDL2D_texture_will_change(found->second);
    }
    for (size_t i = 0; i < count; ++i) {
        auto found = textures.find(ages[i].second);
        if (found != textures.end()) {
            if (found->second != nullptr) SDL_DestroyTexture(found->second);
            textures.erase(found);
        }
        last_use.erase(ages[i].second);
        sources.erase(ages[i].second);
    }
}

void TextureCacheSDL2D::clear_owned_after_overflow() {
    if (!warned_id_overflow) {
        warned_id_overflow = true;
        warning("'", "add", "' :: ", "texture ID counter overflow, clearing cache (external textures retained)");
    }
    // The textures are copied out first: a flush that changed the map while it was being walked
    // could invalidate the iterator.
    std::vector<SDL_Texture*> owned;
    for (const auto& [id, texture] : textures) {
        if (external_ids.count(id) == 0) owned.push_back(texture);
    }
    for (SDL_Texture* texture : owned) SDL2D_texture_will_change(texture);
    for (auto entry = textures.begin(); entry != textures.end();) {
        if (external_ids.count(entry->first) != 0) {
            ++entry;
            continue;
        }
        if (entry->second != nullptr) SDL_DestroyTexture(entry->second);
        last_use.erase(entry->first);
        sources.erase(entry->first);
        entry = textures.erase(entry);
    }
    next_id = 1;
}

int32_t TextureCacheSDL2D::add(PImage* image, bool keep_existing) {
    if (image == nullptr) return 0;
    if (image->texture_id != -1) {
        if (keep_existing && texture_from(image) != nullptr) return image->texture_id;
        // From here a failure returns 0 with the image at -1, so the next call tries again. An
        // earlier entry stays cached under its old id until it is removed, evicted or cleared.
        image->texture_id = -1;
    }
    // Room is made before the upload: 256 owned entries drop to 192, and the new one makes 193.
    if (textures.size() >= static_cast<size_t>(EVICTION_THRESHOLD)) evict_least_recently_used();
    if (next_id > MAX_ID) clear_owned_after_overflow();

    if (renderer == nullptr || image->pixels == nullptr) return 0;
    if (image->width <= 0 || image->height <= 0) return 0;
    const int width  = static_cast<int>(image->width);
    const int height = static_cast<int>(image->height);
    // A size such as 0.5 would pass the test above yet be cut to 0 here.
    if (width <= 0 || height <= 0) return 0;
    SDL_Texture* texture = SDL_CreateTexture(renderer, pixel_format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture == nullptr) return 0;
    // The pitch is in bytes, with rows packed at 4 bytes a pixel: 100 pixels wide gives 400.
    if (SDL_UpdateTexture(texture, nullptr, image->pixels, width * 4) != 0) {
        SDL_DestroyTexture(texture);
        return 0;
    }
    // The id is taken only once the upload has succeeded, so a failed one uses up none.
    const int32_t id  = take_id();
    image->texture_id = id;
    textures[id]      = texture;
    sources[id]       = image;
    stamp(id);
    return id;
}

// Ids start at 1, so an image at -1 finds nothing. A hit is not stamped, so it does not put off
// eviction as find_and_touch() does.
SDL_Texture* TextureCacheSDL2D::texture_from(const PImage* image) const {
    if (image == nullptr) return nullptr;
    const auto source = sources.find(image->texture_id);
    if (source == sources.end() || source->second != image) return nullptr;
    const auto found = textures.find(image->texture_id);
    return found == textures.end() ? nullptr : found->second;
}

} // namespace velumo
