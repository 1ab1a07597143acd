// The decoder's blocks start zeroed: a JPEG whose scan names a Huffman
// table that no segment defined (a find of the image fuzzer) decodes to the
// same pixels whatever the memory it is given held before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "velumo/graphics/PImage.h"

namespace {

using namespace velumo;

// Fills blocks of many sizes, up to 4 MiB, with `value` and frees them, so
// that the allocator hands out memory holding it.
void dirty_the_heap(uint8_t value) {
    std::vector<void*> blocks;
    for (size_t size = 16; size < (size_t{4} << 20); size = size * 5 / 4 + 16) {
        void* block = std::malloc(size);
        std::memset(block, value, size);
        blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
}

std::vector<PackedColor> decoded_after(uint8_t dirt, const std::string& bytes) {
    dirty_the_heap(dirt);
    const PImage image(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    if (image.pixels == nullptr) return {};
    return std::vector<PackedColor>(image.pixels, image.pixels + static_cast<size_t>(image.width * image.height));
}

TEST(ImageDecoderBlocksTest, AJpegNamingAnUndefinedTableDecodesTheSameWhateverMemoryHeld) {
    const std::string bytes = velumo_test::read_file(velumo_test::source_dir() /
                                                     "tests/fuzz/corpus/image/crash-df3cc15412faa3a199ac495cde4a2b3f398ebc72");
    const std::vector<PackedColor> first = decoded_after(0xa5, bytes);
    ASSERT_EQ(first.size(), 64u);
    EXPECT_EQ(decoded_after(0x3c, bytes), first);
    EXPECT_EQ(decoded_after(0xff, bytes), first);
}

} // namespace
