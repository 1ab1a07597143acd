// Icon drawing handed to the drawer the view installs.
#include "tarnwick/scene/EntityIcon.h"

namespace tarnwick {

EntityIconDrawer entity_icon_drawer = nullptr;

void draw_entity_icon(velumo::PGraphics& g, TarnwickEntity& entity, const Vec3& position, float opacity,
                      float size) {
    if (entity_icon_drawer != nullptr) entity_icon_drawer(g, entity, position, opacity, size);
}

} // namespace tarnwick
