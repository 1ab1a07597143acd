// Drawing a PFont's text into a PGraphics: lines, the layout cache,
// alignment, pixel snapping and one TRIANGLES shape per line through the
// graphics' ordinary drawing interface (matrix stack, beginShape, vertex,
// endShape, texture), so text passes the same pipeline as every shape.
//
// The cache holds the quads of the last text only; they depend on the text,
// the text size and the pixel density, while size, leading and alignment
// are applied by the matrices at drawing time. The graphics' texture,
// transparency and stroke are saved in its one-slot stores and restored.
#include "velumo/graphics/TextLayout.h"

#include <cmath>

#include "velumo/core/Logging.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

// Each newline ends a line and the scan goes on just after it, so "a\n\nb" gives "a", "" and "b".
// For "a\n", start reaches the text's size after the first line and the loop ends there.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t                   start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

float vertical_alignment_offset(int align_y, int line_count, float ascent, float descent, float line_advance) {
    const float n = static_cast<float>(line_count);
    switch (align_y) {
        case TOP: return 0.0f;
        // With ascent 10, descent 3 and advance 15, two lines give -(10 + 15 + 3) = -28: only the
        // n - 1 gaps between baselines count as advances.
        case BOTTOM: return -(ascent + (n - 1.0f) * line_advance + descent);
        // Counts n whole advances and ignores ascent and descent: two lines at advance 15 give
        // -15.
        case CENTER: return -(n * line_advance) / 2.0f;
        default: return -ascent; // BASELINE and unknown codes
    }
}

float horizontal_alignment_offset(int align_x, float line_width) {
    switch (align_x) {
        case CENTER: return -line_width / 2.0f;
        case RIGHT: return -line_width;
        default: return 0.0f; // LEFT and unknown codes
    }
}

// The comparisons are exact on purpose: under the slightest turn or scale, whole steps in x and y
// would no longer be whole pixels. The x and y translations, m[12] and m[13], may have any value,
// because draw adds them in before it rounds.
bool pixel_snapping_applies(const Mat4& m, float z) {
    if (z != 0.0f) return false;
    // column-major: columns 0..2, rows 0..2 form the linear part
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            if (m[4 * column + row] != (column == row ? 1.0f : 0.0f)) return false;
        }
    }
    return m[14] == 0.0f;
}

// The three values compared here are the whole cache key, so any further value that comes to
// influence the quads must join it, or draw would show stale ones.
void PFont::update_layout_cache(const std::string& text, int density, FontSize* size) {
    if (text == cached_text && text_size == cached_text_size && density == cached_pixel_density) return;
    cached_text          = text;
    cached_pixel_density = density;
    cached_text_size     = text_size;
    cached_lines         = split_lines(text);
    // One empty list per line, sized before the loop: cached_line_quads[i] belongs to
    // cached_lines[i], and draw walks both with one index.
    cached_line_quads.assign(cached_lines.size(), {});
    for (size_t i = 0; i < cached_lines.size(); ++i) layout_line(size, cached_lines[i], cached_line_quads[i]);
}

