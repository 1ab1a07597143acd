#pragma once
// The records of the SVG rasteriser, shared by its fill and stroke parts.
// Internal to velumo/graphics/svg.
//
// Active edges come from fixed 1024-byte pages kept for the rasteriser's
// life and are recycled through a free list, so the sweep allocates nothing
// once the buffers have grown. Every growable array has a ceiling and what
// would go beyond it is dropped, which bounds what a hostile document can
// allocate.
#include <cstdint>

#include "velumo/graphics/svg/SVGRasterizer.h"

namespace velumo {

inline constexpr uint8_t SVG_PT_CORNER = 0x01;
inline constexpr uint8_t SVG_PT_BEVEL  = 0x02;
inline constexpr uint8_t SVG_PT_LEFT   = 0x04;

struct SVGEdge {
    float x0, y0, x1, y1; // y0 < y1
    int   dir;
};

struct SVGActiveEdge {
    int            x;  // pixel x times 1024
    int            dx; // step per sample row
    float          ey; // lower end, sample rows
    int            dir;
    SVGActiveEdge* next;
};

struct SVGRasterPoint {
    float   x, y;
    float   dx, dy;
    float   len;
    float   dmx, dmy;
    uint8_t flags;
};

inline constexpr int SVG_PAGE_SIZE        = 1024;
inline constexpr int SVG_EDGES_PER_PAGE   = 42;

struct SVGMemoryPage {
    union {
        unsigned char storage[SVG_PAGE_SIZE];
        SVGActiveEdge edges[SVG_EDGES_PER_PAGE];
    };
    int            size; // active edges handed out
    SVGMemoryPage* next;
};
static_assert(sizeof(SVGActiveEdge) * SVG_EDGES_PER_PAGE <= SVG_PAGE_SIZE);

struct SVGCachedPaint {
    int8_t   type;
    uint8_t  spread;
    float    transform[6];
    uint32_t colors[256];
};

struct SVGRasterizer {
    float tess_tol;
    float dist_tol;

    SVGEdge* edges;
    int      edge_count;
    int      edge_capacity;

    SVGRasterPoint* points;
    int             point_count;
    int             point_capacity;

    SVGRasterPoint* points2;
    int             point2_count;
    int             point2_capacity;

    SVGActiveEdge* free_list;
    SVGMemoryPage* pages;
    SVGMemoryPage* current_page;

    unsigned char* scanline;
    int            scanline_capacity;

    unsigned char* bitmap;
    int            width, height, stride;
};

// Shared by the fill and stroke parts (SVGRasterizer.cpp)
void svg_add_path_point(SVGRasterizer* r, float x, float y, uint8_t flags);
void svg_append_point(SVGRasterizer* r, const SVGRasterPoint& point); // no merging
void svg_flatten_cubic(SVGRasterizer* r, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                       float y4, int level, uint8_t flags);
void svg_add_edge(SVGRasterizer* r, float x0, float y0, float x1, float y1);

// The stroke pass of one shape (SVGStrokeExpansion.cpp)
void svg_flatten_shape_stroke(SVGRasterizer* r, const SVGShape* shape, float scale);

} // namespace velumo
