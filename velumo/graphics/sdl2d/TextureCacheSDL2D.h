#pragma once
// The per-graphics map from the framework's texture ids to SDL textures made
// on that graphics' SDL renderer.
//
// Owned entries are streaming textures uploaded from an image's pixels and
// are destroyed on removal, eviction (least recently used, 64 at a time once
// 256 are held) or the id-overflow clear. External entries (render targets of
// offscreen graphics) are only lent out under an id and never destroyed here.
// A new id skips every id still in the cache, so after the overflow reset an
// owned texture can never take the id of a retained external one. An entry
// leaves only through TextureReadsSDL2D's door: the shapes waiting with it
// are drawn first, so a full cache never takes a texture from under them.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

struct SDL_Renderer;
struct SDL_Texture;

namespace velumo {

class PImage;

class TextureCacheSDL2D {
public:
    static constexpr int      EVICTION_THRESHOLD = 256;
    static constexpr int      EVICTION_BATCH     = 64;
    static constexpr int32_t  MAX_ID             = 65534;

    uint32_t      pixel_format;
    SDL_Renderer* renderer = nullptr; // not owned
    int32_t       next_id  = 1;
    std::unordered_map<int32_t, SDL_Texture*> textures;
    std::unordered_set<int32_t>               external_ids;
    std::unordered_map<int32_t, uint32_t>     last_use;
    // the image each owned entry was uploaded from: an image's id is the last cache's that took it, and every
    // canvas has its own cache, so an id may name another image's entry here
    std::unordered_map<int32_t, const PImage*> sources;
    uint32_t                                  use_counter = 0;

    explicit TextureCacheSDL2D(SDL_Renderer* renderer);
    ~TextureCacheSDL2D();
    TextureCacheSDL2D(const TextureCacheSDL2D&)            = delete;
    TextureCacheSDL2D& operator=(const TextureCacheSDL2D&) = delete;

    // the image's id, or 0 when no texture could be made
    int32_t add(PImage* image, bool keep_existing);
    // the cached texture of `id` (stamped as used), or null when not cached
    SDL_Texture** find_and_touch(int32_t id);
    int32_t       register_external(PImage* image, SDL_Texture* texture);
    void          remove(int32_t id);
    bool          contains(int32_t id) const { return textures.count(id) != 0; }
    // the owned texture uploaded here from `image` under its id, or null
    SDL_Texture*  texture_from(const PImage* image) const;

private:
    int32_t take_id();
    void    stamp(int32_t id) { last_use[id] = use_counter++; }
    void    evict_least_recently_used();
    void    clear_owned_after_overflow();
};

} // namespace velumo
