#pragma once
// The entry through which entity drawings put their icon on screen.
//
// The icon atlas and the theme's disc colours belong to the view, so the
// scene layer does not draw icons itself: it calls `draw_entity_icon`, which
// hands the call to the drawer the set-up hook installs once the atlas is
// loaded. Until then (and in tests that install nothing) no icon is drawn,
// exactly as for a type without an atlas cell. Main thread only.
#include "tarnwick/scene/TarnwickEntity.h"

namespace velumo {
class PGraphics;
}

namespace tarnwick {

// graphics, entity, position (scene units), opacity (1, or 80/255 while muted), size (48)
using EntityIconDrawer = void (*)(velumo::PGraphics& g, TarnwickEntity& entity, const Vec3& position,
                                  float opacity, float size);

// the installed drawer, or null
extern EntityIconDrawer entity_icon_drawer;

// Draws the entity's icon at the position through the installed drawer; nothing without one.
void draw_entity_icon(velumo::PGraphics& g, TarnwickEntity& entity, const Vec3& position, float opacity,
                      float size);

// what entity drawings pass as opacity while they are muted
constexpr float muted_icon_opacity = 80.0f / 255.0f;

} // namespace tarnwick
