#pragma once
// The entity icons: the pictogram atlas cut into its 16 cells, the table from
// an entity's type to its cell, and the drawer that puts a themed disc with
// the tinted pictogram under an entity.
//
// The atlas is white shapes on transparency by the time it is cut (its colour
// is forced to white, alpha kept), so the theme's glyph colour alone colours a
// pictogram through the tint. An icon's on-screen diameter stays within 16..96
// pixels at any zoom. Main thread only.
#include <array>
#include <string>

#include "tarnwick/scene/TarnwickEntity.h"

namespace velumo {
class PGraphics;
class PImage;
} // namespace velumo

namespace tarnwick {

constexpr int icon_atlas_size = 1024;
constexpr int icon_cell_size  = 256;
constexpr int icon_cell_count = 16;

// cell i is the square at (256 x (i mod 4), 256 x (i div 4)); null cells draw nothing; owned
extern std::array<velumo::PImage*, icon_cell_count> entity_icons;

// the atlas cell of a JSON entity type ("listener" 0 ... "manipulator_q" 15), -1 for none
int entity_icon_index(const std::string& type_id);

// The icon of the entity at its position: a disc in the theme's colour of its
// kind under the atlas cell tinted with the glyph colour, size x zoom clamped
// to 16..96 pixels; opacity below 1 scales both alphas. Nothing for a type
// without a cell. Leaves the style of g as it found it.
void draw_atlas_entity_icon(velumo::PGraphics& g, TarnwickEntity& entity, const Vec3& position, float opacity,
                            float size);

// Forces every pixel of the atlas to white (alpha kept) and replaces
// `entity_icons` by copies of its 16 cells, each with mipmaps on.
void cut_icon_atlas(velumo::PImage& atlas);

// Loads `data/tarnwick-entity-icons.png`, cuts it and installs the drawer.
// False after one error line saying what is wrong with the file (missing,
// unreadable, or not 1024 x 1024 pixels).
bool load_icon_atlas();

// deletes the cells
void free_entity_icons();

} // namespace tarnwick
