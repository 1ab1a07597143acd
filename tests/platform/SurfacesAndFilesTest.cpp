/*
 * Known pixels are written on one side of a conversion between SDL surfaces and PImage and read
 * back at computed offsets on the other, which shows both the layout and whether the memory is
 * shared. The last test follows a surface held by another one.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "velumo/graphics/PImage.h"
#include "velumo/platform/PlatformSurface.h"
#include "velumo/runtime/ImageSurfaces.h"

using namespace velumo;

TEST(ImageSurfaces, ASurfaceInAnyFormatBecomesAnImageOfRgbaBytes) {
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(rgb, nullptr);
    auto* row0 = static_cast<uint8_t*>(rgb->pixels);
    row0[0] = 10, row0[1] = 20, row0[2] = 30;                   // (0,0)
    // Rows are stepped by pitch because SDL may pad them: three RGB24 pixels fill 9 bytes, which
    // it rounds up to 12.
    auto* row1 = row0 + rgb->pitch;
    row1[6] = 200, row1[7] = 100, row1[8] = 50;                 // (2,1)
    PImage image = create_image_from_surface(rgb);
    // Freed before the pixels are read, so the image must hold its own copy.
    SDL_FreeSurface(rgb);
    ASSERT_EQ(image.width, 3.0f);
    ASSERT_EQ(image.height, 2.0f);
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.pixels);
    EXPECT_EQ((std::vector<uint8_t>(bytes, bytes + 4)), (std::vector<uint8_t>{10, 20, 30, 255}));
    // Image rows are packed at 4 bytes a pixel, so (2,1) starts at (1 * 3 + 2) * 4 = 20; the alpha
    // of 255 is supplied by the conversion, as RGB24 has none.
    EXPECT_EQ((std::vector<uint8_t>(bytes + 20, bytes + 24)), (std::vector<uint8_t>{200, 100, 50, 255}));

    PImage none = create_image_from_surface(nullptr);
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.pixels, nullptr);
}

TEST(ImageSurfaces, CopiesAreIndependentAndOverlaysShareThePixels) {
    PImage image(5, 3); // odd width: surface rows may be padded, image rows are not
    for (int i = 0; i < 15; ++i) image.pixels[i] = 0xFF000000u | uint32_t(i);
    SDL_Surface* copy    = create_surface_from_image(&image);
    SDL_Surface* overlay = create_surface_over_image(&image);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(overlay, nullptr);
    const auto* copied_row2 = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(copy->pixels) + 2 * copy->pitch);
    // Column 4 of row 2 is pixel 2 * 5 + 4 = 14, hence 0x0E in the low byte.
    EXPECT_EQ(copied_row2[4], 0xFF00000Eu);

    static_cast<uint32_t*>(overlay->pixels)[0] = 0xDEADBEEFu;
    EXPECT_EQ(image.pixels[0], 0xDEADBEEFu);
    EXPECT_NE(static_cast<uint32_t*>(copy->pixels)[0], 0xDEADBEEFu);
    platform::destroy_surface(copy);
    platform::destroy_surface(overlay);

    PImage empty;
    EXPECT_EQ(create_surface_from_image(&empty), nullptr);
    EXPECT_EQ(create_surface_over_image(nullptr), nullptr);
}

TEST(Surfaces, AnAlternateImageLivesAsLongAsItsSurface) {
    SDL_Surface* full   = platform::create_surface(8, 8);
    SDL_Surface* scaled = platform::scale_surface(full, 4, 4, platform::ScaleMode::Linear);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->w, 4);
    ASSERT_TRUE(platform::add_surface_alternate_image(scaled, full));
    // This gives up only the test's own reference, so the 8 pixel wide surface must still be
    // readable through scaled below.
    platform::destroy_surface(full); // the scaled surface still holds it
    ASSERT_EQ(platform::get_surface_alternate_images(scaled).size(), 1u);
    EXPECT_EQ(platform::get_surface_alternate_images(scaled)[0]->w, 8);
    platform::destroy_surface(scaled); // LeakSanitizer checks that both went
}