namespace {

// The font's own density wins, then that of the graphics drawn into, then that of the current
// graphics. The result is at least 1, which draw relies on when it divides by it.
int drawing_density(const PFont& font, PGraphics& graphics) {
    if (font.pixel_density > 0) return font.pixel_density;
    const int own = graphics.pixelDensity();
    if (own > 0) return own;
    if (PGraphics* current = g.get()) {
        const int density = current->pixelDensity();
        return density < 1 ? 1 : density;
    }
    return 1;
}

// A slot that is already taken keeps its earlier value and only a warning is given, so the state
// saved first is the one that comes back.
void save_graphics_state(PGraphics& graphics) {
    if (graphics.texture_pushed) {
        warning("unbalanced texture id *push*/pop");
    } else {
        graphics.pushed_texture = graphics.current_texture;
        graphics.texture_pushed = true;
    }
    graphics.saved_force_transparent = graphics.force_transparent;
    graphics.force_transparent       = true;
    if (graphics.stroke_pushed) {
        warning("unbalanced stroke stack *push*/pop");
    } else {
        graphics.pushed_stroke_color   = graphics.stroke_color;
        graphics.pushed_stroke_enabled = graphics.stroke_enabled;
        graphics.stroke_pushed         = true;
    }
}

// Empties the slots as it restores them, so each call needs a save_graphics_state before it. A
// slot found empty leaves the current value alone and warns.
void restore_graphics_state(PGraphics& graphics) {
    if (graphics.texture_pushed) {
        graphics.current_texture = graphics.pushed_texture;
        graphics.pushed_texture  = nullptr;
        graphics.texture_pushed  = false;
    } else {
        warning("unbalanced texture id push/*pop*");
    }
    graphics.force_transparent = graphics.saved_force_transparent;
    if (graphics.stroke_pushed) {
        graphics.stroke_color   = graphics.pushed_stroke_color;
        graphics.stroke_enabled = graphics.pushed_stroke_enabled;
        graphics.stroke_pushed  = false;
    } else {
        warning("unbalanced stroke stack push/*pop*");
    }
}

void emit_quads(PGraphics& graphics, const std::vector<GlyphQuad>& quads) {
    // The triangles 0 1 2 and 3 0 2 share the diagonal 0-2 and run the same way round. Five glyphs
    // thus make 30 vertices.
    static constexpr int CORNER_ORDER[6] = {0, 1, 2, 3, 0, 2}; // two triangles per quad
    graphics.beginShape(TRIANGLES);
    for (const GlyphQuad& quad : quads) {
        for (int corner : CORNER_ORDER) {
            const GlyphCorner& c = quad.corners[corner];
            graphics.vertex(c.x, c.y, 0.0f, c.u, c.v);
        }
    }
    graphics.endShape(true);
}

} // namespace

// A font_size of 0 is turned away first because the scale below divides by it.
void PFont::draw(PGraphics* graphics, const std::string& text, float x, float y, float z) {
    if (graphics == nullptr || font_size == 0.0f) return;
    PGraphics& G       = *graphics;
    const int  density = drawing_density(*this, G);
    FontSize*  size    = get_font_size(density);
    if (size == nullptr) return;

    // Quads and offsets are in atlas pixels, and the matrix scale s / d brings them to canvas
    // units. With font_size 24, text_size 12 and density 2, s is 0.5 and the scale 0.25, so 48
    // atlas pixels cover 12 units. The advance is multiplied by d because that scale divides by it
    // again.
    const float d       = static_cast<float>(density);
    const float s       = text_size / font_size;
    const float ascent  = static_cast<float>(size->ascent);
    const float descent = static_cast<float>(size->descent);
    const float advance = d * text_leading;

    update_layout_cache(text, density, size);
    const int line_count = static_cast<int>(cached_lines.size());
    float     yoff       = vertical_alignment_offset(text_align_y, line_count, ascent, descent, advance);

    const bool snap = pixel_snap && pixel_snapping_applies(G.model_matrix, z);
    if (snap) {
        // Rounds to the pixels of the graphics drawn into, whose density may differ from the
        // font's. The translation is added before rounding and taken off after, so the final
        // position lands on a pixel: x 10.3 with tx 0.5 and p 2 gives 21.6, rounded to 22, hence
        // 11 - 0.5 = 10.5.
        const int   density_of_g = G.pixelDensity();
        const float p            = static_cast<float>(density_of_g < 1 ? 1 : density_of_g);
        const float tx           = G.model_matrix[12];
        const float ty           = G.model_matrix[13];
        x    = std::roundf((x + tx) * p) / p - tx;
        y    = std::roundf((y + ty) * p) / p - ty;
        yoff = std::roundf(yoff);
    }

    G.pushMatrix();
    G.translate(x, y, z);
    G.scale(s / d, s / d, 1.0f);
    // Comes after the scale because yoff is in atlas pixels; placed before it, the offset would be
    // taken as canvas units.
    G.translate(0.0f, yoff, 0.0f);
    // Must come before noStroke and texture, which change the state being saved.
    save_graphics_state(G);
    G.noStroke();
    G.texture(size->atlas_image.get());

    for (int i = 0; i < line_count; ++i) {
        float xoff = horizontal_alignment_offset(text_align_x, measure_line(size, cached_lines[i]));
        if (snap) xoff = std::roundf(xoff);
        // Each line has its own matrix level, so its offset is counted from the first line and
        // does not add to that of the line before.
        G.pushMatrix();
        G.translate(xoff, static_cast<float>(i) * advance, 0.0f);
        emit_quads(G, cached_line_quads[i]);
        G.popMatrix();
    }

    restore_graphics_state(G);
    G.popMatrix();
}

} // namespace velumo
