// The SVG rasteriser's fill side: flattening, edges, the scanline sweep,
// paint ramps, compositing and the final straight-alpha and bleeding step.
//
// Invariants of the sweep: edges are sorted by their upper y and consumed in
// that order by one forward index; the active list is sorted by x before
// the spans of each sample row are read; coverage of one pixel row is the sum of five
// sample rows of at most 51 each, so a fully covered pixel reaches 255.
// Coordinates are clamped before the fixed-point conversion, so no edge of a
// hostile document can overflow the 22.10 x positions.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "velumo/graphics/svg/SVGRasterizerState.h"

namespace velumo {

namespace {

// This should divide 255 evenly, because each sample row adds 255 / SUBSAMPLES to a covered pixel.
// With 4 rows the weight would be 63 and a fully covered pixel would stop at 252, slightly
// transparent.
constexpr int   SUBSAMPLES   = 5;
constexpr int   FIXSHIFT     = 10;
constexpr int   FIX          = 1 << FIXSHIFT;
constexpr int   FIXMASK      = FIX - 1;
constexpr int   MAX_ARRAY    = 1 << 21;     // entries of the edge and point arrays
constexpr float POINT_LIMIT  = 1e7f;        // |coordinate| of a flattened point, pixels
// Chosen with FIXSHIFT in mind: 2^20 pixels times 1024 is 2^30, which a 32-bit int holds. Raising
// either constant uses up the one spare bit.
constexpr float EDGE_LIMIT   = 1 << 20;     // |x| and |y| of an edge before fixed point

// Ensures room for `needed` entries by doubling from 64. The realloc result goes to a separate
// pointer, so on failure the old block, its contents and its capacity stay valid and the caller
// can simply drop the new entry. Elements are moved as raw bytes, so T must be trivially copyable.
template <typename T>
bool grow(T** array, int* capacity, int needed) {
    if (needed <= *capacity) return true;
    if (needed > MAX_ARRAY) return false;
    int next = *capacity ? *capacity : 64;
    while (next < needed) next *= 2;
    if (next > MAX_ARRAY) next = MAX_ARRAY;
    T* grown = static_cast<T*>(std::realloc(*array, sizeof(T) * static_cast<size_t>(next)));
    if (!grown) return false;
    *array    = grown;
    *capacity = next;
    return true;
}

// NaN fails both comparisons and comes back unchanged, which is why svg_add_path_point tests for
// finite values before calling this.
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float clamp01(float v) {
    // Written as a negated test so that NaN also becomes 0.
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Divides by 255, rounding down, without a division, for products of two bytes: 255 * 255 = 65025
// gives 65026 * 257 >> 16 = 255, and 254 gives 0 while 255 gives 1.
unsigned div255(unsigned v) { return ((v + 1) * 257) >> 16; }

// Red sits in the low byte and alpha in the high one; the code that unpacks colours relies on this
// order.
uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a) { return r | (g << 8) | (b << 16) | (a << 24); }

uint32_t apply_opacity(uint32_t c, float u) {
    // The opacity is scaled to 0..256, not 0..255, so that 1.0 followed by the shift by 8 leaves
    // alpha unchanged. An opacity of 0.5 turns alpha 255 into 255 * 128 >> 8 = 127.
    const int iu = static_cast<int>(clamp01(u) * 256.0f);
    const unsigned a = (((c >> 24) & 0xff) * static_cast<unsigned>(iu)) >> 8;
    return rgba(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, a);
}

// Blends the four channels, alpha included, in straight form. The two weights add up to 256, so
// mixing a colour with itself returns it exactly, and u = 0.5 between 0 and 255 gives 127.
uint32_t mix_colors(uint32_t c0, uint32_t c1, float u) {
    const unsigned iu = static_cast<unsigned>(clamp01(u) * 256.0f);
    unsigned channel[4];
    for (int k = 0; k < 4; ++k) {
        const unsigned a = (c0 >> (8 * k)) & 0xff, b = (c1 >> (8 * k)) & 0xff;
        channel[k] = (a * (256 - iu) + b * iu) >> 8;
    }
    return rgba(channel[0], channel[1], channel[2], channel[3]);
}

// Rewinds the pages without freeing them, so later passes reuse the memory. Active edges handed
// out before become stale, so the free list has to be dropped at the same time, as start_pass
// does.
void reset_pool(SVGRasterizer* r) {
    for (SVGMemoryPage* page = r->pages; page; page = page->next) page->size = 0;
    r->current_page = r->pages;
}

// Tries retired edges first, then the current page, then a page kept from an earlier pass, and
// allocates last. The result may hold old data, so make_active sets its fields. Returns null only
// when calloc fails.
SVGActiveEdge* alloc_active(SVGRasterizer* r) {
    if (r->free_list) {
        SVGActiveEdge* z = r->free_list;
        r->free_list     = z->next;
        return z;
    }
    if (r->current_page && r->current_page->size >= SVG_EDGES_PER_PAGE) {
        if (r->current_page->next) {
            r->current_page       = r->current_page->next;
            r->current_page->size = 0;
        } else {
            auto* page = static_cast<SVGMemoryPage*>(std::calloc(1, sizeof(SVGMemoryPage)));
            if (!page) return nullptr;
            r->current_page->next = page;
            r->current_page       = page;
        }
    } else if (!r->current_page) {
        auto* page = static_cast<SVGMemoryPage*>(std::calloc(1, sizeof(SVGMemoryPage)));
        if (!page) return nullptr;
        r->pages        = page;
        r->current_page = page;
    }
    SVGActiveEdge* z = &r->current_page->edges[r->current_page->size++];
    return z;
}

int round_fixed(float v) {
    // rounds halves away from zero, clamped to what an int can hold
    const double scaled = static_cast<double>(v) * FIX;
    const double rounded = scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5);
    // The negated test catches NaN as well, since converting NaN to int is undefined.
    if (!(rounded > -2147483000.0)) return -2147483000;
    if (rounded > 2147483000.0) return 2147483000;
    return static_cast<int>(rounded);
}

// Positions an edge at sample row `start`. The caller must have checked y0 <= start < y1, which
// also keeps the divisor above zero. For an edge from (2, 0) to (7, 10) the slope is 0.5, so dx is
// 512, and at start 0.5 x is 2.25 * 1024 = 2304.
SVGActiveEdge* make_active(SVGRasterizer* r, const SVGEdge& e, float start) {
    SVGActiveEdge* z = alloc_active(r);
    if (!z) return nullptr;
    const float slope = (e.x1 - e.x0) / (e.y1 - e.y0);
    z->dx   = slope > 0 ? round_fixed(slope) : -round_fixed(-slope);
    z->x    = round_fixed(e.x0 + slope * (start - e.y0));
    z->ey   = e.y1;
    z->dir  = e.dir;
    z->next = nullptr;
    return z;
}

// Adds one sample row's coverage for the span x0..x1, with x0 <= x1 in fixed point. The end pixels
// get the share they are covered and those between get the full weight. From 1.5 to 3.25, pixel 1
// gets 512 * 51 >> 10 = 25, pixel 2 gets 51 and pixel 3 gets 256 * 51 >> 10 = 12.
void fill_scanline(unsigned char* scanline, int len, int x0, int x1, int* xmin, int* xmax) {
    int i = x0 >> FIXSHIFT;
    int j = x1 >> FIXSHIFT;
    // The range is widened before clipping, so it can lie outside the row; sweep clamps it before
    // using it as an index.
    if (i < *xmin) *xmin = i;
    if (j > *xmax) *xmax = j;
    if (i >= len || j < 0) return;
    constexpr int weight = 255 / SUBSAMPLES;
    // Here i is a valid index: the test above leaves i < len and j >= 0, and the two are equal.
    if (i == j) {
        scanline[i] = static_cast<unsigned char>(scanline[i] + ((static_cast<int64_t>(x1) - x0) * weight >> FIXSHIFT));
        return;
    }
    // A span that starts left of the row sets i to -1, so the loop below begins at pixel 0. In the
    // same way j becomes len when the span runs past the right end.
    if (i >= 0) scanline[i] = static_cast<unsigned char>(scanline[i] + (((FIX - (x0 & FIXMASK)) * weight) >> FIXSHIFT));
    else i = -1;
    if (j < len) scanline[j] = static_cast<unsigned char>(scanline[j] + (((x1 & FIXMASK) * weight) >> FIXSHIFT));
    else j = len;
    for (++i; i < j; ++i) scanline[i] = static_cast<unsigned char>(scanline[i] + weight);
}

// Turns the x-sorted list into spans. With crossings at 1, 2, 3, 4 and directions +1, +1, -1, -1,
// nonzero fills 1 to 4 in one span because the winding returns to 0 only at the last edge, while
// even-odd pairs neighbours and fills 1 to 2 and 3 to 4.
void fill_active_edges(unsigned char* scanline, int len, const SVGActiveEdge* e, int* xmin, int* xmax,
                       SVGFillRule rule) {
    if (rule == SVGFillRule::NonZero) {
        int x0 = 0, w = 0;
        for (; e; e = e->next) {
            if (w == 0) {
                x0 = e->x;
                w += e->dir;
            } else {
                w += e->dir;
                if (w == 0) fill_scanline(scanline, len, x0, e->x, xmin, xmax);
            }
        }
    } else {
        // Edges are taken in pairs; a last edge without a partner draws nothing.
        for (; e && e->next; e = e->next->next) fill_scanline(scanline, len, e->x, e->next->x, xmin, xmax);
    }
}

// Blends a run of pixels over dst, which holds premultiplied colour during the whole sweep.
// Gradient positions are found by undoing the translation and scale, then applying the paint's
// transform.
void composite_run(unsigned char* dst, int count, const unsigned char* cover, int x, int y, float tx, float ty,
                   float scale, const SVGCachedPaint& paint) {
    const auto type = static_cast<SVGPaintType>(paint.type);
    const float* t  = paint.transform;
    const float step = 1.0f / scale;
    float fx = (static_cast<float>(x) - tx) / scale;
    const float fy = (static_cast<float>(y) - ty) / scale;
    for (int i = 0; i < count; ++i) {
        // A solid paint has only entry 0 filled in by init_paint, so the other entries may be read
        // only for gradients.
        uint32_t c = paint.colors[0];
        if (type == SVGPaintType::LinearGradient || type == SVGPaintType::RadialGradient) {
            float g;
            if (type == SVGPaintType::LinearGradient) {
                // A linear gradient needs just the transformed y, which is the position along the
                // ramp; the radial case uses the distance from the origin.
                g = fx * t[1] + fy * t[3] + t[5];
            } else {
                const float gx = fx * t[0] + fy * t[2] + t[4];
                const float gy = fx * t[1] + fy * t[3] + t[5];
                g = std::sqrt(gx * gx + gy * gy);
            }
            const float v = g * 255.0f;
            // Positions outside 0..1 take the end colours, and NaN takes entry 0, so the index
            // stays within the 256 entries. A position of 0.5 gives 127.
            const int index = !(v >= 0.0f) ? 0 : (v >= 255.0f ? 255 : static_cast<int>(v));
            c = paint.colors[index];
            fx += step;
        }
        const unsigned cr = c & 0xff, cg = (c >> 8) & 0xff, cb = (c >> 16) & 0xff, ca = (c >> 24) & 0xff;
        // Coverage scales the paint's alpha, and the colour is then multiplied by the result. Red
        // 200 with alpha 128 at full coverage on an empty pixel stores red 100 and alpha 128. The
        // sums cannot exceed 255, because the first term is at most a and the second at most 255 -
        // a.
        const unsigned a  = div255(cover[i] * ca);
        const unsigned ia = 255 - a;
        dst[0] = static_cast<unsigned char>(div255(cr * a) + div255(ia * dst[0]));
        dst[1] = static_cast<unsigned char>(div255(cg * a) + div255(ia * dst[1]));
        dst[2] = static_cast<unsigned char>(div255(cb * a) + div255(ia * dst[2]));
        dst[3] = static_cast<unsigned char>(a + div255(ia * dst[3]));
        dst += 4;
    }
}

bool sorted_by_x(const SVGActiveEdge* e) {
    for (; e && e->next; e = e->next)
        if (e->x > e->next->x) return false;
    return true;
}

// Bottom-up merge sort of the active list by x; stable, allocates nothing.
SVGActiveEdge* sort_by_x(SVGActiveEdge* list) {
    if (!list || !list->next) return list;
    // Each pass merges neighbouring runs of `width` nodes and doubles the width. Five edges take
    // 3, then 2, then 1 merges, and the pass with a single merge has ordered the whole list.
    for (size_t width = 1;; width *= 2) {
        SVGActiveEdge*  head  = nullptr;
        SVGActiveEdge** tail  = &head;
        SVGActiveEdge*  rest  = list;
        int             merges = 0;
        while (rest) {
            ++merges;
            SVGActiveEdge* a = rest;
            SVGActiveEdge* b = rest;
            size_t na = 0;
            while (b && na < width) {
                b = b->next;
                ++na;
            }
            // This is an upper bound, since the second run may be cut short by the end of the
            // list; hence the extra tests of b below.
            size_t nb = width;
            while (na > 0 || (nb > 0 && b)) {
                SVGActiveEdge* take;
                if (na == 0) {
                    take = b;
                    b    = b->next;
                    --nb;
                } else if (nb == 0 || !b || a->x <= b->x) {
                    // Equal x values take from the first run, which is what keeps the sort stable.
                    take = a;
                    a    = a->next;
                    --na;
                } else {
                    take = b;
                    b    = b->next;
                    --nb;
                }
                *tail = take;
                tail  = &take->next;
            }
            // By now b has moved past both runs, so the next merge starts there.
            rest = b;
        }
        *tail = nullptr;
        list  = head;
        if (merges <= 1) return list;
    }
}

// Walks the bitmap row by row, gathers coverage from the sample rows and blends the touched range.
// It expects edges sorted by y0 with y already multiplied by SUBSAMPLES.
void sweep(SVGRasterizer* r, float tx, float ty, float scale, const SVGCachedPaint& paint, SVGFillRule rule) {
    SVGActiveEdge* active = nullptr;
    int e = 0;
    for (int y = 0; y < r->height; ++y) {
        std::memset(r->scanline, 0, static_cast<size_t>(r->width));
        // Starts as an empty range, so a row without spans fails the xmin <= xmax test and is not
        // blended. This also holds for a width of 0, where xmax is clamped to -1.
        int xmin = r->width, xmax = 0;
        for (int s = 0; s < SUBSAMPLES; ++s) {
            // Sampling happens at the middle of each sample row: pixel row 2, sample 3 is tested
            // at 13.5.
            const float scany = static_cast<float>(y * SUBSAMPLES + s) + 0.5f;
            SVGActiveEdge** step = &active;
            while (*step) {
                SVGActiveEdge* z = *step;
                // Edges cover y0 <= scany < y1, here and at insertion. Where two edges of an
                // outline meet on a sample line, this half-open rule counts the one going on and
                // not the one ending, so the winding stays balanced.
                if (z->ey <= scany) {
                    *step        = z->next;
                    z->next      = r->free_list;
                    r->free_list = z;
                } else {
                    // Sample rows are 1 apart in edge space, so one dx is one step. Existing edges
                    // must advance before new ones are inserted, since make_active already places
                    // those at scany and a further step would shift them.
                    z->x += z->dx;
                    step = &z->next;
                }
            }
            // New edges go to the front and one stable sort orders the row:
            // neighbour swaps or sorted insertion cost the square of the
            // number of crossing edges, which a hostile drawing makes large.
            bool inserted = false;
            while (e < r->edge_count && r->edges[e].y0 <= scany) {
                // An edge that falls between two sample lines, such as 3.6 to 4.4, is passed over
                // here. One that starts above the bitmap enters at the first sample line with its
                // x computed for that line.
                if (r->edges[e].y1 > scany) {
                    SVGActiveEdge* z = make_active(r, r->edges[e], scany);
                    if (z) {
                        z->next  = active;
                        active   = z;
                        inserted = true;
                    }
                }
                ++e;
            }
            // Even without new edges the order can change, because edges that cross swap places as
            // they advance.
            if (inserted || !sorted_by_x(active)) active = sort_by_x(active);
            if (active) fill_active_edges(r->scanline, r->width, active, &xmin, &xmax, rule);
        }
        if (xmin < 0) xmin = 0;
        if (xmax > r->width - 1) xmax = r->width - 1;
        if (xmin <= xmax)
            composite_run(&r->bitmap[static_cast<size_t>(y) * static_cast<size_t>(r->stride) + static_cast<size_t>(xmin) * 4],
                          xmax - xmin + 1, &r->scanline[xmin], xmin, y, tx, ty, scale, paint);
    }
}

// Prepares the colours composite_run looks up: one entry for a solid colour, a 256-entry ramp for
// a gradient. The gradient pointer must not be null, which drawable checks beforehand.
void init_paint(SVGCachedPaint* cache, const SVGPaint& paint, float opacity) {
    cache->type   = static_cast<int8_t>(paint.type);
    cache->spread = 0;
    if (paint.type == SVGPaintType::Color) {
        cache->colors[0] = apply_opacity(paint.color, opacity);
        return;
    }
    const SVGGradient* grad = paint.gradient;
    cache->spread = static_cast<uint8_t>(grad->spread);
    std::memcpy(cache->transform, grad->transform, sizeof(cache->transform));
    // A gradient without stops paints fully transparent.
    if (grad->stop_count == 0) {
        std::memset(cache->colors, 0, sizeof(cache->colors));
    } else if (grad->stop_count == 1) {
        const uint32_t c = apply_opacity(grad->stops[0].color, opacity);
        for (uint32_t& color : cache->colors) color = c;
    } else {
        // Entries before the first stop take its colour, those between stops are blended, and the
        // rest take the last colour. Stops at 0.25 and 0.5 map to 63 and 127: entries 0 to 62 are
        // the first colour, 63 to 126 blend in steps of 1/64, and 127 to 255 are the last.
        uint32_t ca = apply_opacity(grad->stops[0].color, opacity), cb = 0;
        int ia = static_cast<int>(clamp01(grad->stops[0].offset) * 255.0f), ib = 0;
        for (int i = 0; i < ia; ++i) cache->colors[i] = ca;
        for (int i = 0; i < grad->stop_count - 1; ++i) {
            ca = apply_opacity(grad->stops[i].color, opacity);
            cb = apply_opacity(grad->stops[i + 1].color, opacity);
            ia = static_cast<int>(clamp01(grad->stops[i].offset) * 255.0f);
            ib = static_cast<int>(clamp01(grad->stops[i + 1].offset) * 255.0f);
            const int count = ib - ia;
            // Two stops on the same entry give a hard colour change. Skipping them also avoids
            // dividing by zero below.
            if (count <= 0) continue;
            float u = 0.0f;
            const float du = 1.0f / static_cast<float>(count);
            for (int j = 0; j < count; ++j) {
                cache->colors[ia + j] = mix_colors(ca, cb, u);
                u += du;
            }
        }
        for (int i = ib; i < 256; ++i) cache->colors[i] = cb;
    }
}

// Turns the shape's paths into edges. Points are x, y pairs: a start point, then three per cubic,
// so neighbouring curves share an end point. Edges of all the paths collect in one list, which
// lets inner outlines cut holes through the fill rule.
void flatten_shape_fill(SVGRasterizer* r, const SVGShape* shape, float scale) {
    for (const SVGPath* path = shape->paths; path; path = path->next) {
        if (path->point_count < 1) continue;
        r->point_count = 0;
        svg_add_path_point(r, path->points[0] * scale, path->points[1] * scale, 0);
        for (int i = 0; i < path->point_count - 1; i += 3) {
            const float* p = &path->points[i * 2];
            svg_flatten_cubic(r, p[0] * scale, p[1] * scale, p[2] * scale, p[3] * scale, p[4] * scale, p[5] * scale,
                              p[6] * scale, p[7] * scale, 0, 0);
        }
        // Returns to the start point so that open paths are filled as closed ones. If the path
        // already ended there, the point is merged into the last one.
        svg_add_path_point(r, path->points[0] * scale, path->points[1] * scale, 0);
        // j trails i and starts at the last point, so the closing edge is made as well. With no
        // points the loop does not run.
        for (int i = 0, j = r->point_count - 1; i < r->point_count; j = i++)
            svg_add_edge(r, r->points[j].x, r->points[j].y, r->points[i].x, r->points[i].y);
    }
}

// Edges with equal y0 may come out in either order; that does no harm, as sweep sorts the active
// ones by x.
int compare_edges(const void* p, const void* q) {
    const auto* a = static_cast<const SVGEdge*>(p);
    const auto* b = static_cast<const SVGEdge*>(q);
    if (a->y0 < b->y0) return -1;
    if (a->y0 > b->y0) return 1;
    return 0;
}

// Moves the collected edges into bitmap space, sorts them and draws them. It changes the edges in
// place, so the list must be rebuilt before another pass.
void rasterize_edges(SVGRasterizer* r, float tx, float ty, float scale, const SVGPaint& paint, float opacity,
                     SVGFillRule rule) {
    for (int i = 0; i < r->edge_count; ++i) {
        SVGEdge& e = r->edges[i];
        e.x0 = clampf(e.x0 + tx, -EDGE_LIMIT, EDGE_LIMIT);
        // Only y is multiplied by SUBSAMPLES, so a slope comes out as pixels of x per sample row,
        // which is the step sweep adds.
        e.y0 = clampf(e.y0 + ty, -EDGE_LIMIT, EDGE_LIMIT) * SUBSAMPLES;
        e.x1 = clampf(e.x1 + tx, -EDGE_LIMIT, EDGE_LIMIT);
        e.y1 = clampf(e.y1 + ty, -EDGE_LIMIT, EDGE_LIMIT) * SUBSAMPLES;
        // An edge wholly beside the bitmap only carries its winding: as a
        // vertical edge just outside it covers the same pixels and crosses
        // no other edge, which keeps the sorting cheap.
        const float right = static_cast<float>(r->width);
        if (e.x0 < 0.0f && e.x1 < 0.0f) e.x0 = e.x1 = -1.0f;
        else if (e.x0 > right && e.x1 > right) e.x0 = e.x1 = right + 1.0f;
    }
    if (r->edge_count == 0) return;
    // Sorting has to follow the translation and clamping, since the sweep relies on the order of
    // the final y values.
    std::qsort(r->edges, static_cast<size_t>(r->edge_count), sizeof(SVGEdge), compare_edges);
    SVGCachedPaint cache;
    init_paint(&cache, paint, opacity);
    sweep(r, tx, ty, scale, cache, rule);
}

// Paints the rasteriser can draw: a colour, or a gradient that is present.
bool drawable(const SVGPaint& paint) {
    if (paint.type == SVGPaintType::Color) return true;
    return (paint.type == SVGPaintType::LinearGradient || paint.type == SVGPaintType::RadialGradient) &&
           paint.gradient != nullptr;
}

// Must run before a fill or stroke adds its edges. The pool and the free list are reset together,
// because old free-list nodes lie in pages that are about to be handed out again.
void start_pass(SVGRasterizer* r) {
    reset_pool(r);
    r->free_list  = nullptr;
    r->edge_count = 0;
}

// Converts the finished image to straight alpha, then gives transparent pixels the colour of their
// neighbours. Premultiplied colour never exceeds alpha here, so the quotients fit a byte; red 100
// at alpha 128 becomes 199.
void unpremultiply_and_bleed(unsigned char* image, int w, int h, int stride) {
    for (int y = 0; y < h; ++y) {
        unsigned char* row = &image[static_cast<size_t>(y) * static_cast<size_t>(stride)];
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &row[x * 4];
            const unsigned a = px[3];
            if (a != 0) {
                px[0] = static_cast<unsigned char>(px[0] * 255u / a);
                px[1] = static_cast<unsigned char>(px[1] * 255u / a);
                px[2] = static_cast<unsigned char>(px[2] * 255u / a);
            }
        }
    }
    // Needs its own pass, because neighbours to the right and below must already be in straight
    // form. Without it, filtered sampling would mix the black of empty pixels into the edges of
    // shapes.
    for (int y = 0; y < h; ++y) {
        unsigned char* row = &image[static_cast<size_t>(y) * static_cast<size_t>(stride)];
        for (int x = 0; x < w; ++x) {
            unsigned char* px = &row[x * 4];
            // Alpha stays 0 in the pixels filled here, so they never serve as a source themselves
            // and the colour spreads one pixel only.
            if (px[3] != 0) continue;
            unsigned r = 0, g = 0, b = 0, n = 0;
            auto take = [&](const unsigned char* q) {
                if (q[3] == 0) return;
                r += q[0];
                g += q[1];
                b += q[2];
                ++n;
            };
            if (x > 0) take(px - 4);
            if (x < w - 1) take(px + 4);
            if (y > 0) take(px - stride);
            if (y < h - 1) take(px + stride);
            if (n > 0) {
                px[0] = static_cast<unsigned char>(r / n);
                px[1] = static_cast<unsigned char>(g / n);
                px[2] = static_cast<unsigned char>(b / n);
            }
        }
    }
}

} // namespace

