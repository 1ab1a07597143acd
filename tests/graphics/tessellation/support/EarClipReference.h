#pragma once
// A plain, unoptimised version of the same ear-clipping algorithm, kept as
// the tests' reference: linked z list with its merge sort, walks over the outline for
// every hole bridge, recursion for the pass cascade. Slow and plain on
// purpose: the tests and the fuzz target compare EarClipper's indexed,
// iterative version with it index for index.
// Holes whose leftmost points coincide are ordered as EarClipper orders them
// (a choice the algorithm leaves open), and a bridge node removed
// by the first filtering after its bridge is handled as EarClipper handles it
// (the plain algorithm would go on filtering from the removed node). Rings with a
// coordinate that is not finite are not for this function.
#include <cstdint>
#include <vector>

namespace velumo_test {

struct ReferencePoint {
    float x = 0, y = 0;
};

std::vector<uint32_t> ear_clip_reference(const std::vector<std::vector<ReferencePoint>>& rings);

} // namespace velumo_test
