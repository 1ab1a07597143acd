// loadOBJ (see ObjLoading.h): file and library lookup, tinyobjloader, and
// the checked walk from its indexed output to plain triangles.
#include "velumo/shapes/ObjLoading.h"

#include <cstddef>
#include <cstdint>
#include <exception>

#include <tiny_obj_loader.h>

#include "velumo/core/DataURI.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"

namespace velumo {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// tinyobjloader reads integers with atoi and a skin weight's joint id with a
// plain float-to-int cast, neither checked: past int's range both are
// undefined. An integer of at most nine significant digits always fits.
constexpr size_t kMaxIntegerDigits = 9;

// Counts each unbroken run of digits on its own; a slash, sign, point or blank starts a new run,
// so "12/7/-3" is three short numbers. Leading zeros are not counted: "0000000012" has two
// significant digits and passes. The limit is stricter than int itself: 999999999 passes, while
// 2000000000 has ten digits and is refused although it would fit.
bool integers_fit(std::string_view words) {
    size_t run = 0;
    bool   significant = false;
    for (const char c : words) {
        if (!is_digit(c)) {
            run         = 0;
            significant = false;
            continue;
        }
        significant |= c != '0';
        if (significant && ++run > kMaxIntegerDigits) return false;
    }
    return true;
}

// True when tinyobjloader can read the line's numbers without undefined
// behaviour: the integers of faces, lines, points and tags fit an int, and a
// skin weight line (`vw`, which the loader does not use) has no exponent
// either, since "3e10" or "0e999" (NaN by its arithmetic) would be cast.
bool line_is_representable(std::string_view line) {
    size_t at = 0;
    while (at < line.size() && is_blank(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !is_blank(line[end])) ++end;
    const std::string_view keyword = line.substr(at, end - at);
    const std::string_view rest    = line.substr(end);
    // A fraction's digits form a run of their own here, so a weight with ten or more significant
    // digits after the point is refused as well.
    if (keyword == "vw") return integers_fit(rest) && rest.find_first_of("eE") == std::string_view::npos;
    if (keyword == "f" || keyword == "l" || keyword == "p" || keyword == "t") return integers_fit(rest);
    // Lines with other keywords, such as v or vn, pass whatever numbers they hold.
    return true;
}

// The object text without the lines that line_is_representable refuses;
// `dropped` counts them. Lines end where the loader ends them: at "\n" or "\r".
std::string without_unrepresentable_lines(const std::string& text, size_t& dropped) {
    dropped = 0;
    std::string kept;
    size_t      start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        // The end is moved past the line break, so each kept line carries its own terminator and
        // is copied byte for byte. Text without a final break ends at its size.
        end        = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        if (line_is_representable(line)) {
            kept.append(line);
        } else {
            ++dropped;
            kept += '\n'; // keeps the loader's line numbers
        }
        start = end;
    }
    return kept;
}

// index -1 means "not given" where `optional` allows it
bool index_fits(int index, size_t values, size_t per_item, bool optional) {
    if (index == -1 && optional) return true;
    // The sign is tested before the cast, as a negative index would turn into a huge size_t. The
    // list is flat, so nine floats at three per item hold three items and allow indices 0 to 2; a
    // trailing incomplete item does not count.
    return index >= 0 && static_cast<size_t>(index) < values / per_item;
}

// Has to accept a corner before corner_vertex reads it. The position is required, while the normal
// and texture coordinate may be absent. Without materials the colour is read by the vertex index
// too, so the colour list must also reach that far.
bool corner_fits(const tinyobj::index_t& corner, const tinyobj::attrib_t& attrib, bool with_materials) {
    return index_fits(corner.vertex_index, attrib.vertices.size(), 3, false) &&
           index_fits(corner.normal_index, attrib.normals.size(), 3, true) &&
           index_fits(corner.texcoord_index, attrib.texcoords.size(), 2, true) &&
           (with_materials || index_fits(corner.vertex_index, attrib.colors.size(), 3, false));
}

// Reads the lists unchecked and so depends on corner_fits having passed with the same
// with_materials. Vertex index 2, for example, reads floats 6, 7 and 8. A missing normal or
// texture coordinate leaves the value that Vertex starts with.
Vertex corner_vertex(const tinyobj::index_t& corner, const tinyobj::attrib_t& attrib, bool with_materials,
                     const float* face_colour) {
    Vertex vertex;
    const size_t p = static_cast<size_t>(corner.vertex_index) * 3;
    vertex.position[0] = attrib.vertices[p];
    vertex.position[1] = attrib.vertices[p + 1];
    vertex.position[2] = attrib.vertices[p + 2];
    vertex.position[3] = 1.0f;
    if (corner.normal_index >= 0) {
        const size_t n = static_cast<size_t>(corner.normal_index) * 3;
        vertex.normal[0] = attrib.normals[n];
        vertex.normal[1] = attrib.normals[n + 1];
        vertex.normal[2] = attrib.normals[n + 2];
    }
    if (corner.texcoord_index >= 0) {
        const size_t t = static_cast<size_t>(corner.texcoord_index) * 2;
        vertex.tex_coord[0] = attrib.texcoords[t];
        // materials come from renderers whose images start at the top row
        vertex.tex_coord[1] = with_materials ? 1.0f - attrib.texcoords[t + 1] : attrib.texcoords[t + 1];
    }
    // Colours are three floats per vertex, so the position's offset p serves for them as well.
    // With materials the colour list is not touched, which matters because corner_fits does not
    // check its length in that case.
    const float* rgb = with_materials ? face_colour : &attrib.colors[p];
    vertex.color[0] = rgb[0];
    vertex.color[1] = rgb[1];
    vertex.color[2] = rgb[2];
    vertex.color[3] = 1.0f;
    return vertex;
}

// Keeps the trailing separator so that a file name can be appended directly: "models/chair.obj"
// gives "models/". A bare file name gives an empty string.
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string bytes_to_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Walks each shape's flat index list, where num_face_vertices says how many entries belong to each
// face. A face is added whole or not at all, so the result's length is a multiple of three.
std::vector<Vertex> build_triangles(const tinyobj::ObjReader& reader, bool with_materials, const std::string& label) {
    static const float white[3] = {1.0f, 1.0f, 1.0f};
    const tinyobj::attrib_t&               attrib    = reader.GetAttrib();
    const std::vector<tinyobj::material_t>& materials = reader.GetMaterials();
    std::vector<Vertex>                     triangles;
    size_t                                  skipped = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        const tinyobj::mesh_t& mesh   = shape.mesh;
        size_t                 offset = 0;
        for (size_t face = 0; face < mesh.num_face_vertices.size(); ++face) {
            const size_t count = mesh.num_face_vertices[face];
            // When the face sizes claim more indices than there are, the position of later faces
            // is unknown too, so the rest of this shape is left out. These faces are not counted
            // as skipped.
            if (offset + count > mesh.indices.size()) break;
            const size_t first = offset;
            // The offset moves on before the face is judged, so a skipped face does not shift the
            // ones after it.
            offset += count;
            // obj_triangles_from_text asks for triangulation, so faces normally arrive with three
            // corners; another count is skipped, since the result has no room for other polygons.
            bool usable = count == 3;
            for (size_t c = first; usable && c < first + count; ++c) {
                usable = corner_fits(mesh.indices[c], attrib, with_materials);
            }
            if (!usable) {
                ++skipped;
                continue;
            }
            const float* face_colour = white;
            if (with_materials && face < mesh.material_ids.size()) {
                const int material = mesh.material_ids[face];
                // A face without a material has a negative id and stays white, as does one whose
                // id is past the end of the list. The pointer refers into the reader's data and is
                // used up within this turn of the loop.
                if (material >= 0 && static_cast<size_t>(material) < materials.size()) {
                    face_colour = materials[static_cast<size_t>(material)].diffuse;
                }
            }
            for (size_t c = first; c < first + 3; ++c) {
                triangles.push_back(corner_vertex(mesh.indices[c], attrib, with_materials, face_colour));
            }
        }
    }
    if (skipped > 0) {
        warning("loadOBJ(): skipped ", skipped, " face(s) with an index out of range: '", logged_name(label), "'");
    }
    return triangles;
}

} // namespace

