#pragma once
// The framework's shared sweep-line tessellator, used for every polygon of the
// default fill mode, and the one entry point the fill path calls.
//
// Created on first use through a function-local static (not during static
// initialisation of every file). Its allocator counts the bytes it hands out
// and has no realloc, so its event queue cannot grow: a polygon needing more
// intersection vertices than it has room for is retried on a private
// tessellator whose queue can grow. After any failed run the shared
// tessellator is replaced, since its status is sticky and one bad polygon must
// not stop later ones from drawing. Like the rest of drawing, it belongs to
// the thread that renders: nothing here takes a lock.
#include "velumo/graphics/tessellation/Tessellator.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace velumo {

struct SharedTessellatorHolder {
    TESStesselator*                 tessellator = nullptr;
    std::shared_ptr<TESStesselator> owner;
    uint32_t                        byte_counter = 0;
};

// Extra event-queue places the shared tessellator reserves for intersections.
inline constexpr int32_t SHARED_TESSELLATOR_EXTRA_VERTICES = 256;

// Fills holder with a fresh tessellator (a null pointer when creation fails).
void create_shared_tessellator(SharedTessellatorHolder& holder);

// The process-wide holder, created on first call.
SharedTessellatorHolder& shared_tessellator();

// Throws the current shared tessellator away and creates a new one.
void replace_shared_tessellator();

// True when every coordinate of the count points of `dimensions` (2 or 3)
// coordinates read at the given byte stride is finite and within the
// tessellator's range.
bool contour_coordinates_valid(const void* first, int32_t stride, int32_t count, int32_t dimensions = 2);

// One polygon through the shared tessellator: add_contours adds its contours
// to the tessellator it is given, which is then asked for triangles under
// winding_rule (ELEMENTS_POLYGONS, 3, vertex_size, no normal: a contour of
// three coordinates is filled in its own plane, and its output vertices keep
// three); on success `consume`
// reads the output from that tessellator and true is returned. A failure
// replaces the shared tessellator and, when the status shows no input or
// memory error, retries once on a private tessellator whose queue can grow.
bool tessellate_with_shared(const std::function<void(TESStesselator*)>&       add_contours,
                            int32_t                                           winding_rule,
                            const std::function<void(const TESStesselator*)>& consume,
                            int32_t                                           vertex_size = 2);

} // namespace velumo
