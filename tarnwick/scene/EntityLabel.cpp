// An entity's label: see EntityLabel.h.
#include "tarnwick/scene/EntityLabel.h"

#include "tarnwick/scene/TarnwickEntity.h"
#include "velumo/core/NumberFormat.h"

namespace tarnwick {

std::string entity_label(const TarnwickEntity& entity) {
    return entity.display_name() + "[" + velumo::nf(static_cast<int>(entity.id), 3) + "]";
}

} // namespace tarnwick
