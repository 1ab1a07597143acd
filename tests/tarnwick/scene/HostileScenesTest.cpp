// Project files are outside input: a corpus of hostile scene objects (ids out
// of range and twice, unknown types, rooms 100 deep, numbers beyond the float
// range and nulls, wrong JSON types, passengers naming missing ids or making
// loops) loads with warnings or fails cleanly, and what loads ticks 10^5
// samples without a number that is not finite, saves only finite numbers and
// loads back equal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/support/SceneSoundness.h"
#include "velumo/data/json/JSON.h"

using namespace tarnwick;

namespace {

struct Case {
    const char* file;
    bool        loads;
};

const Case corpus[] = {
    {"ids.json", true},         {"huge-values.json", true},   {"passengers.json", true},
    {"wrong-types.json", true}, {"deep-rooms.json", true},    {"unknown-type.json", false},
    {"type-not-a-string.json", false},
};

std::unique_ptr<velumo::JSONObject> read_fixture(const std::string& name) {
    const auto path = velumo_test::fixtures_dir() / "tarnwick-scenes" / name;
    return velumo::parse_json_object(velumo_test::read_file(path), path.string());
}

TarnwickLoadContext plain_context() {
    TarnwickLoadContext c;
    c.sample_rate = 48000.0f;
    return c;
}

std::string saved_text(const TarnwickScene& scene) {
    velumo::JSONObject out;
    scene.save(out);
    return out.serialize(2);
}

// the text of the scene that loading `text` gives
std::string resaved(const std::string& text) {
    TarnwickScene scene;
    EXPECT_TRUE(scene.load(*velumo::parse_json_object(text, "saved"), plain_context()));
    return saved_text(scene);
}

} // namespace

class HostileScenes : public ::testing::TestWithParam<Case> {};

TEST_P(HostileScenes, LoadWithWarningsOrFailCleanlyThenTickFinite) {
    velumo_test::LogCapture log;
    const Case&             c  = GetParam();
    const auto              in = read_fixture(c.file);
    ASSERT_NE(in, nullptr);

    next_entity_id = 1;
    TarnwickScene scene;
    EXPECT_EQ(scene.load(*in, plain_context()), c.loads);
    EXPECT_FALSE(log.problems().empty()) << "a hostile file loads without a word";
    if (in->hasKey("view")) {
        if (const velumo::JSONObject* v = in->getJSONObject("view")) load_view(scene.view, *v);
    }
    EXPECT_TRUE(std::isfinite(scene.view.pan.x) && std::isfinite(scene.view.pan.y) && std::isfinite(scene.view.scale));
    if (!c.loads) {
        std::vector<TarnwickEntity*> left;
        scene.collect_all_entities(left);
        EXPECT_TRUE(left.empty());
        return;
    }

    EXPECT_EQ(tarnwick_test::id_problem(scene), "");
    EXPECT_EQ(tarnwick_test::ticks_not_finite(scene, 100000), 0);
    std::vector<TarnwickEntity*> all;
    scene.collect_all_entities(all);
    for (auto* e : all) {
        const Vec3 p = *e->position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << e->type_id() << " " << e->id;
    }

    // Saved, loaded and saved again, the text stays the same. One extra round
    // lets values that a load normalises (an angle kept as a direction
    // vector) settle first.
    const std::string first  = resaved(saved_text(scene));
    const std::string second = resaved(first);
    EXPECT_TRUE(tarnwick_test::only_finite_numbers(*velumo::parse_json_object(first, "saved")));
    EXPECT_TRUE(second == first) << "the saved text changes at a reload";
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileScenes, ::testing::ValuesIn(corpus),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.file;
                             name             = name.substr(0, name.find('.'));
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });
