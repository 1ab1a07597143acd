#pragma once
// stb_image as the image gate builds it: its settings, the bound on every
// block it allocates, and its implementation, compiled privately (static
// functions) into each file that includes this header. ImageDecoding.cpp
// is that file for the framework; the image fuzzer includes it too, so that
// the decoder it asks is the gate's, setting for setting.
//
// The decoder is the system's stb_image.h with the mends in
// cmake/stb_image.patch, applied to a copy in the build tree
// (cmake/Dependencies.cmake).
#include <cstddef>
#include <cstdlib>

namespace velumo::image_decoder {

// Every block the decoder asks for while it decodes is held to the
// allowance that the gate sets for the size it passed (Allowance), so that
// no deflate, run or table in a small file makes it allocate past that: a
// refused block fails the decode like a short file. Outside a decode the
// allowance covers the decoder's own header reading.
inline constexpr size_t HEADER_ALLOWANCE = size_t{1} << 20;
inline thread_local size_t allowance = HEADER_ALLOWANCE;

// Each block starts zeroed: the decoder reads some of its tables without
// checking that the file defined them (a JPEG scan may name a Huffman table
// no segment gave), and an empty table decodes nothing out of bounds.
inline void* allowed_malloc(size_t size) { return size <= allowance ? std::calloc(size, 1) : nullptr; }
inline void* allowed_realloc(void* block, size_t size) { return size <= allowance ? std::realloc(block, size) : nullptr; }

// While alive, blocks the decoder asks for are held to `bytes`.
class Allowance {
public:
    explicit Allowance(size_t bytes) { allowance = bytes; }
    ~Allowance() { allowance = HEADER_ALLOWANCE; }
    Allowance(const Allowance&)            = delete;
    Allowance& operator=(const Allowance&) = delete;
};

} // namespace velumo::image_decoder

// The decoder reads memory only (the roads read files themselves), and not
// Softimage PIC: its runs can fill any size from a few bytes, so no length
// bounds what it allocates, and a PIC cut short sends the decoder's
// conversion a missing buffer. Its side limit is the largest its int sizes
// hold, so that its header reading reports every size it can count and the
// gate, not the decoder, refuses a side past the gate's limit by its size.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_PIC
#define STBI_MAX_DIMENSIONS 0x7fffffff
#define STBI_MALLOC(size) velumo::image_decoder::allowed_malloc(size)
#define STBI_REALLOC(block, size) velumo::image_decoder::allowed_realloc(block, size)
#define STBI_FREE(block) std::free(block)
#define VELUMO_STB_HEADER <stb_patched/stb_image.h>
#include "velumo/graphics/StbInclude.h"
