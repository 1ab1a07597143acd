// Shared coverage checks: see CoverageChecks.h.
#include "graphics/tessellation/support/CoverageChecks.h"

#include <gtest/gtest.h>

#include "graphics/tessellation/support/TessRunners.h"

namespace velumo_test {

// Tessellates the polygon, samples the triangles against the rule, then compares their total area
// with GLU's. The sampled check comes first and does not depend on GLU. When GLU fails and was not
// required to succeed, the area comparison is skipped.
void expect_exact_cover(const std::string& label, const Polygon& polygon, int32_t rule, bool glu_must_succeed) {
    SCOPED_TRACE(label + " rule " + std::to_string(rule));
    const TessResult ours = tessellate_ours(polygon, rule);
    ASSERT_TRUE(ours.ok);
    const Coverage c   = measure_coverage(polygon, rule, as_cover(ours.triangles));
    const double   tol = tolerance_for(c);
    EXPECT_LE(c.mismatch_area, tol) << "rule area " << c.rule_area << " cover " << c.cover_area;
    EXPECT_LE(c.overlap_area, tol);

    const TessResult glu = tessellate_glu(polygon, rule);
    if (glu_must_succeed) {
        ASSERT_TRUE(glu.ok);
    }
    if (glu.ok) {
        // The slack grows with both the box and GLU's area, with a small floor for empty results.
        EXPECT_NEAR(total_triangle_area(ours.triangles), total_triangle_area(glu.triangles),
                    1e-5 * c.bbox_area + 1e-4 * total_triangle_area(glu.triangles) + 1e-6);
    }
}

} // namespace velumo_test
