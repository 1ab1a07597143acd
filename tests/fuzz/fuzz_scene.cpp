// Fuzz target for scene loading from project files. Any JSON text must load
// or fail cleanly; what loads must tick 1,000 samples with finite outputs,
// hold only valid and distinct ids, save without a number that is not
// finite, and load back from its own saved form.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "tarnwick/scene/Scene.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSON.h"

namespace {

// whether every number in the tree is finite and no value is null (the
// writer's form of a number that is not)
bool only_finite_numbers(const velumo::JSONValue& v);
bool only_finite_numbers(const velumo::JSONObject& o) {
    for (const auto& [key, value] : o.entries()) {
        if (!only_finite_numbers(value)) return false;
    }
    return true;
}
bool only_finite_numbers(const velumo::JSONValue& v) {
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

void check_ids(const tarnwick::TarnwickScene& scene) {
    std::vector<tarnwick::TarnwickEntity*> all;
    scene.collect_all_entities(all);
    std::set<int32_t> ids;
    for (auto* e : all) {
        if (!tarnwick::is_valid_entity_id(e->id) || !ids.insert(e->id).second) std::abort();
        if (e->id >= tarnwick::next_entity_id) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        velumo::set_console_sink([](const std::string&) {});
        velumo::set_warning_sink([](const std::string&) {});
        velumo::set_error_sink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto             in = velumo::parse_json_object(text, "fuzz");
    if (!in) return 0;

    tarnwick::next_entity_id = 1;
    tarnwick::TarnwickLoadContext context;
    context.sample_rate = 48000.0f;
    tarnwick::TarnwickScene scene;
    if (!scene.load(*in, context)) {
        std::vector<tarnwick::TarnwickEntity*> left;
        scene.collect_all_entities(left);
        if (!left.empty()) std::abort(); // a failed load leaves the scene empty
        return 0;
    }
    tarnwick::load_view(scene.view, *in);
    if (!std::isfinite(scene.view.scale) || !std::isfinite(scene.view.pan.x)) std::abort();
    check_ids(scene);

    scene.prepare_caches();
    for (int i = 0; i < 1000; ++i) {
        float l, r, m;
        scene.tick(true, l, r, m);
        if (!std::isfinite(l) || !std::isfinite(r) || !std::isfinite(m)) std::abort();
    }

    velumo::JSONObject saved;
    scene.save(saved);
    if (!only_finite_numbers(saved)) std::abort();
    tarnwick::TarnwickScene again;
    if (!again.load(saved, context)) std::abort();
    check_ids(again);
    return 0;
}