std::string find_material_library_name(std::string_view text) {
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find_first_of("\r\n", line);
        if (end == std::string_view::npos) end = text.size();
        size_t at = line;
        while (at < end && is_blank(text[at])) ++at;
        // The length test comes before the character after the keyword is read. A line that is
        // just "mtllib" is no match, and the search goes on to later lines.
        if (text.substr(at, 6) == "mtllib" && at + 6 < end && is_blank(text[at + 6])) {
            // Just one blank is taken off after the keyword. The rest of the line is a single
            // name, so spaces inside a file name survive.
            std::string_view name = text.substr(at + 7, end - (at + 7));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\r' || name.back() == '\t')) {
                name.remove_suffix(1);
            }
            return std::string(name);
        }
        line = end + 1;
    }
    return {};
}

bool is_safe_material_library_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false; // a drive letter
    size_t start = 0;
    // Compares whole components, so "a/../b.mtl" is refused while "a..b.mtl" passes. With start
    // equal to the size, the empty piece after a final separator is still examined; the next start
    // is past the size and ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::vector<Vertex> obj_triangles_from_text(const std::string& object_text, const std::string& material_text,
                                            bool with_materials, const std::string& label) {
    size_t            dropped = 0;
    const std::string guarded = without_unrepresentable_lines(object_text, dropped);
    if (dropped > 0) {
        warning("loadOBJ(): dropped ", dropped, " line(s) with a number out of range: '", logged_name(label), "'");
    }
    try {
        tinyobj::ObjReaderConfig config;
        // Polygons are split into triangles by the parser, the only faces build_triangles keeps.
        // Vertex colours are requested because corner_vertex reads them when materials are off.
        config.triangulate          = true;
        config.triangulation_method = "simple";
        config.vertex_color         = true;
        config.mtl_search_path      = "";
        tinyobj::ObjReader reader;
        if (!reader.ParseFromString(guarded, material_text, config)) {
            error("loadOBJ() parse failed: ", reader.Error());
            return {};
        }
        // Parser warnings are passed on to the log but do not stop the load; the triangles are
        // still built.
        if (!reader.Warning().empty()) warning("loadOBJ(): ", reader.Warning());
        // Stays inside the try block, so running out of memory while the triangle list grows also
        // ends in an error line and an empty result.
        return build_triangles(reader, with_materials, label);
    } catch (const std::exception& failure) {
        // tinyobjloader allocates freely on hostile input
        error("loadOBJ() parse failed: ", failure.what());
        return {};
    }
}

std::vector<Vertex> loadOBJ(const std::string& path, bool with_materials) {
    const std::string object_text = bytes_to_text(load_file(dataPath(path)));
    // An empty file is treated like one that could not be read.
    if (object_text.empty()) {
        error("loadOBJ() failed: '", logged_name(path), "'");
        return {};
    }
    std::string material_text;
    if (with_materials) {
        const std::string name = find_material_library_name(object_text);
        // A refused name costs only the library: material_text stays empty and the object is still
        // parsed. An object that names no library gets no warning.
        if (!name.empty() && !is_safe_material_library_name(name)) {
            warning("loadOBJ(): material library outside the object file's folder refused: '", logged_name(name), "'");
        } else if (!name.empty()) {
            // The library is looked up beside the object file: "models/chair.obj" naming
            // "chair.mtl" asks for "models/chair.mtl", resolved through dataPath like the object
            // itself.
            material_text = bytes_to_text(load_file(dataPath(folder_of(path) + name)));
        }
    }
    return obj_triangles_from_text(object_text, material_text, with_materials, path);
}

} // namespace velumo
