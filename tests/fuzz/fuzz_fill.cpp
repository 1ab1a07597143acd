// libFuzzer target: arbitrary outlines (small grid coordinates full of
// coincidences, or raw floats including NaN, infinities and huge values)
// through fill conversion in every polygon mode and every shape kind. Checks
// that the result is a whole triangle list and that ear clipping only ever
// hands back input vertices.
#include "velumo/graphics/FillConversion.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PGraphics.h"

#include "FuzzReader.h"

using namespace velumo;

namespace {

using velumo_fuzz::Reader;

PGraphics& graphics() {
    static PGraphics instance(true);
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const uint8_t selector = in.byte();
    const int     modes[]  = {POLYGON_TRIANGULATION_FASTER, POLYGON_TRIANGULATION_GOOD, POLYGON_TRIANGULATION_BETTER};
    const int     kind     = (selector & 0x80) ? POLYGON : TRIANGLES + (selector & 0x0F) % 10;
    const bool    raw      = (selector & 0x40) != 0;

    std::vector<Vertex> vertices;
    while (!in.empty() && vertices.size() < 512) {
        Vertex v;
        if (raw) {
            v.position[0] = in.raw_float();
            v.position[1] = in.raw_float();
        } else {
            v.position[0] = static_cast<float>(in.byte() % 16);
            v.position[1] = static_cast<float>(in.byte() % 16);
        }
        v.user_data = static_cast<uint16_t>(vertices.size());
        vertices.push_back(v);
    }

    for (int mode : modes) {
        graphics().polygon_triangulation = mode;
        UShape shape;
        shape.kind     = kind;
        shape.vertices = vertices;
        convert_fill_shape_to_triangles(&graphics(), shape);
        if (vertices.empty()) continue;
        if (shape.kind != TRIANGLES) std::abort();
        // these keep their vertex list as it came (a triangle list keeps even a short tail)
        const bool untouched = kind == TRIANGLES || kind == POINTS || kind == LINES || kind == LINE_STRIP;
        if (!untouched && shape.vertices.size() % 3 != 0) std::abort();
        if (kind == POLYGON && mode == POLYGON_TRIANGULATION_FASTER) {
            for (const Vertex& v : shape.vertices) {
                if (v.user_data >= vertices.size()) std::abort();
                const Vertex& source = vertices[v.user_data];
                if (std::memcmp(&source, &v, sizeof(Vertex)) != 0) std::abort();
            }
        }
    }
    return 0;
}
