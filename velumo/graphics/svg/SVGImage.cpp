// Freeing and copying the records of the parsed SVG image.
//
// Gradients are owned by a paint only while its type names a gradient kind:
// the paint's colour and gradient share storage, so the type decides.
#include "velumo/graphics/svg/SVGImage.h"

#include <cstdlib>
#include <cstring>

namespace velumo {

namespace {

bool owns_gradient(const SVGPaint& paint) {
    return paint.type == SVGPaintType::LinearGradient || paint.type == SVGPaintType::RadialGradient;
}

} // namespace

void delete_svg_paths(SVGPath* path) {
    while (path) {
        SVGPath* next = path->next;
        std::free(path->points);
        std::free(path);
        path = next;
    }
}

void delete_svg_image(SVGImage* image) {
    if (!image) return;
    SVGShape* shape = image->shapes;
    while (shape) {
        SVGShape* next = shape->next;
        delete_svg_paths(shape->paths);
        if (owns_gradient(shape->fill)) std::free(shape->fill.gradient);
        if (owns_gradient(shape->stroke)) std::free(shape->stroke.gradient);
        std::free(shape);
        shape = next;
    }
    std::free(image);
}

SVGPath* duplicate_svg_path(const SVGPath* path) {
    if (!path) return nullptr;
    auto* copy = static_cast<SVGPath*>(std::calloc(1, sizeof(SVGPath)));
    if (!copy) return nullptr;
    if (path->point_count > 0 && path->points) {
        const size_t bytes = sizeof(float) * 2 * static_cast<size_t>(path->point_count);
        copy->points = static_cast<float*>(std::malloc(bytes));
        if (!copy->points) {
            std::free(copy);
            return nullptr;
        }
        std::memcpy(copy->points, path->points, bytes);
        copy->point_count = path->point_count;
    }
    copy->closed = path->closed;
    std::memcpy(copy->bounds, path->bounds, sizeof(copy->bounds));
    copy->next = nullptr;
    return copy;
}

} // namespace velumo
