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

// What prepare_caches will give the listeners of the tree: each listener
// keeps a few values per generator id up to the largest id of its plane.
uint64_t listener_cache_bytes(TarnwickScene& scene) {
    constexpr uint64_t bytes_per_slot = 32;
    uint64_t           largest        = 0;
    uint64_t           nested         = 0;
    for (auto& g : scene.generators) {
        if (!g) continue;
        largest = std::max<uint64_t>(largest, static_cast<uint32_t>(g->id));
        if (TarnwickScene* inner = g->nested_scene()) nested += listener_cache_bytes(*inner);
    }
    return nested + static_cast<uint64_t>(scene.listeners.size()) * (largest + 1) * bytes_per_slot;
}
} // namespace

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

    // Large ids with many listeners would make their caches huge: then the
    // ids are packed into 1..N in tree order, and a tree too big even so is refused.
    if (listener_cache_bytes(scene) > max_listener_cache_bytes) {
        velumo::warning("TarnwickScene::load: entity ids renumbered 1 .. ", all.size(),
                        " to keep the listeners' caches small");
        int32_t next = 1;
        for (TarnwickEntity* e : all) e->id = next++;
        largest = next - 1;
        if (listener_cache_bytes(scene) > max_listener_cache_bytes) {
            velumo::warning("TarnwickScene::load: ", all.size(), " entities with their listeners need more than ",
                            max_listener_cache_bytes >> 20, " MiB of caches. the scene is not loaded.");
            return false;
        }
    }
    next_entity_id = std::max(counter_before, largest + 1);
    return true;
}

} // namespace tarnwick