void svg_append_point(SVGRasterizer* r, const SVGRasterPoint& point) {
    // When the array cannot grow, the point is dropped and the outline goes on without it.
    if (!grow(&r->points, &r->point_capacity, r->point_count + 1)) return;
    r->points[r->point_count++] = point;
}

void svg_add_path_point(SVGRasterizer* r, float x, float y, uint8_t flags) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x = clampf(x, -POINT_LIMIT, POINT_LIMIT);
    y = clampf(y, -POINT_LIMIT, POINT_LIMIT);
    if (r->point_count > 0) {
        SVGRasterPoint& last = r->points[r->point_count - 1];
        const float dx = x - last.x, dy = y - last.y;
        // A point closer than dist_tol to the last one is merged into it. Its flags are kept by
        // combining them, so marks set on the dropped point are not lost.
        if (dx * dx + dy * dy < r->dist_tol * r->dist_tol) {
            last.flags = static_cast<uint8_t>(last.flags | flags);
            return;
        }
    }
    SVGRasterPoint point{};
    point.x     = x;
    point.y     = y;
    point.flags = flags;
    svg_append_point(r, point);
}

// Splits a cubic in half until the pieces are flat and adds the end point of each flat piece. The
// start point is not added, so the caller must have done so. The depth limit bounds a curve to at
// most 1024 points.
void svg_flatten_cubic(SVGRasterizer* r, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                       float y4, int level, uint8_t flags) {
    if (level > 10) return;
    const float dx = x4 - x1, dy = y4 - y1;
    // These are the control points' distances from the chord multiplied by its length, so the test
    // compares squares and needs no root. With a chord of 10 and both points 0.2 away, (2 + 2)^2 =
    // 16 is below 0.25 * 100 = 25 and the piece counts as flat; at 0.3 away 36 is not. When both
    // ends coincide the right side is 0, so the piece is split.
    const float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    const float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    if ((d2 + d3) * (d2 + d3) < r->tess_tol * (dx * dx + dy * dy)) {
        svg_add_path_point(r, x4, y4, flags);
        return;
    }
    const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    const float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
    svg_flatten_cubic(r, x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1, 0);
    // The caller's flags go to the last piece alone, as only its end point is the end of the whole
    // curve.
    svg_flatten_cubic(r, x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1, flags);
}

