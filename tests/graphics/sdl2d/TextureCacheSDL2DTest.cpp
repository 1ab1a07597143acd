// The SDL 2D texture cache: least-recently-used eviction once 256 entries
// are held, the id counter's reset, and external entries, which it never
// destroys and whose ids new textures never take.
#include <memory>
#include <vector>

#include "SDL2DFixture.h"
#include "support/LogCapture.h"
#include "velumo/graphics/sdl2d/TextureCacheSDL2D.h"

namespace velumo_test {
namespace {

// Each test builds a cache of its own on the fixture's renderer and looks straight into its
// `textures`, `last_use` and `next_id`, with the fixture's log showing whether it warned. The
// images belong to the fixture, so they outlive the test's local cache, and the pointers from
// `new_image` stay valid while the vector grows. TearDown clears their ids before the base fixture
// takes the renderer's side down.
class SDL2DTextureCache : public SDL2DFixture {
protected:
    std::vector<std::unique_ptr<velumo::PImage>> images;

    velumo::PImage* new_image() {
        images.push_back(std::make_unique<velumo::PImage>(2, 2));
        return images.back().get();
    }
    void TearDown() override {
        // the images' ids refer to a cache that is about to go
        for (auto& image : images) image->texture_id = -1;
        SDL2DFixture::TearDown();
    }
};

TEST_F(SDL2DTextureCache, TheLeastRecentlyUsedOwnedEntriesGoOnceTheCacheHolds256) {
    velumo::TextureCacheSDL2D cache(renderer());
    std::vector<int32_t>      ids;
    for (int i = 0; i < 256; ++i) ids.push_back(cache.add(new_image(), true));
    EXPECT_EQ(cache.textures.size(), 256u) << "the 256th image evicts nothing";
    EXPECT_TRUE(log.warnings().empty());

    cache.find_and_touch(ids[0]); // the oldest becomes the newest
    // This add does not count as a use: entry 5 is still among those evicted below.
    EXPECT_EQ(cache.add(images[5].get(), true), ids[5]) << "a cached image keeps its id";

    const int32_t id = cache.add(new_image(), true);
    EXPECT_GT(id, 0);
    // 256 entries less the 64 evicted, plus the new one, leave 193.
    EXPECT_EQ(cache.textures.size(), 256u - 64u + 1u);
    EXPECT_TRUE(cache.contains(ids[0]));
    // With entry 0 touched, the oldest 64 are entries 1 to 64, and 65 is the first to survive.
    for (int i = 1; i <= 64; ++i) EXPECT_FALSE(cache.contains(ids[i])) << "entry " << i;
    EXPECT_TRUE(cache.contains(ids[65]));
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("'add' :: texture cache full (256), evicting 64 oldest entries"),
              std::string::npos);

    const int32_t again = cache.add(images[1].get(), true);
    EXPECT_GT(again, 0);
    EXPECT_NE(again, ids[1]) << "an evicted image gets a new texture under a new id";
}

TEST_F(SDL2DTextureCache, TheIdCounterResetsKeepingExternalEntriesAndSkippingTheirIds) {
    velumo::TextureCacheSDL2D cache(renderer());
    SDL_Texture* target = SDL_CreateTexture(renderer(), SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, 4, 4);
    ASSERT_NE(target, nullptr);
    velumo::PImage* layer = new_image();
    EXPECT_EQ(cache.register_external(layer, target), 1);
    velumo::PImage* owned = new_image();
    EXPECT_EQ(cache.add(owned, true), 2);

    // Puts the counter at its limit directly, sparing the test tens of thousands of adds. The next
    // add drops the owned entry, starts counting again from 1, finds that id held by the external
    // target and takes 2.
    cache.next_id = 65535;
    velumo::PImage* next = new_image();
    EXPECT_EQ(cache.add(next, true), 2) << "id 1 is still the external entry's";
    EXPECT_TRUE(cache.contains(1));
    EXPECT_EQ(cache.textures[1], target);
    EXPECT_EQ(cache.textures.size(), 2u);
    EXPECT_EQ(log.warnings().size(), 1u);

    cache.remove(1); // an external entry leaves without its texture being destroyed
    EXPECT_FALSE(cache.contains(1));
    EXPECT_EQ(SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND), 0) << "the target is still alive";
    // The test created the target and the cache never owned it, so it is destroyed here.
    SDL_DestroyTexture(target);
}

TEST_F(SDL2DTextureCache, ImagesWithoutPixelsGetNoTexture) {
    velumo::TextureCacheSDL2D cache(renderer());
    velumo::PImage            empty;
    // Ids start at 1, which leaves 0 free to report that no texture was made.
    EXPECT_EQ(cache.add(&empty, true), 0);
    EXPECT_EQ(empty.texture_id, -1);
    EXPECT_EQ(cache.add(nullptr, true), 0);
    EXPECT_EQ(cache.find_and_touch(42), nullptr);
    EXPECT_TRUE(cache.last_use.empty());
}

} // namespace
} // namespace velumo_test
