// Counting a glyph's bitmap loads from the index and component records,
// read as FreeType reads them (see BitmapGlyphCost.h). Only the index
// subtable formats 1 to 5 and the component lists of image formats 8 and 9
// are read; every other image is one load. Every read is checked against
// its table's length, and a record out of bounds counts as over the budget.
#include "velumo/graphics/BitmapGlyphCost.h"

#include <algorithm>

#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "velumo/core/Logging.h"

namespace velumo {

namespace {

constexpr size_t SIZE_RECORD = 48; // an index table's size record, after its 8-byte header

// the table's length, 0 when the face has none
FT_ULong table_length(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 ? length : 0;
}

// big-endian reads within bytes; false past their end
struct Reader {
    const uint8_t* bytes;
    size_t         size;

    bool has(size_t at, size_t count) const { return at <= size && count <= size - at; }
    bool u8(size_t at, uint32_t& value) const {
        if (!has(at, 1)) return false;
        value = bytes[at];
        return true;
    }
    bool u16(size_t at, uint32_t& value) const {
        if (!has(at, 2)) return false;
        value = uint32_t{bytes[at]} << 8 | bytes[at + 1];
        return true;
    }
    bool u32(size_t at, uint32_t& value) const {
        if (!has(at, 4)) return false;
        value = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
        return true;
    }
};

// Where the glyph's image lies in the data table and its image format.
struct ImageRange {
    bool     found  = false; // false: the strike has no bitmap for the glyph
    uint32_t format = 0;
    uint64_t start  = 0;
    uint64_t length = 0;
};

// The glyph's image in the index subtables of the strike whose subtable
// array starts at `array` and holds `ranges` entries; false when a record
// the glyph needs is out of bounds.
bool find_image(const Reader& index, size_t array, uint32_t ranges, uint32_t glyph, ImageRange& image) {
    for (uint32_t r = 0; r < ranges; ++r) {
        const size_t entry = array + size_t{r} * 8;
        uint32_t     first = 0, last = 0, offset = 0;
        if (!index.u16(entry, first) || !index.u16(entry + 2, last)) return false;
        if (glyph < first || glyph > last) continue;
        if (!index.u32(entry + 4, offset)) return false;
        const size_t subtable = array + offset;
        uint32_t     index_format = 0, data_offset = 0;
        if (!index.u16(subtable, index_format) || !index.u16(subtable + 2, image.format) ||
            !index.u32(subtable + 4, data_offset)) {
            return false;
        }
        const size_t body  = subtable + 8;
        const size_t nth   = glyph - first;
        uint32_t     begin = 0, end = 0, size = 0, count = 0;
        switch (index_format) {
            case 1: // 4-byte offsets
                if (!index.u32(body + 4 * nth, begin) || !index.u32(body + 4 * nth + 4, end)) return false;
                break;
            case 3: // 2-byte offsets
                if (!index.u16(body + 2 * nth, begin) || !index.u16(body + 2 * nth + 2, end)) return false;
                break;
            case 2: // one image size (then big metrics)
                if (!index.u32(body, size)) return false;
                image.start  = uint64_t{data_offset} + uint64_t{size} * nth;
                image.length = size;
                image.found  = size != 0;
                return true;
            case 4: { // (glyph, offset) pairs, and one pair past the last
                if (!index.u32(body, count) || !index.has(body + 4, (size_t{count} + 1) * 4)) return false;
                for (uint32_t i = 0; i < count; ++i) {
                    uint32_t id = 0;
                    index.u16(body + 4 + 4 * size_t{i}, id);
                    if (id != glyph) continue;
                    index.u16(body + 4 + 4 * size_t{i} + 2, begin);
                    index.u16(body + 4 + 4 * size_t{i} + 6, end);
                    break;
                }
                break;
            }
            case 5: { // one image size, big metrics, then the glyph ids
                if (!index.u32(body, size) || !index.u32(body + 12, count) || !index.has(body + 16, size_t{count} * 2)) {
                    return false;
                }
                for (uint32_t i = 0; i < count; ++i) {
                    uint32_t id = 0;
                    index.u16(body + 16 + 2 * size_t{i}, id);
                    if (id != glyph) continue;
                    image.start  = uint64_t{data_offset} + uint64_t{size} * i;
                    image.length = size;
                    image.found  = size != 0;
                    return true;
                }
                return true;
            }
            default: return true; // FreeType loads no bitmap of another index format
        }
        if (end <= begin) return true; // no image
        image.start  = uint64_t{data_offset} + begin;
        image.length = end - begin;
        image.found  = true;
        return true;
    }
    return true;
}

} // namespace

void BitmapGlyphCost::read_tables(FT_Face face) {
    read_ = true;
    // the tables FreeType takes, in the order it looks for them
    for (const FT_ULong tag : {TTAG_CBLC, TTAG_EBLC, TTAG_bloc}) {
        const FT_ULong length = table_length(face, tag);
        if (length == 0) continue;
        index_.resize(length);
        FT_ULong read = length;
        if (FT_Load_Sfnt_Table(face, tag, 0, index_.data(), &read) != 0 || read != length) index_.clear();
        break;
    }
    for (const FT_ULong tag : {TTAG_CBDT, TTAG_EBDT, TTAG_bdat}) {
        data_length_ = table_length(face, tag);
        if (data_length_ == 0) continue;
        data_tag_ = tag;
        break;
    }
    const Reader index{index_.data(), index_.size()};
    uint32_t     version = 0, sizes = 0;
    if (!index.u32(0, version) || !index.u32(4, sizes) || (version >> 16) < 2 || (version >> 16) > 3 ||
        !index.has(8, size_t{sizes} * SIZE_RECORD)) {
        return; // FreeType takes no strike from such a table
    }
    strikes_.resize(sizes);
    for (uint32_t i = 0; i < sizes; ++i) strikes_[i].record = 8 + size_t{i} * SIZE_RECORD;
}

bool BitmapGlyphCost::components(FT_Face face, const Strike& strike, uint32_t glyph, std::vector<uint32_t>& ids) const {
    ids.clear();
    const Reader index{index_.data(), index_.size()};
    uint32_t     array = 0, ranges = 0;
    if (!index.u32(strike.record, array) || !index.u32(strike.record + 8, ranges)) return false;
    ImageRange image;
    if (!find_image(index, array, ranges, glyph, image)) return false;
    if (!image.found || (image.format != 8 && image.format != 9)) return true;
    if (image.start > data_length_ || image.length > data_length_ - image.start) return false;

    // format 8: small metrics (5 bytes) and a pad byte; 9: big metrics (8 bytes)
    const size_t header = image.format == 8 ? 6 : 8;
    uint8_t      count_bytes[2];
    FT_ULong     read = 2;
    if (image.length < header + 2 ||
        FT_Load_Sfnt_Table(face, data_tag_, static_cast<FT_Long>(image.start + header), count_bytes, &read) != 0) {
        return false;
    }
    const uint32_t count = uint32_t{count_bytes[0]} << 8 | count_bytes[1];
    if (size_t{count} * 4 > image.length - header - 2) return false;
    // past the budget the rest is not needed: the glyph is over already
    const uint32_t       wanted = std::min(count, COMPONENT_BUDGET + 1);
    std::vector<uint8_t> records(size_t{wanted} * 4);
    read = records.size();
    if (wanted != 0 && FT_Load_Sfnt_Table(face, data_tag_, static_cast<FT_Long>(image.start + header + 2),
                                          records.data(), &read) != 0) {
        return false;
    }
    for (uint32_t i = 0; i < wanted; ++i) ids.push_back(uint32_t{records[4 * i]} << 8 | records[4 * i + 1]);
    return true;
}

bool BitmapGlyphCost::within_budget(FT_Face face, uint32_t glyph) {
    if (face == nullptr || face->size == nullptr) return true;
    if (!read_) read_tables(face);
    const Reader index{index_.data(), index_.size()};
    bool         within = true;
    for (Strike& strike : strikes_) {
        // the active size is this strike's when their pixel sizes agree
        uint32_t x_ppem = 0, y_ppem = 0;
        index.u8(strike.record + 44, x_ppem);
        index.u8(strike.record + 45, y_ppem);
        if (x_ppem != uint32_t{face->size->metrics.x_ppem} || y_ppem != uint32_t{face->size->metrics.y_ppem}) continue;
        const auto read = [this, face, &strike](uint32_t id, std::vector<uint32_t>& ids) {
            return components(face, strike, id, ids);
        };
        if (!strike.tally.within_budget(glyph, read)) within = false;
    }
    if (!within && !warned_) {
        warned_ = true;
        warning("PFont / bitmap glyph ", glyph, " is made of more than ", COMPONENT_BUDGET,
                " bitmaps (or of malformed records): it is not drawn");
    }
    return within;
}

} // namespace velumo
