// TarnwickScene's structural operations: emptying, exchanging, collecting,
// moving entities between planes, cache preparation, block start and the
// rewinds. The per-sample tick lives in SceneTick.cpp.
//
// A list's storage is kept when it is emptied: a scene cleared and refilled on
// the main thread does not hand the allocator back and forth.
#include "tarnwick/scene/Scene.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

template <class T>
void destroy_all(std::vector<std::unique_ptr<T>>& list) {
    // Each slot becomes null before its entity is deleted, so a destructor that looks through the
    // list meets only null or living entries.
    for (auto& e : list) e.reset();
    list.clear();
}

// Appends borrowed pointers, which stay valid only while the list's owner keeps the entities
// alive.
template <class T>
void append_entries(const std::vector<std::unique_ptr<T>>& list, std::vector<TarnwickEntity*>& out) {
    for (const auto& e : list) {
        if (e) out.push_back(e.get());
    }
}

// Compares addresses, so a null e would match an empty slot; `lists` passes the address of a
// reference and cannot hit that case.
template <class T>
bool holds(const std::vector<std::unique_ptr<T>>& list, const TarnwickEntity* e) {
    return std::any_of(list.begin(), list.end(), [e](const auto& p) { return p.get() == e; });
}

// Moves e from `from` to the end of `to` when `from` holds it.
template <class T>
bool move_between(std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to,
                  const TarnwickEntity* e) {
    auto it = std::find_if(from.begin(), from.end(), [e](const auto& p) { return p.get() == e; });
    if (it == from.end()) return false;
    // The append comes first, so if growing `to` throws, `from` still owns the entity. Both lists
    // must be different vectors, or the append could invalidate `it`. The erase then removes the
    // emptied slot and keeps the order of the rest.
    to.push_back(std::move(*it));
    from.erase(it);
    return true;
}

} // namespace

// Goes through `clear` for its order; plain member destruction would run in reverse declaration
// order and take the manipulators first.
TarnwickScene::~TarnwickScene() { clear(); }

void TarnwickScene::clear() {
    destroy_all(transporters);
    destroy_all(generators);
    destroy_all(listeners);
    destroy_all(comments);
    destroy_all(manipulators);
}

// Only pointers change hands, so entities keep their addresses.
void TarnwickScene::swap(TarnwickScene& other) {
    generators.swap(other.generators);
    listeners.swap(other.listeners);
    transporters.swap(other.transporters);
    comments.swap(other.comments);
    manipulators.swap(other.manipulators);
    std::swap(view, other.view);
}

void TarnwickScene::collect_entities(std::vector<TarnwickEntity*>& out) const {
    append_entries(generators, out);
    append_entries(listeners, out);
    append_entries(transporters, out);
    append_entries(manipulators, out);
    append_entries(comments, out);
}

void TarnwickScene::collect_all_entities(std::vector<TarnwickEntity*>& out) const {
    // Gathered separately because `out` grows inside the loop and may already hold the caller's
    // entries.
    std::vector<TarnwickEntity*> own;
    collect_entities(own);
    for (TarnwickEntity* e : own) {
        out.push_back(e);
        e->append_children(out);
        e->collect_nested(out);
    }
}

void TarnwickScene::prepare_caches() {
    uint32_t largest = 0;
    for (auto& g : generators) {
        if (!g) continue;
        // Generators are walked first because listeners need the largest id: ids 3, 17 and 5 pass
        // 17, and a plane without generators passes 0.
        largest = std::max(largest, static_cast<uint32_t>(g->id));
        g->cache_modulation_records();
        g->prepare_caches();
    }
    for (auto& l : listeners) {
        if (l) l->prepare_caches(static_cast<int>(largest));
    }
    for (auto& m : manipulators) {
        // Counts slots, empty ones included, so every list position is covered.
        if (m) m->prepare_caches(generators.size());
    }
}

void TarnwickScene::begin_block() {
    for (auto& l : listeners) {
        if (l) l->peak = 0.0f;
    }
    for (auto& g : generators) {
        if (g) g->begin_block();
    }
}

void TarnwickScene::restart() {
    for (auto& t : transporters) {
        if (t) t->rewind();
    }
    for (auto& g : generators) {
        if (g) g->restart();
    }
}

void TarnwickScene::restart_transporters() {
    for (auto& t : transporters) {
        if (t) t->rewind();
    }
    for (auto& g : generators) {
        if (!g) continue;
        // A generator without a nested scene returns null, which ends the recursion.
        if (TarnwickScene* nested = g->nested_scene()) nested->restart_transporters();
    }
}

bool TarnwickScene::move_entity(TarnwickEntity* e, TarnwickScene& target) {
    // A null e would match an empty slot and move that instead.
    if (e == nullptr || &target == this) return false;
    // Stops at the first list that held e, so at most one entry moves.
    return move_between(generators, target.generators, e) || move_between(listeners, target.listeners, e) ||
           move_between(transporters, target.transporters, e) || move_between(comments, target.comments, e) ||
           move_between(manipulators, target.manipulators, e);
}

bool TarnwickScene::lists(const TarnwickEntity& e) const {
    return holds(generators, &e) || holds(listeners, &e) || holds(transporters, &e) || holds(comments, &e) ||
           holds(manipulators, &e);
}

int room_levels(const TarnwickScene& scene) {
    int deepest = 0;
    for (const auto& g : scene.generators) {
        // Siblings take the maximum, not the sum: a room holding one plain room gives 1 + 1 = 2,
        // however many shallower rooms stand beside it.
        if (TarnwickScene* inner = g ? g->nested_scene() : nullptr) deepest = std::max(deepest, 1 + room_levels(*inner));
    }
    return deepest;
}

} // namespace tarnwick
