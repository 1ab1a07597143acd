// OBJ text for recorded triangles and segments (see ObjFileWriter.h).
#include "velumo/graphics/obj/ObjFileWriter.h"

#include <array>
#include <locale>
#include <sstream>

#include "velumo/core/AtomicWrite.h"
#include "velumo/core/Logging.h"
#include "velumo/core/TextUtils.h"

namespace velumo {

namespace {

// Only the first three values behind rgb are read, so the alpha of an RGBA colour never reaches
// the file; a null rgb ends the line after the three numbers, as the normals need.
void write_numbers(std::ostream& out, const char* tag, const std::array<float, 3>& first, const float* rgb) {
    out << tag;
    for (float value : first) out << ' ' << static_cast<double>(value);
    if (rgb != nullptr) {
        for (int c = 0; c < 3; ++c) out << ' ' << static_cast<double>(rgb[c]);
    }
    out << '\n';
}

} // namespace

std::string obj_file_text(const std::vector<ObjTriangle>& triangles, const std::vector<ObjLineSegment>& segments) {
    std::ostringstream out;
    // The locale also governs integers: a global locale with digit grouping would put separators
    // into the counts and into the face and line indices.
    out.imbue(std::locale::classic());
    out << "# OBJ export from Velumo\n";
    out << "# faces: " << triangles.size() << " lines: " << segments.size() << '\n';
    for (const ObjTriangle& triangle : triangles) {
        for (int c = 0; c < 3; ++c) write_numbers(out, "v", triangle.positions[c], triangle.colors[c].data());
    }
    for (const ObjLineSegment& segment : segments) {
        for (int e = 0; e < 2; ++e) write_numbers(out, "v", segment.positions[e], segment.color.data());
    }
    for (const ObjTriangle& triangle : triangles) {
        for (int c = 0; c < 3; ++c) write_numbers(out, "vn", triangle.normals[c], nullptr);
    }
    for (size_t t = 0; t < triangles.size(); ++t) {
        // OBJ indices start at 1 and no corner is shared, so triangle 0 uses 1, 2, 3 and triangle
        // 2 uses 7, 8, 9, with the same number for position and normal.
        const size_t a = 3 * t + 1;
        out << "f " << a << "//" << a << ' ' << a + 1 << "//" << a + 1 << ' ' << a + 2 << "//" << a + 2 << '\n';
    }
    // Segment ends were written after all triangle corners: with 2 triangles the first segment is
    // "l 7 8" and the second "l 9 10". Changing the order of the "v" loops above breaks these
    // numbers.
    const size_t first_segment_vertex = 3 * triangles.size() + 1;
    for (size_t s = 0; s < segments.size(); ++s) {
        const size_t g = first_segment_vertex + 2 * s;
        out << "l " << g << ' ' << g + 1 << '\n';
    }
    return out.str();
}

bool write_obj_file(const std::string& file_name, const std::vector<ObjTriangle>& triangles,
                    const std::vector<ObjLineSegment>& segments) {
    if (!write_file_atomically(file_name, obj_file_text(triangles, segments), "PGraphicsOBJ")) {
        error("PGraphicsOBJ: unable to open file ", quoted_name(file_name));
        return false;
    }
    return true;
}

} // namespace velumo
