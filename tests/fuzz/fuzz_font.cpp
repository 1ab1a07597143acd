// libFuzzer target for fonts: a font (JetBrains Mono, or the input's own
// bytes as a font file), a character set, a font size (whole or fractional
// pixels below 64, or raw floats including NaN, infinities, negatives and
// sizes past FreeType's 65,535 pixels), a pixel density, a text size and a
// text from the input, through loading, the glyph atlas, the metrics,
// measuring, layout, drawing and glyph outlines. Any input must end without a
// crash, an exception or an unbounded allocation (libFuzzer's malloc limit);
// the atlas must stay within its side limit with every glyph inside it, and
// every glyph quad must sample inside the atlas.
//
// What one input may ask for is bounded so that the fuzzer runs many
// thousands of inputs a minute. An input's cost is mostly the size records
// it makes: each shapes the character set, loads every glyph of it twice
// (to measure and to render it, with TrueType hinting) and fills an atlas
// and its RGBA image, and a large atlas costs more in fresh memory pages
// than the glyphs do. So:
// - the character set is at most 16 bytes of the input (at most 16
//   glyphs), never the 99-character default, and the text (at most 32
//   bytes) is drawn from it, each of its bytes picking a byte of the set,
//   unless a flag bit keeps the text's own bytes (characters the atlas
//   lacks);
// - a GPU that takes textures of at most 512 pixels a side (the smallest
//   atlas limit there is) caps every atlas at 512 x 512, so a huge size
//   costs no more than a medium one and reaches the path that renders
//   smaller and magnifies;
// - whole-pixel and fractional sizes stop below 64 pixels (at density 2,
//   below 128, where 16 glyphs take several rows of the atlas): larger
//   sizes reach nothing that raw float sizes do not (the magnified path,
//   FreeType's 65,535-pixel bound), and raw floats, mostly huge, come for
//   one selector in eight;
// - the pixel density is 1 for three selectors in four and 2 otherwise:
//   another density makes a second record (outlines always use density 1),
//   which costs as much as the first, and 3 or 4 reach nothing that 2 does
//   not.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "velumo/graphics/FontData.h"
#include "velumo/graphics/GlyphAtlas.h"
#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"

#include "FuzzReader.h"

using namespace velumo;

namespace {

using velumo_fuzz::Reader;

// Reports a texture size limit and nothing else: the fuzzed paths make no
// GPU object, and every call answers "none".
class SmallTextureGpu final : public GpuBackend {
public:
    uint32_t create_shader(uint32_t) override { return 0; }
    bool     compile_shader(uint32_t, const std::string&, std::string&) override { return false; }
    void     delete_shader(uint32_t) override {}
    uint32_t create_program() override { return 0; }
    void     attach_shader(uint32_t, uint32_t) override {}
    bool     link_program(uint32_t, std::string&) override { return false; }
    void     delete_program(uint32_t) override {}
    int32_t  uniform_location(uint32_t, const char*) override { return -1; }
    void     use_program(uint32_t) override {}
    void     bind_texture_on_unit(int, uint32_t) override {}
    void     uniform_ints(int32_t, int, const int32_t*) override {}
    void     uniform_floats(int32_t, int, const float*) override {}
    void     uniform_matrix3(int32_t, const float*) override {}
    void     uniform_matrix4(int32_t, const float*) override {}
    void     context_version(int& major, int& minor) override { major = minor = 0; }
    bool     has_extension(const char*) override { return false; }
    int32_t  draw_mode(int) override { return 0; }
    uint32_t create_buffer() override { return 0; }
    uint32_t create_vertex_array() override { return 0; }
    void     delete_buffer(uint32_t) override {}
    void     delete_vertex_array(uint32_t) override {}
    void     bind_vertex_array(uint32_t) override {}
    void     bind_array_buffer(uint32_t, bool) override {}
    void     allocate_array_buffer(size_t) override {}
    void     write_array_buffer(size_t, size_t, const void*) override {}
    void     enable_vertex_attributes() override {}
    void     disable_vertex_attributes() override {}
    void     draw_arrays(int32_t, int32_t, int32_t) override {}
    void     note_framebuffer_changed() override {}
    int32_t  max_texture_size() override { return 512; }
};

PGraphics& graphics() {
    static PGraphics instance(true);
    return instance;
}

// a length byte (taken modulo limit + 1) and that many bytes
std::string short_text(Reader& in, size_t limit) {
    const size_t length = in.byte() % (limit + 1);
    std::string  text;
    for (size_t i = 0; i < length && !in.empty(); ++i) text += static_cast<char>(in.byte());
    return text;
}

constexpr size_t MAX_CHARACTERS = 16;
constexpr size_t MAX_TEXT       = 32;

void check_record(const FontSize& record) {
    const int32_t limit = font_atlas_side_limit();
    if (record.atlas_width > limit || record.atlas_height > limit) std::abort();
    if (record.atlas.size() != static_cast<size_t>(record.atlas_width) * static_cast<size_t>(record.atlas_height))
        std::abort();
    if (!(record.raster_scale >= 1.0f)) std::abort();
    for (const auto& [index, glyph] : record.glyphs) {
        if (glyph.bitmap.size() != static_cast<size_t>(glyph.width) * glyph.rows && !glyph.bitmap.empty()) std::abort();
        if (glyph.width == 0 || glyph.rows == 0) continue;
        if (glyph.x < 0 || glyph.y < 0 || glyph.x + static_cast<int64_t>(glyph.width) > record.atlas_width ||
            glyph.y + static_cast<int64_t>(glyph.rows) > record.atlas_height)
            std::abort();
    }
    if (record.atlas_image != nullptr && (static_cast<int32_t>(record.atlas_image->width) != record.atlas_width ||
                                          static_cast<int32_t>(record.atlas_image->height) != record.atlas_height))
        std::abort();
}

void check_quads(const std::vector<GlyphQuad>& quads) {
    for (const GlyphQuad& quad : quads) {
        for (const GlyphCorner& corner : quad.corners) {
            if (!(corner.u >= 0.0f && corner.u <= 1.0f && corner.v >= 0.0f && corner.v <= 1.0f)) std::abort();
        }
    }
}

} // namespace

