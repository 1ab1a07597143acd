#pragma once
// The checks a loaded scene must pass whatever file it came from, shared by
// the hostile-scene corpus test and the scene fuzz target: ids valid,
// distinct and below the id counter; ticks that give only finite samples; a
// saved tree with only finite numbers.
//
// Header only, and free of GoogleTest, so the fuzz target (which compiles its
// sources itself and aborts on a fault) can use it as well as the tests.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tarnwick/scene/Scene.h"
#include "velumo/data/json/JSON.h"

namespace tarnwick_test {

// whether every number in the tree is finite and no value is null (the
// writer's form of a number that is not)
inline bool only_finite_numbers(const velumo::JSONValue& v);
inline bool only_finite_numbers(const velumo::JSONObject& o) {
    for (const auto& [key, value] : o.entries()) {
        if (!only_finite_numbers(value)) return false;
    }
    return true;
}
inline bool only_finite_numbers(const velumo::JSONValue& v) {
    switch (v.kind) {
    case velumo::JSONKind::Null: return false;
    case velumo::JSONKind::Float: return std::isfinite(v.floating);
    case velumo::JSONKind::Object: return only_finite_numbers(*v.object);
    case velumo::JSONKind::Array:
        for (const auto& e : v.array->values()) {
            if (!only_finite_numbers(e)) return false;
        }
        return true;
    default: return true;
    }
}

// The first entity id that is not valid, held twice or not below
// `next_entity_id`, described; empty when every id is sound.
inline std::string id_problem(const tarnwick::TarnwickScene& scene) {
    std::vector<tarnwick::TarnwickEntity*> all;
    scene.collect_all_entities(all);
    std::set<int32_t> ids;
    for (auto* e : all) {
        if (!tarnwick::is_valid_entity_id(e->id)) return "not a valid id: " + std::to_string(e->id);
        if (!ids.insert(e->id).second) return "twice: " + std::to_string(e->id);
        if (e->id >= tarnwick::next_entity_id) return "not below the id counter: " + std::to_string(e->id);
    }
    return {};
}

// Ticks the scene `samples` times (after preparing its caches); returns how
// many ticks gave a sample that is not finite.
inline int ticks_not_finite(tarnwick::TarnwickScene& scene, int samples) {
    scene.prepare_caches();
    int bad = 0;
    for (int i = 0; i < samples; ++i) {
        float l, r, m;
        scene.tick(true, l, r, m);
        if (!std::isfinite(l) || !std::isfinite(r) || !std::isfinite(m)) ++bad;
    }
    return bad;
}

} // namespace tarnwick_test
