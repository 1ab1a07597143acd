#pragma once
// The checks the tessellator's coverage tests share: every winding rule, the
// sampler's tolerance, and "our triangles cover exactly what the rule says,
// without overlap, and as much area as GLU fills".
#include "graphics/tessellation/support/Coverage.h"
#include "graphics/tessellation/support/PolygonFixtures.h"

#include "velumo/graphics/tessellation/Tessellator.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace velumo_test {

inline constexpr int32_t all_rules[] = {velumo::WINDING_ODD, velumo::WINDING_NONZERO, velumo::WINDING_POSITIVE,
                                        velumo::WINDING_NEGATIVE, velumo::WINDING_ABS_GEQ_TWO};

// Float coordinates and the sampler's line spacing leave a tiny residue; a
// missing or extra triangle is far above it.
inline double tolerance_for(const Coverage& c) { return 1e-5 * c.bbox_area + 1e-6; }

inline Ring ring(std::initializer_list<Point> points) { return Ring(points); }

// Our tessellation under `rule` must succeed, cover exactly the rule's area
// and not overlap; GLU's area is compared when GLU succeeds (and GLU must
// succeed when `glu_must_succeed`).
void expect_exact_cover(const std::string& label, const Polygon& polygon, int32_t rule,
                        bool glu_must_succeed = false);

} // namespace velumo_test
