// The shared tessellator and the fill path's entry; see SharedTessellator.h.
#include "velumo/graphics/tessellation/SharedTessellator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velumo {

namespace {

// Bytes are added before malloc runs, so a failed request is counted too, and system_free takes
// nothing off: the counter is a running total, not the memory in use.
void* counting_alloc(void* user_data, uint32_t size) {
    *static_cast<uint32_t*>(user_data) += size;
    return std::malloc(size);
}

void system_free(void*, void* pointer) { std::free(pointer); }

bool run_triangles(TESStesselator* tess, const std::function<void(TESStesselator*)>& add_contours,
                   int32_t winding_rule, int32_t vertex_size) {
    add_contours(tess);
    return tessTesselate(tess, winding_rule, ELEMENTS_POLYGONS, 3, vertex_size, nullptr) == 1;
}

} // namespace

void create_shared_tessellator(SharedTessellatorHolder& holder) {
    TessAllocator allocator;
    allocator.alloc_fn       = counting_alloc;
    allocator.realloc_fn     = nullptr;
    allocator.free_fn        = system_free;
    // The allocator points into the holder, so the holder must keep its address for as long as
    // this tessellator allocates.
    allocator.user_data      = &holder.byte_counter;
    allocator.extra_vertices = SHARED_TESSELLATOR_EXTRA_VERTICES;
    holder.tessellator       = tessNewTess(&allocator);
    if (holder.tessellator != nullptr) {
        holder.owner = std::shared_ptr<TESStesselator>(holder.tessellator, tessDeleteTess);
    } else {
        holder.owner.reset();
    }
}

SharedTessellatorHolder& shared_tessellator() {
    static SharedTessellatorHolder holder;
    // The comma expression ties creation to the initialisation of a static, so it runs once, on
    // the first call, when holder already has its final address.
    static const bool created = (create_shared_tessellator(holder), true);
    (void)created;
    return holder;
}

void replace_shared_tessellator() {
    SharedTessellatorHolder& holder = shared_tessellator();
    // Runs tessDeleteTess on the old tessellator: raw pointers copied earlier are dead, while
    // references to the holder stay good.
    holder.owner.reset();
    holder.tessellator = nullptr;
    create_shared_tessellator(holder);
}

bool contour_coordinates_valid(const void* first, int32_t stride, int32_t count, int32_t dimensions) {
    if (count > 0 && first == nullptr) {
        return false;
    }
    const size_t read  = dimensions > 2 ? 3 : 2;
    const auto*  bytes = static_cast<const unsigned char*>(first);
    for (int32_t i = 0; i < count; ++i) {
        float point[3] = {0.0f, 0.0f, 0.0f};
        // The 64-bit product keeps large arrays in range: 100 million points at a stride of 32
        // pass what int32_t holds. With two dimensions the third value stays 0 and passes.
        std::memcpy(point, bytes + static_cast<int64_t>(i) * stride, sizeof(float) * read);
        for (float c : point) {
            // Written as a negated range test so that NaN, for which both comparisons are false,
            // is rejected as well.
            if (!(c >= -TESS_COORD_LIMIT && c <= TESS_COORD_LIMIT)) {
                return false;
            }
        }
    }
    return true;
}

// add_contours may be called twice, on two different tessellators, so it has to add the same
// contours each time; consume runs at most once.
bool tessellate_with_shared(const std::function<void(TESStesselator*)>&       add_contours,
                            int32_t                                           winding_rule,
                            const std::function<void(const TESStesselator*)>& consume,
                            int32_t                                           vertex_size) {
    SharedTessellatorHolder& holder = shared_tessellator();
    if (holder.tessellator == nullptr) {
        replace_shared_tessellator();
    }
    if (holder.tessellator != nullptr) {
        if (run_triangles(holder.tessellator, add_contours, winding_rule, vertex_size)) {
            consume(holder.tessellator);
            return true;
        }
        // The status must be read before the replacement, which deletes the tessellator holding
        // it.
        const int32_t status = tessGetStatus(holder.tessellator);
        replace_shared_tessellator();
        if (status != STATUS_OK) {
            return false;
        }
    }
    // Status still OK: the run ran out of event-queue room (or memory in the
    // sweep). A private tessellator with the system allocator can grow.
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr) {
        return false;
    }
    const bool ok = run_triangles(tess, add_contours, winding_rule, vertex_size);
    if (ok) {
        consume(tess);
    }
    tessDeleteTess(tess);
    return ok;
}

} // namespace velumo
