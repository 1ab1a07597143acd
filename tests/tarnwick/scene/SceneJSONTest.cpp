// The scene's JSON form: round trips of every entity kind with rooms and
// passengers, the factories, passenger linking, failures, ids and the view.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "support/LogCapture.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/EntityFactories.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GeneratorSpeech.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/ManipulatorTrigger.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "velumo/data/json/JSON.h"

using namespace tarnwick;
using velumo::JSONObject;

namespace {

// Both the entities built by hand and the load context take this rate, so a test can compare an
// entity's sample_rate with it exactly.
constexpr float rate = 48000.0f;

// a library of one sample, "tone", that owns its data
class SceneJSONTest : public ::testing::Test {
protected:
    // Tests search this capture for warnings. A log.clear() between two loads keeps a message of
    // the first from satisfying or failing a check meant for the second.
    velumo_test::LogCapture log;
    // Holds raw pointers: SetUp allocates the sampler and TearDown frees it, so a test must not
    // delete an entry itself.
    SampleList              library;

    void SetUp() override {
        // The counter is global to the process and other tests move it. Starting each test at 1
        // makes the ids independent of which tests ran before.
        next_entity_id = 1;
        // The buffer is not deleted in the fixture: the sampler built from it takes it over (last
        // argument true).
        auto* data     = new float[64];
        for (int i = 0; i < 64; ++i) data[i] = std::sin(0.3f * static_cast<float>(i));
        auto* tone = new velumo::SamplerT<float>(data, 64, rate, true);
        tone->name = "tone";
        library.push_back(tone);
    }
    // gtest calls this after the test body has returned, so the scenes local to the body, with any
    // player made from the sample, are gone before the sample is freed.
    void TearDown() override { free_samples(library); }

    // The lookup captures this fixture, so a context, or a copy of its lookup kept by a loaded
    // room, is usable only while the fixture lives. Each call builds a fresh context over the same
    // library.
    TarnwickLoadContext context() {
        TarnwickLoadContext c;
        c.sample_rate = rate;
        c.find_sample = [this](const std::string& name) { return find_sample_in(library, name); };
        return c;
    }

    // Takes valid JSON objects only: callers dereference the result at once. The check is an
    // EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    static std::unique_ptr<JSONObject> parse(const std::string& text) {
        auto object = velumo::parse_json_object(text, "test");
        EXPECT_NE(object, nullptr) << text;
        return object;
    }
};

// T is deduced from the argument, so the caller gets back the concrete type and can use setters
// the list's base type lacks. The raw pointer is taken before the move, since e is empty
// afterwards; the list owns the entity.
template <class T, class List>
T* add(List& list, std::unique_ptr<T> e) {
    T* raw = e.get();
    list.push_back(std::move(e));
    return raw;
}

