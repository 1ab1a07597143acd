// libFuzzer target for the image gate: the input as an encoded image,
// through check_encoded_image and decode_image. Any input must end without a
// crash, and
// - the gate's size is the decoder's: bytes the gate hands on are bytes
//   whose size the decoder's own header reader (asked here through a copy
//   of the decoder built by the gate's own ImageDecoderBuild.h) reads as
//   the gate did; and what decodes has that size, 1 to 4 channels;
// - no decode allocates more than the size the gate passed allows: the
//   most memory held at once while decode_image runs, counted through the
//   sanitizer's allocation hooks, stays within 32 bytes a pixel of that
//   size padded by a JPEG block row a side, twice the input's length and
//   2 MiB for tables. Bytes the gate refuses or cannot read get the 2 MiB
//   alone. (Without AddressSanitizer, as in a plain build of the replay,
//   nothing is counted and the check always holds.)
// As a fuzzer (VELUMO_LIBFUZZER), bytes that pass the gate with more than
// FUZZ_PIXEL_BOUND pixels get the checks of the gate and the header but are
// not decoded: a valid progressive JPEG costs several times a sequential
// decode, so one of 8192 x 8192 runs past the fuzzer's time limit on the
// format's own cost, and a timeout should mean a decode that does not end.
// Faults that need a large picture have their own tests; the replay of the
// corpus in a test build decodes every input, whatever its size. The fuzzer
// says so as it starts, on a "fuzz-out-of-sight:" line that scripts/fuzz
// puts on a run that found nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "velumo/graphics/ImageDecoderBuild.h"
#include "velumo/graphics/ImageDecoding.h"

// The sanitizer runtime's allocation hooks (GCC ships no header for them),
// declared weak: without AddressSanitizer they are absent (null) and the
// memory bound is not counted, but every line still compiles in each build.
extern "C" {
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*));
__attribute__((weak)) size_t __sanitizer_get_allocated_size(const volatile void* block);
}

using namespace velumo;

namespace {

// Bytes held by blocks allocated while counting, and the most at once.
bool    counting = false;
int64_t held     = 0;
int64_t most     = 0;

void on_malloc(const volatile void*, size_t size) {
    if (!counting) return;
    held += static_cast<int64_t>(size);
    if (held > most) most = held;
}
void on_free(const volatile void* block) {
    if (!counting || block == nullptr) return;
    held -= static_cast<int64_t>(__sanitizer_get_allocated_size(block));
}

volatile uint8_t pixel_sum = 0; // read, so that reading the pixels is not left out

constexpr int64_t TABLES = 2 * static_cast<int64_t>(image_decoder::HEADER_ALLOWANCE);

#if defined(VELUMO_LIBFUZZER)
// 1024 x 1024: a progressive JPEG may send each of its 64 coefficients of
// each component in 14 scans of its own, each over every block, and even
// that takes a few seconds at this size in the fuzzer's build, well within
// its time limit.
constexpr uint64_t FUZZ_PIXEL_SIDE  = 1024;
constexpr uint64_t FUZZ_PIXEL_BOUND = FUZZ_PIXEL_SIDE * FUZZ_PIXEL_SIDE;
#endif

int64_t allowed_bytes(const ImageCheck& check, size_t length) {
    if (check.verdict != ImageVerdict::decodes) return TABLES;
    const int64_t padded = static_cast<int64_t>((check.width + 32) * (check.height + 32));
    return 32 * padded + 2 * static_cast<int64_t>(length) + TABLES;
}

} // namespace

#if defined(VELUMO_LIBFUZZER)
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::fprintf(stderr,
                 "fuzz-out-of-sight: a hang in a picture of more than %llu x %llu pixels, which this target does not "
                 "decode\n",
                 static_cast<unsigned long long>(FUZZ_PIXEL_SIDE), static_cast<unsigned long long>(FUZZ_PIXEL_SIDE));
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool hooked = [] {
        if (__sanitizer_install_malloc_and_free_hooks == nullptr) return false;
        __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
        return true;
    }();
    const ImageCheck check = check_encoded_image(data, size);
    if (check.verdict == ImageVerdict::decodes) {
        int x = 0, y = 0, channels = 0;
        if (stbi_info_from_memory(data, static_cast<int>(size), &x, &y, &channels) == 0) std::abort();
        if (static_cast<uint64_t>(x) != check.width || static_cast<uint64_t>(y) != check.height) std::abort();
#if defined(VELUMO_LIBFUZZER)
        if (check.width * check.height > FUZZ_PIXEL_BOUND) return 0;
#endif
    }

    held     = 0;
    most     = 0;
    counting = hooked;
    DecodedImage image = decode_image(data, size);
    counting = false;
    if (most > allowed_bytes(check, size)) std::abort(); // what the gate passed, whether or not it decoded
    if (image.check.verdict != check.verdict && image.check.verdict != ImageVerdict::undecodable) std::abort();
    if (image.bytes != nullptr) {
        if (image.check.verdict != ImageVerdict::decodes) std::abort();
        if (static_cast<uint64_t>(image.width) != check.width || static_cast<uint64_t>(image.height) != check.height)
            std::abort();
        if (image.channels < 1 || image.channels > 4) std::abort();
        // every byte of the pixels is there (AddressSanitizer sees a short block)
        uint8_t sum = 0;
        const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                             static_cast<size_t>(image.channels);
        for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + image.bytes[i]);
        pixel_sum = sum;
    }
    free_decoded_image(image);
    return 0;
}