#ifdef VELUMO_LIBFUZZER
// An input allocates up to a few megabytes (FreeType, HarfBuzz, the atlas),
// and with AddressSanitizer's default quarantine (256 MiB) most of it lands
// on fresh pages: the page faults cost more than the fonts. A freed block
// still stays poisoned until 16 MiB more are freed, several inputs' worth.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SmallTextureGpu small_textures;
    static const bool      installed = [] {
        install_gpu_backend(&small_textures);
        return true;
    }();
    (void)installed;
    if (font_atlas_side_limit() != 512) std::abort();
    Reader        in{data, size};
    const uint8_t selector = in.byte();
    float         font_size;
    if ((selector & 0x83) == 0x83) {
        font_size = in.raw_float();
    } else if ((selector & 3) == 1) {
        font_size = static_cast<float>(in.byte() % 64) + static_cast<float>(in.byte()) / 256.0f;
    } else {
        font_size = static_cast<float>(in.byte() % 64); // whole pixels
    }
    const int         density    = ((selector >> 2) & 3) == 3 ? 2 : 1;
    const float       text_size  = (selector & 0x10) ? in.raw_float() : font_size;
    const std::string characters = short_text(in, MAX_CHARACTERS);
    std::string       text       = short_text(in, MAX_TEXT);
    if (!(selector & 0x20) && !characters.empty()) { // the text's own bytes, or bytes of the set
        for (char& c : text) c = characters[static_cast<uint8_t>(c) % characters.size()];
    }

    // the rest of the input as a font file in memory, or the real font by its path
    const size_t                 start = std::min(in.pos, size);
    const std::unique_ptr<PFont> loaded =
        (selector & 0x40) ? std::make_unique<PFont>(data + start, size - start, characters, font_size)
                          : std::make_unique<PFont>(std::string(FUZZ_FONT_PATH), characters, font_size);
    PFont& font = *loaded;
    font.text_size = text_size;

    const float width = font.get_text_width(text, density);
    (void)width;
    font.get_ascent(density);
    font.get_descent(density);
    font.get_cap_height(density);
    FontSize* record = font.get_font_size(density);
    if (record == nullptr) return 0;
    check_record(*record);
    std::vector<GlyphQuad> quads;
    font.layout_line(record, text, quads);
    check_quads(quads);

    PGraphics& canvas   = graphics();
    canvas.fill_enabled = true;
    canvas.pixel_density = static_cast<uint8_t>(density); // drawing reuses the record measured above
    font.draw(&canvas, text, 10.0f, 20.0f, 0.0f);
    if (!canvas.matrix_stack.empty() || canvas.texture_pushed) std::abort(); // draw leaves the graphics as it found it

    TextContours contours;
    font.get_text_contours(text, contours);
    return 0;
}
