// PFont as an object: construction and loading, the per-density size
// records and the metric queries. Loading never throws: every failure logs
// one error and leaves a font without a face, whose queries answer 0 or null.
#include "velumo/graphics/PFont.h"

#include "velumo/core/DataURI.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/FontData.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/ShaperFont.h"

namespace velumo {

const char* const default_character_set =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    "!@#$%^&*()[]{}-_=+;:'\",<.>/?`~"
    "\xE2\x80\x94\xE2\x80\x93";

// ---- records ------------------------------------------------------------------

FontSize::FontSize() = default;

FontSize::~FontSize() {
    if (hb_font != nullptr) hb_font_destroy(hb_font);
    if (size != nullptr) FT_Done_Size(size);
}

void FontSize::copy_atlas_rgba(uint8_t* out) const {
    const size_t count = static_cast<size_t>(atlas_width) * static_cast<size_t>(atlas_height);
    for (size_t i = 0; i < count && i < atlas.size(); ++i) {
        out[4 * i + 0] = 255;
        out[4 * i + 1] = 255;
        out[4 * i + 2] = 255;
        out[4 * i + 3] = atlas[i];
    }
}

FontData::FontData() = default;

FontData::~FontData() {
    sizes.clear();
    if (buffer != nullptr) hb_buffer_destroy(buffer);
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
}

// ---- construction and loading -----------------------------------------------------

namespace {

// a name between single quotes, as log lines show it, built by appending:
// GCC 12 at -O3 takes "'" + a std::string for an overlapping copy (-Wrestrict)
std::string in_quotes(const std::string& text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

// a font from bytes as log lines name it: the family and style its face
// names, or its size when it names none
std::string font_name(FT_Face face, size_t length) {
    std::string name = face->family_name != nullptr ? face->family_name : "";
    if (face->style_name != nullptr && face->style_name[0] != '\0') {
        name += std::string(name.empty() ? "" : " ") + face->style_name;
    }
    return name.empty() ? "a font of " + std::to_string(length) + " bytes" : in_quotes(quoted_name(name));
}

} // namespace

PFont::PFont(const uint8_t* bytes, size_t length, float size)
    : PFont(bytes, length, default_character_set, size) {}

PFont::PFont(const std::string& path, float size) : PFont(path, default_character_set, size) {}

PFont::PFont(const std::string& path, const std::string& character_set, float size)
    : font_size(size), characters(character_set) {
    load(nullptr, 0, path);
}

PFont::PFont(const uint8_t* bytes, size_t length, const std::string& character_set, float size)
    : font_size(size), characters(character_set) {
    load(bytes, length, std::string());
}

PFont::~PFont() = default; // FontData releases the sizes, buffer, face and library in that order

void PFont::load(const uint8_t* bytes, size_t length, const std::string& path) {
    font_data = std::make_unique<FontData>();
    FontData& data = *font_data;
    if (FT_Init_FreeType(&data.library) != 0) {
        data.library = nullptr;
        error("PFont / FT_Init_FreeType failed");
        return;
    }
    GlyphLoadBudget::watch(data.library); // before the face, whose interpreter it wraps
    data.buffer = hb_buffer_create();
    // A file is read whole, as bytes are copied: the budget of its glyph
    // loads is the contents', whichever road they came by.
    if (!path.empty()) {
        if (!file_exists(path)) {
            error("PFont / file not found: '", logged_name(path), "'");
            return;
        }
        std::string reason;
        if (!read_file(path, data.font_bytes, reason)) {
            error("PFont / failed to read '", logged_name(path), "' (", reason, ")");
            return;
        }
    } else {
        if (bytes == nullptr || length == 0) {
            error("PFont / No font source provided");
            return;
        }
        data.font_bytes.assign(bytes, bytes + length);
    }
    if (FT_New_Memory_Face(data.library, data.font_bytes.data(), static_cast<FT_Long>(data.font_bytes.size()), 0,
                           &data.face) != 0) {
        data.face = nullptr;
        if (path.empty()) {
            error("PFont / FT_New_Memory_Face failed");
        } else {
            error("PFont / FT_New_Face failed: ", logged_name(path));
        }
        return;
    }
    data.loads = GlyphLoadBudget::of_contents(data.font_bytes.data(), data.font_bytes.size());
    data.name  = path.empty() ? font_name(data.face, length) : in_quotes(logged_name(path));
    text_size    = font_size;
    text_leading = 1.2f * font_size;
}

// ---- pixel density and size records ---------------------------------------------

namespace {

// density x size truncated toward zero; a product outside FT_UInt (or NaN)
// would make the conversion undefined, so it is held to FreeType's range
FT_UInt pixel_height(int density, float size) {
    const float height = static_cast<float>(density) * size;
    if (!(height > 0.0f)) return 0;
    if (height >= 65535.0f) return 65535; // FreeType keeps pixel sizes in 16 bits
    return static_cast<FT_UInt>(height);
}

} // namespace

int PFont::resolve_pixel_density(int requested) const {
    if (pixel_density > 0) return pixel_density;
    if (requested > 0) return requested;
    if (PGraphics* graphics = g.get()) {
        const int density = graphics->pixelDensity();
        return density < 1 ? 1 : density;
    }
    return 1;
}

void PFont::set_pixel_density(int density) { pixel_density = density < 0 ? 0 : density; }

FontSize* PFont::get_font_size(int density) {
    if (!font_data || font_data->face == nullptr || !(font_size > 0.0f)) return nullptr;
    FontData& data = *font_data;
    auto      found = data.sizes.find(density);
    if (found != data.sizes.end()) {
        FT_Activate_Size(found->second->size);
        return found->second.get();
    }

    auto record           = std::make_unique<FontSize>();
    record->pixel_density = density;
    if (FT_New_Size(data.face, &record->size) != 0) {
        record->size = nullptr;
        error("PFont / FT_New_Size failed");
        return nullptr;
    }
    FT_Activate_Size(record->size);
    FT_Set_Pixel_Sizes(data.face, 0, pixel_height(density, font_size));
    record->hb_font = create_shaper_font(data);
    build_atlas(record.get(), characters);

    record->atlas_image = std::make_unique<PImage>(record->atlas_width, record->atlas_height);
    record->atlas_image->use_mipmaps = true;
    if (PackedColor* pixels = record->atlas_image->pixels) {
        const size_t count = record->atlas.size();
        for (size_t i = 0; i < count; ++i) pixels[i] = (static_cast<PackedColor>(record->atlas[i]) << 24) | 0x00FFFFFFu;
    }

    FontSize* result = record.get();
    data.sizes.emplace(density, std::move(record));
    return result;
}

PImage* PFont::get_atlas_image(int density) {
    FontSize* size = get_font_size(resolve_pixel_density(density));
    return size == nullptr ? nullptr : size->atlas_image.get();
}

// ---- metrics: record pixels / density x text_size / font_size --------------------

namespace {

float to_user_units(float pixels, const FontSize& size, const PFont& font) {
    return pixels / static_cast<float>(size.pixel_density) * (font.text_size / font.font_size);
}

} // namespace

float PFont::get_ascent(int density) {
    FontSize* size = get_font_size(resolve_pixel_density(density));
    return size == nullptr ? 0.0f : to_user_units(static_cast<float>(size->ascent), *size, *this);
}

float PFont::get_descent(int density) {
    FontSize* size = get_font_size(resolve_pixel_density(density));
    return size == nullptr ? 0.0f : to_user_units(static_cast<float>(size->descent), *size, *this);
}

float PFont::get_cap_height(int density) {
    FontSize* size = get_font_size(resolve_pixel_density(density));
    return size == nullptr ? 0.0f : to_user_units(size->cap_height, *size, *this);
}

float PFont::get_text_width(const std::string& text, int density) {
    if (text.empty()) return 0.0f;
    FontSize* size = get_font_size(resolve_pixel_density(density));
    return size == nullptr ? 0.0f : to_user_units(measure_line(size, text), *size, *this);
}

} // namespace velumo