// A plane with one of each kind that a scene lists, passengers of several
// families (a handle among them) and, when `rooms` > 0, a room holding a
// plane built the same way with one level less.
void fill_plane(TarnwickScene& s, int rooms, const TarnwickLoadContext& context) {
    // Tests find entities by index, so the order of the add calls matters: generators are 0
    // oscillator, 1 sampler, 2 speech, 3 room (if any); transporters are 0 circle, 1 AB, 2 path.
    auto* osc = add(s.generators, std::make_unique<TarnwickGeneratorOscillator>(rate));
    osc->set_position({10.0f, 20.0f, 0.0f});
    osc->set_radius(140.0f);
    osc->set_curve(2.5f);
    // Built through the factory, not by make_unique, so that the context's lookup resolves "tone"
    // and the sampler gets its player the same way as in a loaded scene.
    auto sampler = load_generator(*velumo::parse_json_object(R"({"type":"generator_sampler","sample_name":"tone"})",
                                                             "t"),
                                  context);
    auto* smp = add(s.generators, std::move(sampler));
    smp->set_position({-30.0f, 5.0f, 0.0f});
    smp->set_playback(PLAYBACK_TRIGGERED, true);
    auto* speech = add(s.generators, std::make_unique<TarnwickGeneratorSpeech>(rate));
    speech->text = "hello";
    // Takes no argument, so the text must be in the field before the call.
    speech->render_speech();
    // With rooms = 2 the outer plane gets the room "inner2", its plane gets "inner1", and the
    // plane inside that one is filled with rooms = 0 and so has no room, which ends the recursion.
    if (rooms > 0) {
        auto* room = add(s.generators, std::make_unique<TarnwickGeneratorRoom>(rate));
        room->text  = "inner" + std::to_string(rooms);
        room->clamp = true;
        room->set_position({200.0f, -100.0f, 0.0f});
        // Values other than the default view (pan 0, scale 1), so a view lost on the way through
        // JSON shows up in the comparison.
        room->scene.view.pan   = {3.0f, 4.0f, 0.0f};
        room->scene.view.scale = 2.5f;
        fill_plane(room->scene, rooms - 1, context);
    }
    add(s.listeners, std::make_unique<TarnwickListener>())->set_position({0.0f, 0.0f, 0.0f});
    add(s.listeners, std::make_unique<TarnwickListenerStereo>())->set_position({50.0f, 0.0f, 0.0f});

    auto* circle = add(s.transporters, std::make_unique<TarnwickTransporterCircle>(rate, Vec3{5.0f, 5.0f, 0.0f}));
    auto* ab     = add(s.transporters,
                       std::make_unique<TarnwickTransporterAB>(rate, Vec3{0.0f, 0.0f, 0.0f}, Vec3{100.0f, 0.0f, 0.0f}));
    auto* path   = add(s.transporters, std::make_unique<TarnwickTransporterPath>(rate));
    // A path starts without handles. These three have to exist before the attach calls below,
    // which use handles[1] as a passenger.
    path->insert_handle(0, {0.0f, 0.0f, 0.0f});
    path->insert_handle(1, {60.0f, 0.0f, 0.0f});
    path->insert_handle(2, {60.0f, 60.0f, 0.0f});
    ab->set_loop(false);
    path->set_speed(0.25f);

    auto* comment = add(s.comments, std::make_unique<TarnwickCommentBox>());
    comment->text = "a note";
    comment->set_position({-5.0f, -5.0f, 0.0f});

    add(s.manipulators, std::make_unique<TarnwickManipulatorPitch>());
    add(s.manipulators, std::make_unique<TarnwickManipulatorRadius>());
    add(s.manipulators, std::make_unique<TarnwickManipulatorCutoff>());
    add(s.manipulators, std::make_unique<TarnwickManipulatorVolume>());
    add(s.manipulators, std::make_unique<TarnwickManipulatorQ>());
    auto* trigger = add(s.manipulators, std::make_unique<TarnwickManipulatorTrigger>());

    // Links come last, when all the entities they name are listed in the scene. The order of the
    // calls fixes the order of the passengers: the circle holds the oscillator, then the comment;
    // the AB holds the trigger, then the path's handle. A failing ASSERT leaves only this
    // function, not the test that called it.
    ASSERT_TRUE(circle->attach(osc, s));
    ASSERT_TRUE(circle->attach(comment, s));
    ASSERT_TRUE(ab->attach(trigger, s));
    ASSERT_TRUE(ab->attach(&*path->handles[1], s)); // a handle of another transporter
    ASSERT_TRUE(path->attach(smp, s));
    if (rooms > 0) {
        // The pointer from the block above is out of scope, so the room is reached by its index:
        // it was the fourth generator added.
        ASSERT_TRUE(path->attach(s.generators[3].get(), s)); // the room
    }
}

// Two scenes count as equal when these texts are equal. That covers what save writes and nothing
// else, so tests check pointers and players separately.
std::string saved_text(const TarnwickScene& s) {
    JSONObject out;
    s.save(out);
    return out.serialize(2);
}

} // namespace

