#pragma once
// The FreeType and HarfBuzz side of a PFont: the face and its one shaping
// buffer (FontData), one record per pixel density with its own FreeType
// size, HarfBuzz font, glyph records and atlas (FontSize), and the placed
// glyph bitmaps (GlyphInfo), and the outlines get_text_contours has drawn
// (GlyphPath).
//
// Internal to the font files (and their tests): PFont.h names none of this,
// so a sketch never sees FreeType or HarfBuzz. A face has one active size at
// a time; every user of a FontSize activates it first (get_font_size does).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include <hb.h>

#include "velumo/graphics/BitmapGlyphCost.h"
#include "velumo/graphics/GlyphLoadBudget.h"
#include "velumo/graphics/OutlineGlyphCost.h"

namespace velumo {

class PImage;

struct GlyphInfo {
    std::vector<uint8_t> bitmap; // width x rows coverage bytes, row-major
    uint32_t             width = 0;
    uint32_t             rows  = 0;
    int32_t              left  = 0; // pen to the bitmap's left edge
    int32_t              top   = 0; // baseline up to the bitmap's top row
    int32_t              x     = 0; // top-left corner in the atlas
    int32_t              y     = 0;
};

struct FontSize {
    int32_t                                 pixel_density = 1;
    FT_Size                                 size          = nullptr;
    hb_font_t*                              hb_font       = nullptr;
    std::unordered_map<uint32_t, GlyphInfo> glyphs;
    int32_t                                 ascent       = 0; // pixels
    int32_t                                 descent      = 0; // pixels, positive below the baseline
    float                                   cap_height   = 0.0f;
    // record pixels per atlas pixel: above 1 when the glyphs were rendered
    // smaller to fit the atlas limit (GlyphAtlas.h); GlyphInfo sizes, bearings
    // and positions are in atlas pixels, everything else in record pixels
    float                                   raster_scale = 1.0f;
    int32_t                                 atlas_width  = 0;
    int32_t                                 atlas_height = 0;
    std::vector<uint8_t>                    atlas; // coverage, row-major, top row first
    std::unique_ptr<PImage>                 atlas_image;

    FontSize();
    ~FontSize(); // releases the HarfBuzz font and the FreeType size
    FontSize(const FontSize&)            = delete;
    FontSize& operator=(const FontSize&) = delete;

    // the atlas as RGBA bytes (white, coverage in alpha) into a buffer of
    // atlas_width x atlas_height x 4 bytes
    void copy_atlas_rgba(uint8_t* out) const;
};

// A glyph's unhinted outline at the size of the record of pixel density 1,
// as get_text_contours draws it.
struct GlyphPath {
    std::vector<FT_Vector> points;
    std::vector<char>      tags;
    std::vector<short>     contour_ends;
    int                    flags   = 0;
    bool                   outline = false; // false: the glyph draws nothing
};

struct FontData {
    FT_Library                                         library = nullptr;
    FT_Face                                            face    = nullptr; // null when loading failed
    hb_buffer_t*                                       buffer  = nullptr; // reused by every shaping call
    std::vector<uint8_t>                               font_bytes;        // the memory source's copy
    BitmapGlyphCost                                    bitmap_cost;       // of the face's composite bitmap glyphs
    OutlineGlyphCost                                   outline_cost;      // of its composite outline glyphs
    std::shared_ptr<GlyphLoadBudget>                   loads;             // what its contents' glyph loads may cost
    std::string                                        name;              // the font as log lines name it
    std::unordered_map<uint32_t, GlyphPath>            paths;             // get_text_contours' outlines
    size_t                                             path_points = 0;   // held in paths
    std::unordered_map<int32_t, std::unique_ptr<FontSize>> sizes;

    FontData();
    ~FontData(); // sizes first, then the buffer, the face and the library
    FontData(const FontData&)            = delete;
    FontData& operator=(const FontData&) = delete;
};

} // namespace velumo
