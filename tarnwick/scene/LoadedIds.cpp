// Renumbering after a scene load: the first holder of a valid id keeps it,
// in the order of collect_all_entities; everyone else gets an id above the
// largest kept one, or, once those run out, the lowest free one.
#include "tarnwick/scene/LoadedIds.h"

#include <algorithm>
#include <vector>

#include "tarnwick/scene/Scene.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

namespace {
constexpr int warned_in_full = 16;
}

bool settle_loaded_ids(TarnwickScene& scene, int32_t counter_before) {
    std::vector<TarnwickEntity*> all;
    scene.collect_all_entities(all);

    std::vector<bool>            used(static_cast<size_t>(max_entity_id) + 1, false);
    std::vector<TarnwickEntity*> renumber;
    int32_t                      largest = 0;
    for (TarnwickEntity* e : all) {
        if (is_valid_entity_id(e->id) && !used[static_cast<size_t>(e->id)]) {
            used[static_cast<size_t>(e->id)] = true;
            largest                          = std::max(largest, e->id);
        } else {
            renumber.push_back(e);
        }
    }
    if (all.size() > static_cast<size_t>(max_entity_id)) {
        velumo::warning("TarnwickScene::load: ", all.size(), " entities are more than ", max_entity_id,
                        " ids can tell apart. the scene is not loaded.");
        return false;
    }

    int32_t above = largest + 1; // every id above the largest kept one is free
    int32_t low   = 1;
    int     count = 0;
    for (TarnwickEntity* e : renumber) {
        int32_t fresh;
        if (above <= max_entity_id) {
            fresh = above++;
        } else {
            while (used[static_cast<size_t>(low)]) ++low; // a free one exists: the count was checked
            fresh = low;
        }
        used[static_cast<size_t>(fresh)] = true;
        if (count++ < warned_in_full) {
            if (is_valid_entity_id(e->id)) {
                velumo::warning("TarnwickScene::load: ", e->type_id(), " with the duplicate id ", e->id, " gets id ",
                                fresh);
            } else {
                velumo::warning("TarnwickScene::load: ", e->type_id(), " without a valid id gets id ", fresh);
            }
        }
        e->id   = fresh;
        largest = std::max(largest, fresh);
    }
    if (count > warned_in_full) {
        velumo::warning("TarnwickScene::load: ", count - warned_in_full, " further entities renumbered");
    }
    next_entity_id = std::max(counter_before, largest + 1);
    return true;
}

} // namespace tarnwick
