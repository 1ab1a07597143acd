#pragma once
// Reading Wavefront OBJ files into one flat triangle list (three Vertex per
// triangle), the geometry loadShape wraps into a PShape. tinyobjloader does
// the parsing from in-memory text; this is the glue around it.
//
// The material library is read only from the object file's own folder: the
// name after an `mtllib` statement (the first line that starts with one, a
// commented-out one does not count) must be relative and free of ".."
// components, so a downloaded model cannot make the loader read files
// elsewhere. tinyobjloader keeps face indices that point past the end of the
// attribute lists; every index is checked here and a face with a bad one is
// dropped (one warning per file). Its parser also converts numbers to int
// without a range check; lines whose integers cannot be an int (and skin
// weight lines with an exponent) are dropped before it sees them, again with
// one warning per file.
#include <string>
#include <string_view>
#include <vector>

#include "velumo/graphics/Vertex.h"

namespace velumo {

// The triangles of the file at dataPath(path); empty after an error line when
// the file cannot be read or does not parse. With materials, texture v is
// flipped (1 - v) and faces take their material's diffuse colour (white
// without one); without, v is kept and vertices take the file's vertex
// colours.
std::vector<Vertex> loadOBJ(const std::string& path, bool with_materials);

// The steps of loadOBJ after reading, for callers that hold the texts
// already. `label` names the source in messages.
std::vector<Vertex> obj_triangles_from_text(const std::string& object_text, const std::string& material_text,
                                            bool with_materials, const std::string& label);

// The library name of the first line that starts (after blanks) with
// "mtllib" and a blank: the rest of that line, trailing blanks and carriage
// returns removed, leading blanks kept. Empty when there is no such line.
std::string find_material_library_name(std::string_view object_text);

// False for a name that could leave the object file's folder: empty,
// absolute ("/x", "\x", "C:x"), or with a ".." component.
bool is_safe_material_library_name(std::string_view name);

} // namespace velumo
