#pragma once
// The OBJ export renderer's file format: one "v" line per triangle corner
// and per segment end (position, then the colour's red, green and blue),
// one "vn" per triangle corner, then "f a//a b//b c//c" faces and "l" line
// elements, so vertex i and normal i always belong to the same corner.
//
// Numbers are written as a default C++ stream writes a double (six
// significant digits, "1", "2.5", "1e+06", "-0") but always with the classic
// locale, so a sketch that switched the global locale still writes files
// other programs can read. The file is replaced atomically: a failed export
// never leaves half a file behind.
#include <string>
#include <vector>

#include "velumo/graphics/obj/ObjRecords.h"

namespace velumo {

// The whole file as text, lines ended by a single line feed.
std::string obj_file_text(const std::vector<ObjTriangle>& triangles, const std::vector<ObjLineSegment>& segments);

// Writes obj_file_text to file_name (as given, relative to the working
// folder). False after the error "PGraphicsOBJ: unable to open file " + name.
bool write_obj_file(const std::string& file_name, const std::vector<ObjTriangle>& triangles,
                    const std::vector<ObjLineSegment>& segments);

} // namespace velumo
