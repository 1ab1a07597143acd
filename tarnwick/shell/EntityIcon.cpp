// Icon drawing handed to the shell's installed drawer.
#include "tarnwick/shell/EntityIcon.h"

namespace tarnwick {

EntityIconDrawer entity_icon_drawer = nullptr;

void draw_entity_icon(velumo::PGraphics& g, TarnwickEntity& entity, const Vec3& position, float opacity,
                      float size) {
    if (entity_icon_drawer != nullptr) entity_icon_drawer(g, entity, position, opacity, size);
}

} // namespace tarnwick