void svg_add_edge(SVGRasterizer* r, float x0, float y0, float x1, float y1) {
    // A horizontal edge crosses no sample line, and its slope would divide by zero.
    if (y0 == y1) return;
    if (!grow(&r->edges, &r->edge_capacity, r->edge_count + 1)) return;
    SVGEdge& e = r->edges[r->edge_count++];
    // Edges are stored with the smaller y first, as the sweep needs; dir keeps the original
    // direction for the winding count.
    if (y0 < y1) {
        e = SVGEdge{x0, y0, x1, y1, 1};
    } else {
        e = SVGEdge{x1, y1, x0, y0, -1};
    }
}

SVGRasterizer* svg_rasterizer_create() {
    // The zeroed memory matters: null arrays, pages and zero capacities are the empty state that
    // grow, alloc_active and svg_rasterizer_delete start from.
    auto* r = static_cast<SVGRasterizer*>(std::calloc(1, sizeof(SVGRasterizer)));
    if (!r) return nullptr;
    r->tess_tol = 0.25f;
    r->dist_tol = 0.01f;
    return r;
}

void svg_rasterizer_delete(SVGRasterizer* r) {
    if (!r) return;
    // Active edges, including those on the free list, live inside the pages and are freed with
    // them.
    SVGMemoryPage* page = r->pages;
    while (page) {
        SVGMemoryPage* next = page->next;
        std::free(page);
        page = next;
    }
    std::free(r->edges);
    std::free(r->points);
    std::free(r->points2);
    std::free(r->scanline);
    std::free(r);
}

