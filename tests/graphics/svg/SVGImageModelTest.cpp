// Ownership of the parsed SVG image: freeing partly set paints and copying
// single paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "velumo/graphics/svg/SVGImage.h"

using namespace velumo;

namespace {

// Builds SVG model records by hand and checks who frees what. The helpers allocate zeroed C
// records with calloc and hand ownership to the caller; the tests link them into lists and give
// them back through delete_svg_image or delete_svg_paths. The freeing itself has no assertion: a
// double free or a leak shows up under the sanitizers.
SVGGradient* make_gradient() {
    auto* g       = static_cast<SVGGradient*>(std::calloc(1, sizeof(SVGGradient)));
    g->stop_count = 1;
    return g;
}

SVGPath* make_path(float x) {
    auto* p        = static_cast<SVGPath*>(std::calloc(1, sizeof(SVGPath)));
    p->point_count = 4;
    p->points      = static_cast<float*>(std::malloc(sizeof(float) * 8));
    // Consecutive values from x, so paths made with different x differ at every index.
    for (int i = 0; i < 8; ++i) p->points[i] = x + static_cast<float>(i);
    p->closed    = 1;
    p->bounds[2] = 7;
    return p;
}

} // namespace

TEST(SVGImageModel, DeleteFreesExactlyWhatThePaintsOwn) {
    delete_svg_image(nullptr);
    auto* image  = static_cast<SVGImage*>(std::calloc(1, sizeof(SVGImage)));
    auto* first  = static_cast<SVGShape*>(std::calloc(1, sizeof(SVGShape)));
    auto* second = static_cast<SVGShape*>(std::calloc(1, sizeof(SVGShape)));
    first->fill.type       = SVGPaintType::Color;
    first->fill.color      = 0xdeadbeef; // not a pointer: must not be freed
    // The type decides whether the paint owns a gradient, so this one has to be freed with the
    // image.
    first->stroke.type     = SVGPaintType::LinearGradient;
    first->stroke.gradient = make_gradient();
    first->paths           = make_path(0);
    first->paths->next     = make_path(1);
    first->next            = second;
    second->fill.type      = SVGPaintType::None;
    second->stroke.type    = SVGPaintType::None;
    image->shapes          = first;
    delete_svg_image(image); // the leak and address sanitizers hold the rest
}

TEST(SVGImageModel, DuplicateCopiesOnePath) {
    EXPECT_EQ(duplicate_svg_path(nullptr), nullptr);
    SVGPath* source = make_path(3);
    // A second path in the list shows that the copy stops after one: its next must be null.
    source->next    = make_path(5);
    SVGPath* copy   = duplicate_svg_path(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(copy->point_count, 4);
    EXPECT_NE(copy->points, source->points);
    EXPECT_EQ(std::memcmp(copy->points, source->points, sizeof(float) * 8), 0);
    EXPECT_EQ(copy->closed, 1);
    EXPECT_EQ(copy->bounds[2], 7.0f);
    delete_svg_paths(copy);
    delete_svg_paths(source);
}
