// Fuzz target for the OBJ loader on arbitrary bytes: the whole input as an
// object file, and the input cut at its first NUL into object text and
// material text, each with and without materials. Any input must load or
// fail cleanly, and what loads must be whole triangles of well-formed
// vertices. tinyobjloader is compiled into this target so that the fuzzer
// sees (and the sanitizers check) its parsing too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include "velumo/core/Logging.h"
#include "velumo/shapes/ObjLoading.h"

namespace {

void check(const std::vector<velumo::Vertex>& triangles) {
    if (triangles.size() % 3 != 0) std::abort();
    for (const velumo::Vertex& v : triangles) {
        if (v.position[3] != 1.0f || v.normal[3] != 0.0f || v.color[3] != 1.0f || v.tex_coord[2] != 0.0f) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        velumo::set_warning_sink([](const std::string&) {});
        velumo::set_error_sink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t      cut      = text.find('\0');
    const std::string object   = text.substr(0, cut);
    const std::string material = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    for (bool with_materials : {true, false}) {
        check(velumo::obj_triangles_from_text(text, "", with_materials, "fuzz"));
        check(velumo::obj_triangles_from_text(object, material, with_materials, "fuzz"));
    }
    const std::string name = velumo::find_material_library_name(text);
    if (name.find_first_of("\r\n") != std::string::npos) std::abort();
    return 0;
}
