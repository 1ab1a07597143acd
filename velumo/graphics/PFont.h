#pragma once
// PFont: one font face loaded once from a file or from bytes with FreeType,
// shaped with HarfBuzz and drawn as textured triangles through a PGraphics.
//
// One glyph atlas exists per pixel density, never per text size: the atlas
// of density d is rendered at d x font_size pixels, and every text size is
// reached by scaling the glyph quads by text_size / font_size. An atlas is
// at most font_atlas_side_limit() pixels square: the glyphs of a larger size
// are rendered smaller and magnified (GlyphAtlas.h). A font that fails to
// load still exists, logs the reason once and answers every query with 0,
// null or nothing drawn. Main thread only.
//
// The definitions are split by concept: PFont.cpp (object, loading, size
// records, metrics), GlyphAtlas.cpp (rendering and packing the character
// set), FontShaping.cpp (shaping, measuring and laying out a line),
// TextLayout.cpp (lines, alignment, snapping and drawing) and
// GlyphOutline.cpp (glyph outlines for shapes).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "velumo/graphics/GraphicsConstants.h"

namespace velumo {

class PGraphics;
class PImage;
struct FontData;
struct FontSize;

// space, A-Z, a-z, 0-9, 30 ASCII punctuation characters, em and en dash (99 bytes)
extern const char* const default_character_set;

// one corner of a glyph quad: x, y in atlas pixels of the line (y down, 0 at
// the line's ascent), u, v in the atlas (v down from its top row)
struct GlyphCorner {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// corners top-left, top-right, bottom-right, bottom-left
struct GlyphQuad {
    GlyphCorner corners[4];
};

// glyph outlines: one list of (x, y) points per contour, in pixels at the
// text size, y down, from the start of the text's baseline
using TextContours = std::vector<std::vector<std::pair<float, float>>>;

class PFont {
public:
    float                               font_size = 0.0f;
    std::unique_ptr<FontData>           font_data;
    std::string                         characters;
    float                               text_size    = 1.0f;
    float                               text_leading = 0.0f;
    int32_t                             text_align_x = LEFT;
    int32_t                             text_align_y = BASELINE;
    int32_t                             pixel_density = 0; // 0: follow the graphics
    bool                                pixel_snap    = false;
    std::string                         cached_text;
    float                               cached_text_size     = -1.0f;
    int32_t                             cached_pixel_density = 0;
    std::vector<std::string>            cached_lines;
    std::vector<std::vector<GlyphQuad>> cached_line_quads;

    // memory source with the default character set
    PFont(const uint8_t* bytes, size_t length, float size);
    // file source
    PFont(const std::string& path, const std::string& character_set, float size);
    // memory source; the form the framework's font loading uses
    PFont(const uint8_t* bytes, size_t length, const std::string& character_set, float size);
    // file source with the default character set; the form SVG text uses
    PFont(const std::string& path, float size);
    PFont(const PFont&)            = delete;
    PFont& operator=(const PFont&) = delete;

    // metrics at the text size in user units; 0 without a size record
    virtual float   get_ascent(int pixel_density);
    virtual float   get_descent(int pixel_density);
    virtual float   get_cap_height(int pixel_density);
    virtual float   get_text_width(const std::string& text, int pixel_density);
    // the atlas image of the resolved density, owned by the font; null without one
    virtual PImage* get_atlas_image(int pixel_density);
    virtual ~PFont();
    // the text as textured triangles through the graphics' drawing interface
    virtual void    draw(PGraphics* graphics, const std::string& text, float x, float y, float z);

    // the record of a pixel density, created on first use; its FreeType size
    // is left active on the face. Null without a face or a positive font_size.
    FontSize* get_font_size(int pixel_density);
    // the override when set, else the request, else the density of `g`, else 1
    int       resolve_pixel_density(int requested) const;
    void      set_pixel_density(int density); // a negative value is stored as 0

    // width of a line in atlas pixels of the record
    float measure_line(FontSize* size, const std::string& line);
    // one quad per glyph of the line that the atlas holds
    void  layout_line(FontSize* size, const std::string& line, std::vector<GlyphQuad>& quads);
    // appends the outlines of the text's glyphs; untouched without a face
    void  get_text_contours(const std::string& text, TextContours& contours);

private:
    void load(const uint8_t* bytes, size_t length, const std::string& path);
    void build_atlas(FontSize* size, const std::string& character_set);
    void update_layout_cache(const std::string& text, int pixel_density, FontSize* size);
};

} // namespace velumo
