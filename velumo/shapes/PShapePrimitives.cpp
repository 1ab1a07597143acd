// Baking a two-dimensional primitive into a PShape's vertex list once, at
// creation (see PShape.h); afterwards the shape draws like any other.
//
// Missing parameters count as 0, so a short list is never an error. The
// contour lists and curve vertices of an earlier recording are cleared: the
// baked vertices are one outline, and ranges left from before would describe
// vertices that no longer exist.
#include <cmath>

#include "velumo/core/Logging.h"
#include "velumo/shapes/PShape.h"

namespace velumo {

void PShape::set_primitive(int type, const std::vector<float>& parameters) {
    kind             = PRIMITIVE;
    primitive_type   = type;
    primitive_params = parameters;
    vertices.clear();
    contour_starts.clear();
    contour_start_closed.clear();
    contour_ranges.clear();
    contour_range_closed.clear();
    curve_vertices.clear();
    fill_enabled   = true;
    stroke_enabled = true;

    auto p = [&](size_t i) { return i < parameters.size() ? parameters[i] : 0.0f; };
    auto add_2d = [&](const std::vector<Point2>& points) {
        vertices.reserve(vertices.size() + points.size());
        for (const Point2& point : points) vertex(point[0], point[1]);
    };

    switch (type) {
        case POINT:
            mode         = POINTS;
            closed       = false;
            fill_enabled = false;
            vertex(p(0), p(1), p(2));
            break;
        case LINE:
            mode         = LINES;
            closed       = false;
            fill_enabled = false;
            if (parameters.size() >= 6) {
                vertex(p(0), p(1), p(2));
                vertex(p(3), p(4), p(5));
            } else {
                vertex(p(0), p(1), 0.0f);
                vertex(p(2), p(3), 0.0f);
            }
            break;
        case TRIANGLE:
            mode   = POLYGON;
            closed = true;
            add_2d({{p(0), p(1)}, {p(2), p(3)}, {p(4), p(5)}});
            break;
        case QUAD:
            mode   = POLYGON;
            closed = true;
            add_2d({{p(0), p(1)}, {p(2), p(3)}, {p(4), p(5)}, {p(6), p(7)}});
            break;
        case RECT: {
            mode          = POLYGON;
            closed        = true;
            const float x = p(0), y = p(1), w = p(2), h = p(3);
            add_2d({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
            break;
        }
        case ELLIPSE:
            mode   = POLYGON;
            closed = true;
            add_2d(ellipse_points(PRIMITIVE_CURVE_SEGMENTS, p(0), p(1), p(2) / 2.0f, p(3) / 2.0f));
            break;
        case ARC: {
            mode = POLYGON;
            const std::vector<Point2> rim =
                arc_points(PRIMITIVE_CURVE_SEGMENTS, p(0), p(1), p(2) / 2.0f, p(3) / 2.0f, p(4), p(5));
            // the mode's integer part; a value no int can hold is no known mode
            const float raw       = p(6);
            const int   arc_mode  = std::isfinite(raw) && std::fabs(raw) < 2.0e9f ? static_cast<int>(raw) : OPEN;
            if (parameters.size() < 7 || arc_mode == PIE) {
                closed = true;
                vertex(p(0), p(1), 0.0f);
            } else if (arc_mode == CHORD) {
                closed = true;
            } else {
                closed       = false;
                fill_enabled = false;
            }
            add_2d(rim);
            break;
        }
        default:
            warning("PShape::set_primitive() unsupported primitive kind; only 2D primitives "
                    "(POINT/LINE/TRIANGLE/QUAD/RECT/ELLIPSE/ARC) are baked in this build");
            kind = GEOMETRY;
            break;
    }
    markChanged();
}

float PShape::getParam(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= primitive_params.size()) {
        warning("PShape::getParam() index out of range");
        return 0.0f;
    }
    return primitive_params[static_cast<size_t>(index)];
}

} // namespace velumo
