// Fuzz target for scene loading from project files. Any JSON text must load
// or fail cleanly; what loads must tick 1,000 samples with finite outputs,
// hold only valid and distinct ids, save without a number that is not
// finite, and load back from its own saved form.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tarnwick/scene/Scene.h"
#include "tarnwick/support/SceneSoundness.h"
#include "velumo/core/Logging.h"
#include "velumo/data/json/JSON.h"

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
    if (!tarnwick_test::id_problem(scene).empty()) std::abort();
    if (tarnwick_test::ticks_not_finite(scene, 1000) != 0) std::abort();

    velumo::JSONObject saved;
    scene.save(saved);
    if (!tarnwick_test::only_finite_numbers(saved)) std::abort();
    tarnwick::TarnwickScene again;
    if (!again.load(saved, context)) std::abort();
    if (!tarnwick_test::id_problem(again).empty()) std::abort();
    return 0;
}