TEST_F(SceneJSONTest, EveryKindWithRoomsTwoDeepAndPassengersLoadsBackEqual) {
    TarnwickScene original;
    // Two levels of rooms give three planes, each with its own lists and passenger links.
    fill_plane(original, 2, context());
    const std::string first = saved_text(original);

    TarnwickScene loaded;
    // The original stays alive during this load, and the loaded entities still get the same ids:
    // ids are settled within the scene being loaded, not against other scenes in memory.
    ASSERT_TRUE(loaded.load(*parse(first), context()));
    EXPECT_EQ(saved_text(loaded), first);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.problems().empty()) << log.problems().front();

    // the links are real pointers again, and the rooms hold their planes and views
    const auto* circle = loaded.transporters[0].get();
    ASSERT_EQ(circle->passengers.size(), 2u);
    EXPECT_EQ(circle->passengers[0], loaded.generators[0].get());
    EXPECT_EQ(circle->passengers[1], loaded.comments[0].get());
    auto* path = dynamic_cast<TarnwickTransporterPath*>(loaded.transporters[2].get());
    // The AB stands before the path in the list, yet its passenger is a handle of that path. Such
    // a link can only be made once all transporters of the plane are built.
    EXPECT_EQ(loaded.transporters[1]->passengers[1], path->handles[1].get());
    auto* room = dynamic_cast<TarnwickGeneratorRoom*>(loaded.generators[3].get());
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->text, "inner2");
    EXPECT_EQ(room->scene.view.scale, 2.5f);
    EXPECT_EQ(room->scene.view.pan.y, 4.0f);
    auto* inner_room = dynamic_cast<TarnwickGeneratorRoom*>(room->scene.generators[3].get());
    ASSERT_NE(inner_room, nullptr);
    // The innermost plane was filled with rooms = 0: oscillator, sampler and speech, but no room.
    EXPECT_EQ(inner_room->scene.generators.size(), 3u);
    EXPECT_TRUE(inner_room->scene.transporters[0]->is_attached(inner_room->scene.generators[0].get()));
    auto* sampler = dynamic_cast<TarnwickGeneratorSampler*>(loaded.generators[1].get());
    // JSON carries only the sample's name; the player is there because the load found "tone"
    // through the context's lookup.
    ASSERT_NE(sampler->player, nullptr);
    EXPECT_EQ(sampler->sample_name, "tone");

    // ids: all kept, and the counter lies above them
    std::vector<TarnwickEntity*> all, before;
    loaded.collect_all_entities(all);
    original.collect_all_entities(before);
    // Both scenes are collected in the same order, so equal sizes allow the ids to be compared
    // index by index. The ASSERT guards the indexing of the second vector.
    ASSERT_EQ(all.size(), before.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->id, before[i]->id);
    // Strictly below the counter: the next entity constructed takes the counter's value and must
    // not meet an id in use.
    for (auto* e : all) EXPECT_LT(e->id, next_entity_id);
}

TEST_F(SceneJSONTest, EmptyFormsAndFamiliesOfAnotherType) {
    TarnwickScene empty;
    // Pins the exact layout: the five family keys in alphabetical order, each written even when
    // its list is empty, indented by two spaces.
    EXPECT_EQ(saved_text(empty), "{\n  \"comments\": [],\n  \"generators\": [],\n  \"listeners\": [],\n"
                                 "  \"manipulators\": [],\n  \"transporters\": []\n}");
    // A missing family key counts as an empty list and, unlike a key of the wrong type, gives no
    // warning.
    EXPECT_TRUE(empty.load(JSONObject(), context()));
    EXPECT_TRUE(log.problems().empty());

    // a family key of another type warns and is skipped; a non-object element too
    TarnwickScene s;
    EXPECT_TRUE(s.load(*parse(R"({"generators": 5, "listeners": [3, {"type":"listener","id":3}]})"), context()));
    EXPECT_EQ(s.listeners.size(), 1u);
    // One warning for the number in place of the generators array, one for the 3 inside the
    // listeners. The valid listener after it still loads.
    EXPECT_EQ(log.problems().size(), 2u);
}

// Elements that are not objects are skipped, but an object of unknown type gives up the whole
// load: the scene ends up empty and the id counter where it was. A missing type, or one that is
// not a string, is reported as ''.
TEST_F(SceneJSONTest, UnknownTypeFailsTheWholeLoadAndClears) {
    struct Case {
        const char* text;
        const char* warning;
    } cases[] = {
        {R"({"generators":[{"type":"generator_oscillator"},{"type":"generator_theremin"}]})",
         "unknown generator type: 'generator_theremin'"},
        {R"({"generators":[{"type":"generator_oscillator"}],"listeners":[{"id":4}]})", "unknown listener type: ''"},
        {R"({"transporters":[{"type":"transporter_spiral"}]})", "unknown transporter type: 'transporter_spiral'"},
        {R"({"manipulators":[{"type":7}]})", "unknown manipulator type: ''"},
        // a failure inside a room reaches the top
        {R"({"listeners":[{"type":"listener"}],"generators":[{"type":"generator_room","room":
             {"generators":[{"type":"generator_room","room":{"listeners":[{"type":"ear"}]}}]}}]})",
         "unknown listener type: 'ear'"},
    };
    for (const Case& c : cases) {
        log.clear();
        TarnwickScene s;
        s.listeners.push_back(std::make_unique<TarnwickListener>()); // held before: cleared too
        // Read after the listener above is made, because constructing an entity advances the
        // counter.
        const int32_t counter = next_entity_id;
        EXPECT_FALSE(s.load(*parse(c.text), context())) << c.text;
        std::vector<TarnwickEntity*> left;
        s.collect_all_entities(left);
        // Collecting goes into rooms and handles as well, so an empty result means that nothing
        // survived at any depth.
        EXPECT_TRUE(left.empty()) << c.text;
        EXPECT_TRUE(log.contains(c.warning)) << c.text;
        // Holds also in the first two cases, where a valid oscillator stands before the bad
        // element: entities of a failed load use up no ids.
        EXPECT_EQ(next_entity_id, counter) << c.text;
    }
}

TEST_F(SceneJSONTest, CommentsLoadWhateverTheirTypeSays) {
    TarnwickScene s;
    // The first element names a generator type and the second has no keys at all; both become
    // comment boxes, because the type is not consulted for this family.
    ASSERT_TRUE(s.load(*parse(R"({"comments":[{"type":"generator_room","text":"hi","id":9}, {}]})"), context()));
    ASSERT_EQ(s.comments.size(), 2u);
    EXPECT_EQ(s.comments[0]->text, "hi");
    EXPECT_EQ(s.comments[0]->id, 9);
}

TEST_F(SceneJSONTest, PassengerLinksAreCheckedOneByOne) {
    TarnwickScene s;
    // Transporter 10 asks for six passengers and keeps two. 1 is accepted; 77 does not exist; 10
    // is the transporter itself; 11 is its own handle; the second 1 already rides; 20 is accepted.
    // A bad link costs only that link, so the load succeeds.
    ASSERT_TRUE(s.load(*parse(R"({
        "generators": [{"type":"generator_oscillator","id":1}],
        "transporters": [
            {"type":"transporter_ab","id":10,"handle_a_id":11,"handle_b_id":12,"passengers":[1, 77, 10, 11, 1, 20]},
            {"type":"transporter_circle","id":20,"passengers":[10]},
            {"type":"transporter_circle","id":30,"passengers":[40, -1]}
        ],
        "comments": "not an array"
    })"), context()));
    const auto& ab = *s.transporters[0];
    ASSERT_EQ(ab.passengers.size(), 2u);
    EXPECT_EQ(ab.passengers[0]->id, 1);
    // Links are made in the order of the transporters. 10 takes 20 first, so when 20 then asks for
    // 10 its link is the one refused.
    EXPECT_EQ(ab.passengers[1]->id, 20);
    EXPECT_TRUE(s.transporters[1]->passengers.empty()); // 20 rides 10 already: the reverse is a loop
    EXPECT_TRUE(log.contains("passenger with id 77 not found. connection is dropped."));
    EXPECT_TRUE(log.contains("passenger with id 10 cannot ride transporter 10 ( itself or a loop ). connection is dropped."));
    EXPECT_TRUE(log.contains("passenger with id 11 cannot ride transporter 10 ( itself or a loop )"));
    // A repeated passenger gets the same message as a loop, and its first link stays.
    EXPECT_TRUE(log.contains("passenger with id 1 cannot ride transporter 10 ( itself or a loop )")); // twice
    EXPECT_TRUE(log.contains("passenger with id 10 cannot ride transporter 20 ( itself or a loop )"));
    EXPECT_TRUE(log.contains("passenger with id 40 not found"));
    // The -1 in the list of transporter 30, read as 32 unsigned bits: 4294967296 - 1.
    EXPECT_TRUE(log.contains("passenger with id 4294967295 not found")); // printed unsigned
}

// Each transporter reads its passengers from its own element, also when an
// element before it was skipped.
TEST_F(SceneJSONTest, SkippedTransporterElementDoesNotShiftPassengers) {
    TarnwickScene s;
    // "junk" is element 0 but yields no transporter, so the circle with id 20 is element 1 and
    // transporters[0]. Pairing elements and transporters by index would give the circle with id 30
    // the list [1]. The two lists name different generators so that such a shift is seen.
    ASSERT_TRUE(s.load(*parse(R"({
        "generators": [{"type":"generator_oscillator","id":1},{"type":"generator_oscillator","id":2}],
        "transporters": [ "junk",
            {"type":"transporter_circle","id":20,"passengers":[1]},
            {"type":"transporter_circle","id":30,"passengers":[2]}
        ]})"), context()));
    ASSERT_EQ(s.transporters.size(), 2u);
    ASSERT_EQ(s.transporters[0]->passengers.size(), 1u);
    EXPECT_EQ(s.transporters[0]->passengers[0]->id, 1);
    ASSERT_EQ(s.transporters[1]->passengers.size(), 1u);
    EXPECT_EQ(s.transporters[1]->passengers[0]->id, 2);
}

TEST_F(SceneJSONTest, MissingSampleLoadsSilentAndTheLoadSucceeds) {
    TarnwickScene s;
    // A sample that cannot be found is a warning, not a failure: the generator stays in the scene
    // with a null player.
    ASSERT_TRUE(s.load(*parse(R"({"generators":[{"type":"generator_sampler","sample_name":"gone"}]})"), context()));
    EXPECT_TRUE(log.contains("sample 'gone' not found. generator is loaded but stays silent."));
    auto* sampler = dynamic_cast<TarnwickGeneratorSampler*>(s.generators[0].get());
    EXPECT_EQ(sampler->player, nullptr);
    JSONObject again;
    s.save(again);
    // The name is kept although nothing was found for it, so saving such a scene does not lose the
    // reference. The searched text has no spaces because serialize(0) writes the compact form.
    EXPECT_NE(again.serialize(0).find("\"sample_name\":\"gone\""), std::string::npos);

    // without a lookup the sample is not found either
    TarnwickLoadContext none;
    // The factory returns a temporary unique_ptr that dies at the end of this full expression, so
    // the player has to be read inside it.
    EXPECT_EQ(dynamic_cast<TarnwickGeneratorSampler*>(
                  load_generator(*parse(R"({"type":"generator_sampler","sample_name":"tone"})"), none).get())
                  ->player,
              nullptr);
}

TEST_F(SceneJSONTest, FactoriesChooseTheClassByType) {
    const TarnwickLoadContext c = context();
    struct Case {
        const char* type;
        const char* display_name;
    } generators[] = {{"generator_oscillator", "Generator Oscillator"},
                      {"generator_sampler", "Generator Sampler"},
                      {"generator_speech", "Generator Speech"},
                      {"generator_room", "Room"}};
    for (const Case& k : generators) {
        // The element holds nothing but its type, so each class must also load with all its other
        // keys missing.
        auto e = load_generator(*parse(std::string("{\"type\":\"") + k.type + "\"}"), c);
        ASSERT_NE(e, nullptr) << k.type;
        EXPECT_EQ(e->type_id(), k.type);
        EXPECT_EQ(e->display_name(), k.display_name);
        EXPECT_EQ(e->sample_rate, rate);
    }
    EXPECT_TRUE(log.contains("sample '' not found. generator is loaded but stays silent."));
    // The sampler's warning about its missing name is expected. Clearing it here lets the last
    // check of the test demand that all the later loads are silent.
    log.clear();
    for (const char* t : {"listener", "listener_stereo"}) {
        EXPECT_EQ(load_listener(*parse(std::string("{\"type\":\"") + t + "\"}"))->type_id(), t);
    }
    for (const char* t : {"manipulator_pitch", "manipulator_radius", "manipulator_cutoff", "manipulator_volume",
                          "manipulator_q", "manipulator_trigger"}) {
        EXPECT_EQ(load_manipulator(*parse(std::string("{\"type\":\"") + t + "\"}"))->type_id(), t);
    }
    for (const char* t : {"transporter_circle", "transporter_ab", "transporter_path"}) {
        auto tr = load_transporter(*parse(std::string("{\"type\":\"") + t + "\"}"), c);
        EXPECT_EQ(tr->type_id(), t);
        EXPECT_EQ(tr->sample_rate, rate);
    }
    // the AB's handles take the two ids after its own; a path starts without handles
    const int32_t first = next_entity_id;
    auto          ab    = load_transporter(*parse(R"({"type":"transporter_ab"})"), c);
    auto*         abp   = dynamic_cast<TarnwickTransporterAB*>(ab.get());
    EXPECT_EQ(abp->id, first);
    EXPECT_EQ(abp->handle_a.id, first + 1);
    EXPECT_EQ(abp->handle_b.id, first + 2);
    EXPECT_TRUE(dynamic_cast<TarnwickTransporterPath*>(
                    load_transporter(*parse(R"({"type":"transporter_path"})"), c).get())
                    ->handles.empty());
    // a room keeps the context's lookup for its nested load; the speech has its player
    auto room = load_generator(*parse(R"({"type":"generator_room"})"), c);
    // The cast is needed because a function object converts to bool only explicitly.
    EXPECT_TRUE(static_cast<bool>(dynamic_cast<TarnwickGeneratorRoom*>(room.get())->sample_lookup));
    auto speech = load_generator(*parse(R"({"type":"generator_speech"})"), c);
    EXPECT_NE(dynamic_cast<TarnwickGeneratorSpeech*>(speech.get())->player, nullptr);
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(SceneJSONTest, LoadViewStartsFromDefaultsAndBoundsNumbers) {
    struct Case {
        const char* text;
        float       x, y, scale;
        bool        play;
        bool        warns;
    } cases[] = {
        {R"({"scale":0.05})", 0, 0, 0.1f, true, false},
        {R"({"pan":{"x":3,"y":-4},"scale":2,"play":false})", 3, -4, 2, false, false},
        {R"({"pan":{"x":null,"y":1e39},"scale":null})", 0, 0, 1, true, true},
        {R"({"pan":{"x":1e30,"y":5},"scale":1e30})", max_scene_coordinate, 5, max_loaded_view_scale, true, true},
        {R"({"pan":7})", 0, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        log.clear();
        // The view starts with values that are not the defaults. A key the text leaves out must
        // therefore be reset to pan 0, scale 1 or play true, not left as it was.
        TarnwickView v;
        v.pan   = {9.0f, 9.0f, 9.0f};
        v.scale = 9.0f;
        v.play  = false;
        // Scale 0.05 is raised to 0.1 without a warning, while 1e30 is cut to the upper limit with
        // one. 1e39 does not fit a float (largest about 3.4e38) and gives the default, as null
        // does. In the fourth case the valid y = 5 survives beside an x that is cut.
        load_view(v, *parse(c.text));
        EXPECT_EQ(v.pan.x, c.x) << c.text;
        EXPECT_EQ(v.pan.y, c.y) << c.text;
        // No case gives a z, yet the 9 set above must be gone: the whole pan is replaced.
        EXPECT_EQ(v.pan.z, 0.0f) << c.text;
        EXPECT_EQ(v.scale, c.scale) << c.text;
        EXPECT_EQ(v.play, c.play) << c.text;
        EXPECT_EQ(!log.problems().empty(), c.warns) << c.text;
    }
}

TEST_F(SceneJSONTest, IdsOutOfRangeMissingOrTwiceAreRenumberedWithLinksKept) {
    // Above the small ids in the text (5 and 7) and below 1048576, so the final value shows that
    // the counter was moved past the largest id kept.
    next_entity_id = 500;
    TarnwickScene s;
    // Two generators keep their ids: the first 5 and 1048576. The second 5, -1, 2147483647, 1e20
    // and the missing id are replaced. The path's first point repeats 5 and is renumbered too, and
    // its second point has no id.
    ASSERT_TRUE(s.load(*parse(R"({
        "generators": [{"type":"generator_oscillator","id":5},
                       {"type":"generator_oscillator","id":5},
                       {"type":"generator_oscillator","id":-1},
                       {"type":"generator_oscillator","id":2147483647},
                       {"type":"generator_oscillator","id":1e20},
                       {"type":"generator_oscillator"},
                       {"type":"generator_oscillator","id":1048576}],
        "transporters": [{"type":"transporter_path","id":7,"points":[{"x":0,"y":0,"id":5},{"x":1,"y":1}],
                          "passengers":[5, 1048576]}]
    })"), context()));
    std::vector<TarnwickEntity*> all;
    s.collect_all_entities(all);
    std::set<int32_t> ids;
    for (auto* e : all) {
        EXPECT_TRUE(is_valid_entity_id(e->id)) << e->id;
        // insert().second is false when the id is already in the set, which reveals a duplicate
        // among generators, path and handles together.
        EXPECT_TRUE(ids.insert(e->id).second) << "twice: " << e->id;
        EXPECT_LT(e->id, next_entity_id);
    }
    EXPECT_EQ(s.generators[0]->id, 5);
    EXPECT_EQ(s.generators[6]->id, 1048576);
    // One above the largest id in the scene, 1048576 + 1.
    EXPECT_EQ(next_entity_id, 1048577);
    // "passengers": [5] meant the last holder of 5 in the scene's map, the path's first point
    auto* path = s.transporters[0].get();
    ASSERT_EQ(path->passengers.size(), 1u); // the point is the path's own handle: refused
    EXPECT_EQ(path->passengers[0], s.generators[6].get());
    EXPECT_TRUE(log.contains("with the duplicate id 5 gets id"));
    EXPECT_TRUE(log.contains("without a valid id gets id"));

    // a saved and reloaded scene keeps the settled ids
    const std::string first = saved_text(s);
    TarnwickScene     again;
    // The first load logged its renumberings; without this the last check would find those
    // messages.
    log.clear();
    ASSERT_TRUE(again.load(*parse(first), context()));
    EXPECT_EQ(saved_text(again), first);
    EXPECT_FALSE(log.contains("gets id"));
}

// A passenger list names entities by the ids their elements hold, also ids
// the load has to renumber: the links follow the renumbering.
TEST_F(SceneJSONTest, PassengersNamedByIdsOutOfRangeFollowTheRenumbering) {
    TarnwickScene s;
    // Both circles and the AB name entities by ids that cannot be kept. -5 read as unsigned is
    // 4294967291, right next to the AB's handle_a_id 4294967290, so the last circle must still
    // find the transporter and not its handle.
    ASSERT_TRUE(s.load(*parse(R"({
        "generators": [{"type":"generator_oscillator","id":4294967295},
                       {"type":"generator_oscillator","id":0},
                       {"type":"generator_oscillator","id":3000000}],
        "transporters": [{"type":"transporter_circle","id":7,"passengers":[4294967295, 0]},
                         {"type":"transporter_ab","id":-5,"handle_a_id":4294967290,"handle_b_id":9,
                          "passengers":[3000000]},
                         {"type":"transporter_circle","id":8,"passengers":[-5]}]
    })"), context()));
    const auto& circle = *s.transporters[0];
    ASSERT_EQ(circle.passengers.size(), 2u);
    EXPECT_EQ(circle.passengers[0], s.generators[0].get());
    EXPECT_EQ(circle.passengers[1], s.generators[1].get());
    ASSERT_EQ(s.transporters[1]->passengers.size(), 1u);
    EXPECT_EQ(s.transporters[1]->passengers[0], s.generators[2].get());
    ASSERT_EQ(s.transporters[2]->passengers.size(), 1u);
    EXPECT_EQ(s.transporters[2]->passengers[0], s.transporters[1].get());
    // Each link was resolved by the id written in the element, before or apart from the new id the
    // entity received.
    EXPECT_FALSE(log.contains("not found"));
    for (const auto& g : s.generators) EXPECT_TRUE(is_valid_entity_id(g->id)) << g->id;

    // saved with the new ids, the links come back without a renumbering
    const std::string first = saved_text(s);
    TarnwickScene     again;
    log.clear();
    ASSERT_TRUE(again.load(*parse(first), context()));
    EXPECT_EQ(saved_text(again), first);
    EXPECT_EQ(again.transporters[0]->passengers.size(), 2u);
    EXPECT_FALSE(log.contains("gets id"));
}

// A file of many entities that all carry one id loads in time linear in
// them (a quadratic search for free ids would take minutes here), up to the
// entity limit; one more, counted inside a room, is refused before any
// entity is built.
TEST_F(SceneJSONTest, ManyEntitiesOfOneIdLoadUpToTheLimitAndOneMoreIsRefused) {
    const auto comments = [](size_t n) {
        std::string text;
        // An element is 29 characters and its comma one more, so 32 per entity holds the whole
        // text without reallocation.
        text.reserve(n * 32);
        for (size_t i = 0; i < n; ++i) text += (i ? "," : "") + std::string(R"({"type":"comment_box","id":1})");
        return text;
    };
    // With the counter at 1 and all elements claiming id 1, the settled ids must be exactly 1 to
    // the limit, each used once.
    next_entity_id = 1;
    TarnwickScene full;
    ASSERT_TRUE(full.load(*parse(R"({"comments":[)" + comments(max_loaded_entities) + "]}"), context()));
    ASSERT_EQ(full.comments.size(), max_loaded_entities);
    // Indexed by id, hence one slot more than entities; slot 0 stays unused.
    std::vector<bool> seen(max_loaded_entities + 1, false);
    for (const auto& c : full.comments) {
        // Fatal on failure, since the id is used as an index into seen on the next lines.
        ASSERT_TRUE(c->id >= 1 && static_cast<size_t>(c->id) <= max_loaded_entities) << c->id;
        EXPECT_FALSE(seen[static_cast<size_t>(c->id)]) << "twice: " << c->id;
        seen[static_cast<size_t>(c->id)] = true;
    }
    full.clear();

    log.clear();
    // A value that differs from the start value of 1, so the last check can tell an untouched
    // counter from a reset one.
    next_entity_id = 7;
    TarnwickScene refused;
    // One listener, one room and limit - 1 comments inside the room make limit + 1 entities.
    // Neither plane exceeds the limit alone; only the count over the whole tree does.
    EXPECT_FALSE(refused.load(*parse(R"({"listeners":[{"type":"listener","id":1}],"generators":[)"
                                     R"({"type":"generator_room","id":1,"room":{"comments":[)" +
                                     comments(max_loaded_entities - 1) + "]}}]}"),
                              context()));
    EXPECT_TRUE(log.contains("more than 100000 entities, the most a project holds. the scene is not loaded."));
    EXPECT_FALSE(log.contains("gets id")); // nothing was built to renumber
    EXPECT_TRUE(refused.listeners.empty());
    EXPECT_EQ(next_entity_id, 7);
}

TEST_F(SceneJSONTest, RoomsDeeperThan32LevelsAreDropped) {
    std::string text = R"({"listeners":[{"type":"listener"}]})";
    // Wraps the text from the inside out: after 100 turns the single listener lies under 100
    // rooms.
    for (int i = 0; i < 100; ++i) text = R"({"generators":[{"type":"generator_room","room":)" + text + "}]}";
    TarnwickScene s;
    ASSERT_TRUE(s.load(*parse(text), context()));
    int            depth = 0;
    TarnwickScene* plane = &s;
    // Walks down one room per turn and stops at the first plane without generators. That is the
    // plane of the 32nd room, whose own room was dropped, so the listener at the bottom is not
    // reached; the load as a whole still succeeds.
    while (!plane->generators.empty()) {
        plane = plane->generators[0]->nested_scene();
        ASSERT_NE(plane, nullptr);
        ++depth;
    }
    EXPECT_EQ(depth, max_loaded_room_depth);
    EXPECT_TRUE(log.contains("room nested deeper than 32 levels is dropped"));
}

// Listeners keep caches by generator id: a large id among many listeners
// would ask for gigabytes, so the ids are packed; a tree too big even packed
// is refused.
TEST_F(SceneJSONTest, IdsArePackedWhenListenerCachesWouldGrowHuge) {
    // Generator ids count down from first_generator_id and listener ids count up from 1, so the
    // first generator has the largest generator id and the two families may share ids.
    auto scene_text = [](int listeners, int generators, int first_generator_id) {
        std::string text = R"({"generators":[)";
        for (int i = 0; i < generators; ++i) {
            text += (i ? "," : "") + std::string(R"({"type":"generator_oscillator","id":)") +
                    std::to_string(first_generator_id - i) + "}";
        }
        text += R"(],"listeners":[)";
        for (int i = 0; i < listeners; ++i) {
            text += (i ? "," : "") + std::string(R"({"type":"listener","id":)") + std::to_string(i + 1) + "}";
        }
        return text + "]}";
    };
    next_entity_id = 1;
    TarnwickScene packed;
    // Each of the 100 listeners would need a cache reaching up to max_entity_id for a single
    // generator. Packing brings this down to two entries per listener.
    ASSERT_TRUE(packed.load(*parse(scene_text(100, 1, max_entity_id)), context()));
    EXPECT_TRUE(log.contains("entity ids renumbered 1 .. 101"));
    // Generators are numbered first because the caches are indexed by their ids: the one generator
    // gets 1, the 100 listeners get 2 to 101, and the counter goes on at 102.
    EXPECT_EQ(packed.generators[0]->id, 1);
    EXPECT_EQ(packed.listeners[99]->id, 101);
    EXPECT_EQ(next_entity_id, 102);
    packed.prepare_caches();
    // Largest generator id plus one: entry 0 is unused and entry 1 belongs to the generator.
    EXPECT_EQ(packed.listeners[0]->smoothed_weights.size(), 2u);

    TarnwickScene refused;
    // Packing cannot help here: 3000 generators need ids up to 3000, so 3000 listeners with 3001
    // entries each still make about nine million.
    EXPECT_FALSE(refused.load(*parse(scene_text(3000, 3000, 3000)), context()));
    EXPECT_TRUE(log.contains("the scene is not loaded"));
    EXPECT_TRUE(refused.listeners.empty());
    EXPECT_EQ(next_entity_id, 102);
}
