// Entity icons from the atlas: see EntityIconAtlas.h.
#include "tarnwick/view/EntityIconAtlas.h"

#include <algorithm>
#include <map>

#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/view/Theme.h"
#include "velumo/core/Color.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"
#include "velumo/graphics/MediaLoading.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"

namespace tarnwick {

// Splits one square image into 16 separately owned cell images and draws entity icons from them.
// load_icon_atlas checks the file and its size, has cut_icon_atlas fill the table, and only then
// points entity_icon_drawer at draw_atlas_entity_icon. That function looks up the cell by the
// entity's type id on each call and draws nothing when there is none. After free_entity_icons the
// drawer stays installed but finds only null cells.
std::array<velumo::PImage*, icon_cell_count> entity_icons{};

namespace {

const char* const atlas_name = "tarnwick-entity-icons.png";

// Opacity 0.5 halves the colour's own alpha, a negative one gives alpha 0, and 1 or more returns
// the colour untouched.
velumo::PackedColor with_opacity(velumo::PackedColor c, float opacity) {
    if (opacity >= 1.0f) return c;
    float r = 0, g = 0, b = 0, a = 0;
    velumo::color_unpack(c, r, g, b, a);
    return velumo::color_pack(r, g, b, std::max(opacity, 0.0f) * a);
}

} // namespace

int entity_icon_index(const std::string& type_id) {
    // Built once, on the first call. No type maps to cells 2 and 3, though they are cut like the
    // others.
    static const std::map<std::string, int> table{
        {"listener", 0},
        {"listener_stereo", 1},
        {"generator_oscillator", 4},
        {"generator_sampler", 5},
        {"generator_room", 6},
        {"generator_speech", 7},
        {"manipulator_pitch", 8},
        {"manipulator_radius", 9},
        {"manipulator_cutoff", 10},
        {"manipulator_volume", 11},
        {"manipulator_trigger", 12},
        {"transporter_circle", 13},
        {"handle", 14},
        {"manipulator_q", 15},
    };
    const auto found = table.find(type_id);
    return found == table.end() ? -1 : found->second;
}

void draw_atlas_entity_icon(velumo::PGraphics& g, TarnwickEntity& entity, const Vec3& position, float opacity,
                            float size) {
    const float zoom = effective_view_zoom();
    const float s    = std::clamp(size * zoom, 16.0f, 96.0f);
    const int   i    = entity_icon_index(entity.type_id());
    // The sign test must come first: -1 cast to size_t would index far outside the array.
    if (i < 0 || entity_icons[static_cast<size_t>(i)] == nullptr) return;
    // Dividing by the zoom turns the clamped pixel size back into scene units: size 40 at zoom 0.1
    // gives 4, clamped to 16, so d is 160.
    const float d = s / zoom;
    const float h = d * 0.5f;

    const int kind = std::clamp(entity.kind(), 0, 5);
    g.pushStyle();
    g.noStroke();
    g.fill(with_opacity(theme.disc[static_cast<size_t>(kind)], opacity));
    g.circle(position.x, position.y, d);
    g.tint(with_opacity(theme.glyph, opacity));
    // The image is placed by its corner, hence the shift by h to centre it on the disc, which is
    // drawn first to lie underneath.
    g.image(entity_icons[static_cast<size_t>(i)], position.x - h, position.y - h, d, d);
    g.noTint();
    g.popStyle();
}

void free_entity_icons() {
    for (velumo::PImage*& icon : entity_icons) {
        delete icon;
        // Nulling through the reference lets a second call, or a later draw, meet null instead of
        // a deleted image.
        icon = nullptr;
    }
}

void cut_icon_atlas(velumo::PImage& atlas) {
    const int count = atlas.pixel_count();
    // Sets the low 24 bits and keeps the top byte: 0x80123456 becomes 0x80FFFFFF. Has to precede
    // the cutting, since the cells are copies.
    for (int p = 0; p < count; ++p) atlas.pixels[p] |= 0x00FFFFFFu;
    // The loop below overwrites the pointers, so the former cells must be deleted first.
    free_entity_icons();
    for (int i = 0; i < icon_cell_count; ++i) {
        // Cell 6 is column 2, row 1, so its corner is at (512, 256).
        velumo::PImage* cell = atlas.get((i % 4) * icon_cell_size, (i / 4) * icon_cell_size, icon_cell_size,
                                         icon_cell_size);
        if (cell != nullptr) cell->use_mipmaps = true;
        entity_icons[static_cast<size_t>(i)] = cell;
    }
}

// Each failure returns before the cut, so cells and drawer from an earlier load stay in use.
bool load_icon_atlas() {
    const std::string path = velumo::dataPath(atlas_name);
    if (!velumo::file_exists(path)) {
        velumo::error("icon atlas not found at '", velumo::quoted_name(path), "'");
        return false;
    }
    velumo::PImage* atlas = velumo::loadImage(atlas_name);
    if (atlas == nullptr || atlas->pixels == nullptr) {
        delete atlas;
        velumo::error("icon atlas could not be loaded from '", velumo::quoted_name(path), "'");
        return false;
    }
    const int w = static_cast<int>(atlas->width);
    const int h = static_cast<int>(atlas->height);
    if (w != icon_atlas_size || h != icon_atlas_size) {
        delete atlas;
        velumo::error("icon atlas '", velumo::quoted_name(path), "' is ", w, "x", h, " pixels, expected ",
                      icon_atlas_size, "x",
                      icon_atlas_size);
        return false;
    }
    cut_icon_atlas(*atlas);
    delete atlas;
    entity_icon_drawer = &draw_atlas_entity_icon;
    velumo::console("icon atlas: ", velumo::quoted_name(path));
    return true;
}

} // namespace tarnwick