// Draws the visible shapes in list order into dst, which must hold `height` rows of `stride`
// bytes. A null image just clears the area. The rasteriser keeps its buffers for the next call but
// drops the bitmap pointer on return.
void svg_rasterize(SVGRasterizer* r, const SVGImage* image, float tx, float ty, float scale, unsigned char* dst,
                   int width, int height, int stride) {
    if (!r || !dst || width < 0 || height < 0 || stride < width * 4) return;
    r->bitmap = dst;
    r->width  = width;
    r->height = height;
    r->stride = stride;
    if (width > r->scanline_capacity) {
        auto* row = static_cast<unsigned char*>(std::realloc(r->scanline, static_cast<size_t>(width)));
        // A failed realloc leaves the old row and its capacity valid for a later, narrower call;
        // dst has not been touched at this point.
        if (!row) {
            r->bitmap = nullptr;
            r->width = r->height = r->stride = 0;
            return;
        }
        r->scanline          = row;
        r->scanline_capacity = width;
    }
    for (int y = 0; y < height; ++y)
        std::memset(&dst[static_cast<size_t>(y) * static_cast<size_t>(stride)], 0, static_cast<size_t>(width) * 4);

    for (const SVGShape* shape = image ? image->shapes : nullptr; shape; shape = shape->next) {
        if (!(shape->flags & SVG_FLAGS_VISIBLE)) continue;
        for (int k = 0; k < 3; ++k) {
            // The order is packed as three 2-bit codes, lowest first: a value of 36, binary
            // 100100, yields 0, 1, 2. Later codes paint over earlier ones.
            const int code = (shape->paint_order >> (2 * k)) & 3;
            if (code == SVG_PAINT_FILL && drawable(shape->fill)) {
                start_pass(r);
                flatten_shape_fill(r, shape, scale);
                rasterize_edges(r, tx, ty, scale, shape->fill, shape->opacity, shape->fill_rule);
            } else if (code == SVG_PAINT_STROKE && drawable(shape->stroke) &&
                       shape->stroke_width * scale > 0.01f) {
                start_pass(r);
                svg_flatten_shape_stroke(r, shape, scale);
                // Strokes use nonzero regardless of the shape's fill rule, since even-odd would
                // leave gaps where parts of the outline overlap in the same direction.
                rasterize_edges(r, tx, ty, scale, shape->stroke, shape->opacity, SVGFillRule::NonZero);
            }
        }
    }
    // Has to wait until the last shape is drawn, because composite_run blends onto premultiplied
    // pixels.
    if (width >= 1 && height >= 1) unpremultiply_and_bleed(dst, width, height, stride);
    r->bitmap = nullptr;
    r->width = r->height = r->stride = 0;
}

} // namespace velumo
