// Contour tessellation of retained shapes (see ContourTessellation.h).
//
// The tessellator numbers input vertices in the order the contours were
// added; `source` maps that number back to the shape's vertex list, so a
// skipped range never shifts the attributes of the ones after it.
#include "velumo/shapes/ContourTessellation.h"

#include <atomic>

#include "velumo/core/Logging.h"
#include "velumo/graphics/tessellation/SharedTessellator.h"
#include "velumo/graphics/tessellation/Tessellator.h"

namespace velumo {

namespace {

// Contours become triangles in stages: the ranges are collected into rings, their coordinates are
// checked, a tessellator shared by all shapes of the same use runs on them, and its output is
// copied out as vertices with attributes. A failed run replaces the shared tessellator, because
// its error status would stay, and may be repeated on a temporary one that can grow. Input
// numbering ties the stages together: rings must be added in the order in which `source` was
// filled.
SharedTessellatorHolder& holder_for(TessellatorUse use) {
    // function-local statics: created once on first use, safely under
    // concurrent first calls, destroyed at exit
    static SharedTessellatorHolder drawing;
    static SharedTessellatorHolder vertex_buffer;
    SharedTessellatorHolder&       holder = use == TessellatorUse::Drawing ? drawing : vertex_buffer;
    // The comma expression creates both tessellators while this static is initialised, which the
    // language does exactly once, with concurrent callers waiting for it.
    static const bool created = (create_shared_tessellator(drawing), create_shared_tessellator(vertex_buffer), true);
    (void)created;
    return holder;
}

struct Ring {
    size_t start = 0; // into `source`
    size_t count = 0;
};

struct Contours {
    std::vector<Ring>   rings;
    std::vector<size_t> source; // input number -> index into the shape's vertex list
};

Contours collect_contours(const std::vector<Vertex>& vertices, const std::vector<ContourRange>& ranges) {
    Contours out;
    auto     add = [&](size_t first, size_t count) {
        // The start is taken before the indices are appended. Ranges {0, 3} and {5, 4} give rings
        // {0, 3} and {3, 4} and the source 0 1 2 5 6 7 8, so input number 3 is vertex 5.
        out.rings.push_back({out.source.size(), count});
        for (size_t i = 0; i < count; ++i) out.source.push_back(first + i);
    };
    // Without ranges the whole vertex list is one contour.
    if (ranges.empty()) {
        add(0, vertices.size());
        return out;
    }
    for (const ContourRange& range : ranges) {
        // A range that does not fit is left out and the others are still drawn; if none fits,
        // `source` stays empty and the caller returns no triangles.
        if (contour_range_fits(range, vertices.size())) {
            add(static_cast<size_t>(range.first), static_cast<size_t>(range.count));
        }
    }
    return out;
}

bool coordinates_usable(const std::vector<Vertex>& vertices, const Contours& contours) {
    for (const Ring& ring : contours.rings) {
        // A ring is never empty, so its first index exists, and its vertices lie side by side in
        // the list, so a pointer and a stride reach them all.
        const Vertex* first = &vertices[contours.source[ring.start]];
        if (!contour_coordinates_valid(first->position, sizeof(Vertex), static_cast<int32_t>(ring.count))) {
            return false;
        }
    }
    return true;
}

void add_contours(TESStesselator* tess, const std::vector<Vertex>& vertices, const Contours& contours) {
    for (const Ring& ring : contours.rings) {
        const Vertex* first = &vertices[contours.source[ring.start]];
        // Two coordinates per vertex: only x and y take part in the tessellation.
        tessAddContour(tess, 2, first->position, sizeof(Vertex), static_cast<int32_t>(ring.count));
    }
}

// Attributes of a vertex the tessellator made at (x, y): interpolated on the
// input edge nearest to it, the first edge winning ties.
Vertex interpolated_vertex(float x, float y, const std::vector<Vertex>& vertices, const Contours& contours) {
    Vertex out;
    // Negative means that no edge has been measured yet; a squared distance cannot be.
    float  best_distance = -1.0f;
    for (const Ring& ring : contours.rings) {
        for (size_t i = 0; i < ring.count; ++i) {
            const Vertex& a  = vertices[contours.source[ring.start + i]];
            // The modulo joins the last vertex back to the first, so the closing edge counts too.
            const Vertex& b  = vertices[contours.source[ring.start + (i + 1) % ring.count]];
            const float   dx = b.position[0] - a.position[0];
            const float   dy = b.position[1] - a.position[1];
            const float   length2 = dx * dx + dy * dy;
            float         t = 0.0f;
            // An edge of no length keeps t at 0, its first end, and avoids a division by zero.
            if (length2 > 0.0f) t = ((x - a.position[0]) * dx + (y - a.position[1]) * dy) / length2;
            // Clamping keeps the nearest point on the edge. For a = (0, 0), b = (10, 0) and the
            // point (4, 3), t is 40 / 100 = 0.4 and d is 9, so the attributes are 60 % of a and 40
            // % of b.
            t              = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const float px = a.position[0] + t * dx - x;
            const float py = a.position[1] + t * dy - y;
            const float d  = px * px + py * py;
            if (best_distance < 0.0f || d < best_distance) {
                best_distance = d;
                for (int k = 0; k < 4; ++k) out.normal[k] = (1.0f - t) * a.normal[k] + t * b.normal[k];
                for (int k = 0; k < 4; ++k) out.color[k] = (1.0f - t) * a.color[k] + t * b.color[k];
                for (int k = 0; k < 3; ++k) out.tex_coord[k] = (1.0f - t) * a.tex_coord[k] + t * b.tex_coord[k];
            }
        }
    }
    return out;
}

std::vector<Vertex> read_triangles(const TESStesselator* tess, const std::vector<Vertex>& vertices,
                                   const Contours& contours) {
    const int32_t        vertex_count = tessGetVertexCount(tess);
    const float*         positions    = tessGetVertices(tess);
    // For each output vertex, the number of the input vertex it came from, or an undefined index
    // for one made where edges cross.
    const int32_t*       origins      = tessGetVertexIndices(tess);
    std::vector<Vertex>  made(static_cast<size_t>(vertex_count > 0 ? vertex_count : 0));
    for (int32_t i = 0; i < vertex_count; ++i) {
        const float x      = positions[2 * i];
        const float y      = positions[2 * i + 1];
        const int32_t from = origins != nullptr ? origins[i] : INDEX_NONE;
        Vertex&       v    = made[static_cast<size_t>(i)];
        // Any number outside the input also takes the interpolation below and never indexes
        // `source`.
        if (from >= 0 && static_cast<size_t>(from) < contours.source.size()) {
            const Vertex& in = vertices[contours.source[static_cast<size_t>(from)]];
            for (int k = 0; k < 4; ++k) v.normal[k] = in.normal[k];
            for (int k = 0; k < 4; ++k) v.color[k] = in.color[k];
            for (int k = 0; k < 3; ++k) v.tex_coord[k] = in.tex_coord[k];
        } else {
            v = interpolated_vertex(x, y, vertices, contours);
        }
        // Both branches end here: the position is the tessellator's own, flat at z = 0, so an
        // input z is dropped.
        v.position[0] = x;
        v.position[1] = y;
        v.position[2] = 0.0f;
        v.position[3] = 1.0f;
        v.transform_id = 0;
        v.user_data    = 0;
    }
    std::vector<Vertex> triangles;
    const int32_t       element_count = tessGetElementCount(tess);
    const int32_t*      elements      = tessGetElements(tess);
    triangles.reserve(static_cast<size_t>(element_count > 0 ? element_count : 0) * 3);
    for (int32_t e = 0; e < element_count; ++e) {
        const int32_t* corner   = elements + 3 * e;
        bool           complete = true;
        // Unused corners hold a negative index. An incomplete triangle is dropped whole, which
        // keeps the result's length a multiple of three.
        for (int k = 0; k < 3; ++k) complete = complete && corner[k] >= 0 && corner[k] < vertex_count;
        if (!complete) continue;
        for (int k = 0; k < 3; ++k) triangles.push_back(made[static_cast<size_t>(corner[k])]);
    }
    return triangles;
}

bool run(TESStesselator* tess, const std::vector<Vertex>& vertices, const Contours& contours, int32_t winding_rule) {
    add_contours(tess, vertices, contours);
    // At most 3 corners per polygon and 2 coordinates per vertex, the layout `read_triangles`
    // relies on when it steps by 3 and by 2.
    return tessTesselate(tess, winding_rule, ELEMENTS_POLYGONS, 3, 2, nullptr) == 1;
}

std::atomic<bool> unusable_coordinate_warned{false};

} // namespace

// The sign tests come first, since a negative value cast to size_t would turn huge. With 9
// vertices, first 5 and count 4 just fit (5 + 4 = 9); with 8 they do not.
bool contour_range_fits(const ContourRange& range, size_t vertex_count) {
    return range.first >= 0 && range.count > 0 &&
           static_cast<size_t>(range.first) + static_cast<size_t>(range.count) <= vertex_count;
}

std::vector<Vertex> tessellate_contours(TessellatorUse use, const std::vector<Vertex>& vertices,
                                        const std::vector<ContourRange>& ranges, int32_t winding_rule) {
    if (vertices.empty()) return {};
    const Contours contours = collect_contours(vertices, ranges);
    if (contours.source.empty()) return {};
    if (!coordinates_usable(vertices, contours)) {
        // A bad coordinate would poison the tessellator's sticky status.
        if (!unusable_coordinate_warned.exchange(true)) {
            // The exchange lets one caller alone see false, so the warning appears once per
            // process even when threads fail together.
            warning("PShape: a fill with a coordinate that is not finite or too large is not drawn");
        }
        return {};
    }

    SharedTessellatorHolder& holder = holder_for(use);
    // Tries again in case an earlier creation failed and left the holder empty.
    if (holder.tessellator == nullptr) create_shared_tessellator(holder);
    if (holder.tessellator != nullptr) {
        if (run(holder.tessellator, vertices, contours, winding_rule)) {
            return read_triangles(holder.tessellator, vertices, contours);
        }
        // Read before the reset, which destroys the tessellator that holds it.
        const int32_t status = tessGetStatus(holder.tessellator);
        // the status is sticky: a fresh tessellator for the next shape
        holder.owner.reset();
        holder.tessellator = nullptr;
        create_shared_tessellator(holder);
        // Any other status is a real failure that more room would not cure, so the shape yields
        // nothing.
        if (status != STATUS_OK) return {};
    }
    // Status OK means the fixed event queue ran out of room for
    // intersections: once more on a tessellator whose queue can grow.
    TESStesselator* growable = tessNewTess(nullptr);
    // This point is also reached when no shared tessellator could be created.
    if (growable == nullptr) return {};
    std::vector<Vertex> triangles;
    if (run(growable, vertices, contours, winding_rule)) triangles = read_triangles(growable, vertices, contours);
    // The triangles are copies, so they outlive the tessellator; a failed run leaves them empty.
    tessDeleteTess(growable);
    return triangles;
}

} // namespace velumo
