// libFuzzer target: arbitrary contours (small grid coordinates full of
// coincidences and collinear edges, or raw floats including NaN and huge
// values) through every winding rule and output kind, sometimes with an
// allocator that runs dry part-way. Checks that every output index is in
// range and that a tessellator stays usable after a failed run.
#include "velumo/graphics/tessellation/Tessellator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzReader.h"

using namespace velumo;

namespace {

using velumo_fuzz::Reader;

// Counts allocation calls, not bytes. limited_alloc and limited_realloc draw on the same count,
// while limited_free takes nothing from it, so blocks can still be released once it is spent.
struct Budget {
    int64_t remaining;
};

void* limited_alloc(void* user, uint32_t size) {
    auto* budget = static_cast<Budget*>(user);
    // The test reads the count before lowering it: with 4 remaining, four calls reach malloc and
    // the fifth gets null.
    if (budget->remaining-- <= 0) return nullptr;
    return std::malloc(size);
}
void* limited_realloc(void* user, void* ptr, uint32_t size) {
    auto* budget = static_cast<Budget*>(user);
    // Refusing before realloc runs leaves the old block allocated and unchanged, as a failed
    // realloc does, so the caller still owns ptr.
    if (budget->remaining-- <= 0) return nullptr;
    return std::realloc(ptr, size);
}
void limited_free(void*, void* ptr) { std::free(ptr); }

void check_output(const TESStesselator* tess, int32_t element_type, int32_t poly_size) {
    const int32_t  vertex_count  = tessGetVertexCount(tess);
    const int32_t  element_count = tessGetElementCount(tess);
    const int32_t* elements      = tessGetElements(tess);
    const float*   vertices      = tessGetVertices(tess);
    volatile float sink          = 0;
    // Two floats a vertex, matching the vertex size of 2 given to tessTesselate. The volatile sink
    // keeps the reads, so a sanitizer can see a short vertex array.
    for (int32_t i = 0; i < vertex_count * 2; ++i) sink = sink + vertices[i];
    if (element_type == ELEMENTS_BOUNDARY_CONTOURS) {
        for (int32_t i = 0; i < element_count; ++i) {
            const int32_t first = elements[2 * i], count = elements[2 * i + 1];
            if (first < 0 || count < 0 || first + count > vertex_count) __builtin_trap();
        }
        return;
    }
    // Connected polygons carry poly_size neighbour faces after their vertex indices. With
    // poly_size 3 the stride is 6: entries 0 to 2 are vertices, 3 to 5 faces.
    const int32_t stride = poly_size * (element_type == ELEMENTS_CONNECTED_POLYGONS ? 2 : 1);
    for (int32_t i = 0; i < element_count; ++i) {
        for (int32_t k = 0; k < poly_size; ++k) {
            const int32_t index = elements[i * stride + k];
            if (index != INDEX_NONE && (index < 0 || index >= vertex_count)) __builtin_trap();
        }
        if (element_type == ELEMENTS_CONNECTED_POLYGONS) {
            for (int32_t k = 0; k < poly_size; ++k) {
                // Neighbours number elements, so their bound is element_count, not vertex_count.
                const int32_t face = elements[i * stride + poly_size + k];
                if (face != INDEX_NONE && (face < 0 || face >= element_count)) __builtin_trap();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader        in{data, size};
    const uint8_t flags        = in.byte();
    const int32_t rule         = static_cast<int32_t>(in.byte() % 7) - 1; // -1..5, two of them invalid
    const int32_t element_type = in.byte() % 3;
    const int32_t poly_size    = 3 + in.byte() % 6;
    const bool    limited      = flags & 1;
    // 0 to 1020 calls. The byte is read even when the run is not limited, so that flag does not
    // shift the input that follows.
    Budget        budget{in.byte() * 4};

    TessAllocator allocator;
    allocator.alloc_fn           = limited_alloc;
    allocator.realloc_fn         = (flags & 2) ? limited_realloc : nullptr;
    allocator.free_fn            = limited_free;
    allocator.user_data          = &budget;
    allocator.edge_bucket_size   = 16;
    allocator.vertex_bucket_size = 16;
    allocator.face_bucket_size   = 16;
    allocator.dict_bucket_size   = 16;
    allocator.region_bucket_size = 16;
    if (!limited) budget.remaining = INT64_MAX;

    TESStesselator* tess = tessNewTess(&allocator);
    if (tess == nullptr) return 0;
    tessSetOption(tess, OPTION_CONSTRAINED_DELAUNAY, flags & 4);
    tessSetOption(tess, OPTION_REVERSE_CONTOURS, flags & 8);

    // The second batch reuses the tessellator whether or not the first succeeded, with whatever is
    // left of the budget.
    for (int batch = 0; batch < 2 && !in.empty(); ++batch) {
        const int contours = 1 + in.byte() % 4;
        for (int c = 0; c < contours && !in.empty(); ++c) {
            const uint8_t      header = in.byte();
            // One byte shapes the contour: 0x63 gives 3 points, byte coordinates, a z read from
            // the input and three coordinates a point.
            const int          count  = header % 32;
            std::vector<float> xyz;
            for (int i = 0; i < count; ++i) {
                if (header & 0x80) {
                    xyz.push_back(in.raw_float());
                    xyz.push_back(in.raw_float());
                } else {
                    xyz.push_back(static_cast<float>(static_cast<int8_t>(in.byte())));
                    xyz.push_back(static_cast<float>(static_cast<int8_t>(in.byte())));
                }
                xyz.push_back((header & 0x40) ? static_cast<float>(static_cast<int8_t>(in.byte())) : 0.0f);
            }
            // The stride stays at three floats even for two coordinates, so z is then stepped
            // over.
            tessAddContour(tess, (header & 0x20) ? 3 : 2, xyz.data(), 3 * sizeof(float), count);
        }
        const float  normal[3] = {0, 0, (flags & 16) ? -1.0f : 1.0f};
        const float* n         = (flags & 32) ? normal : nullptr;
        // Output is read only after a result of 1; on failure the loop goes on.
        if (tessTesselate(tess, rule, element_type, poly_size, 2, n) == 1) {
            check_output(tess, element_type, poly_size);
        }
    }
    // Must come before budget leaves scope, since the allocator holds its address.
    tessDeleteTess(tess);
    return 0;
}
