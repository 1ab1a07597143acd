#pragma once
// TarnwickScene: one plane of the scene tree. It owns the entities placed on
// it in five lists by family, and the view the editor last looked at it with;
// a room's generator holds a further scene, so scenes nest.
//
// Lists keep insertion order, which is the order of ticking, saving and
// drawing; an empty entry is skipped everywhere. After every structural
// change (an entity created, deleted, loaded or moved in or out)
// `prepare_caches` runs on the main thread before the next tick, so the tick
// itself never allocates.
//
// Threads: everything here runs under `scene_mutex`; `begin_block` and `tick`
// on the audio thread, all else on the main thread. Nothing here locks, and
// nothing here is atomic.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/LoadContext.h"
#include "tarnwick/scene/SceneManipulator.h"
#include "tarnwick/scene/SceneMembership.h"
#include "tarnwick/scene/Transporter.h"

namespace velumo {
class JSONObject;
}

namespace tarnwick {

struct TarnwickView {
    Vec3  pan{0.0f, 0.0f, 0.0f}; // z stays 0
    float scale = 1.0f;
    bool  play  = true;
};

class TarnwickScene : public SceneMembership {
public:
    std::vector<std::unique_ptr<TarnwickGenerator>>   generators;
    std::vector<std::unique_ptr<TarnwickListener>>    listeners;
    std::vector<std::unique_ptr<TarnwickTransporter>> transporters;
    std::vector<std::unique_ptr<TarnwickCommentBox>>  comments;
    std::vector<std::unique_ptr<SceneManipulator>>    manipulators;
    TarnwickView view;
    float        last_left  = 0.0f;
    float        last_right = 0.0f;

    TarnwickScene() = default;
    ~TarnwickScene() override;
    TarnwickScene(const TarnwickScene&)            = delete;
    TarnwickScene& operator=(const TarnwickScene&) = delete;

    // Destroys every entity (transporters first, so no passenger list outlives
    // its passengers' owner by surprise); view and last outputs stay.
    void clear();
    // exchanges the five lists and the views; the last outputs stay
    void swap(TarnwickScene& other);
    // this plane's entries, no recursion: generators, listeners, transporters,
    // manipulators, comments
    void collect_entities(std::vector<TarnwickEntity*>& out) const;
    // every entity reachable from here, each followed by its handles and then
    // by its nested scene's contents, depth first
    void collect_all_entities(std::vector<TarnwickEntity*>& out) const;
    // main thread, after every structural change: sizes the listeners' and
    // manipulators' per-generator caches (rooms prepare their nested scenes)
    void prepare_caches();
    // audio thread, once per device buffer: listener peaks to 0, then generators
    void begin_block();
    // rewinds every transporter and restarts every generator of this plane
    void restart();
    // rewinds the transporters of this plane and of all nested planes; no
    // generator is restarted
    void restart_transporters();
    // Moves e into the same list of target. False for null, target == this, or
    // an entity this plane does not list. The caller prepares both caches.
    bool move_entity(TarnwickEntity* e, TarnwickScene& target);

    // One output sample: transporters move and carry their passengers,
    // manipulators write into freshly cleared generator inputs, triggered
    // one-shot transporters rewind, generators render, listeners hear. left,
    // right and mono are set (mono counts a stereo listener's both sides).
    // With `stage_ns`, adds the nanoseconds of the four stages to counters 0..3.
    void tick(bool playing, float& left, float& right, float& mono, uint64_t* stage_ns = nullptr);

    // SceneMembership: whether e stands in one of the five lists
    bool lists(const TarnwickEntity& e) const override;

    // The five arrays "generators", "listeners", "transporters", "comments" and
    // "manipulators" (all five, empty ones too), each entity by its own save.
    void save(velumo::JSONObject& out) const;
    // Appends the stored entities (SceneJSON.cpp has the rules). True when
    // every entity was created; otherwise the scene is cleared (entities it
    // held before included) and false. Reads no view (see load_view).
    bool load(const velumo::JSONObject& in, const TarnwickLoadContext& context);
};

// Rooms nest at most this many levels in a loaded file; deeper rooms are
// dropped. The editor makes none deeper.
constexpr int max_loaded_room_depth = 32;
// how many levels of rooms the scene holds: 0 without rooms, 1 when its rooms hold none
int room_levels(const TarnwickScene& scene);
// A loaded tree holds at most this many entities: elements of the five
// lists and path points, rooms' contents included. Far above any project
// made by hand; a file past it is refused before anything is built.
constexpr size_t max_loaded_entities = 100000;
// the largest zoom a loaded view keeps
constexpr float max_loaded_view_scale = 10000.0f;

// Reads a view object: pan x and y (z 0), scale at least 0.1, play; a
// missing key gives its default, not the previous value. Numbers that are not
// finite leave the default, with a warning.
void load_view(TarnwickView& view, const velumo::JSONObject& in);
// "pan" {"x", "y"} and "scale", and "play" when `with_play`
void save_view(const TarnwickView& view, velumo::JSONObject& out, bool with_play);

} // namespace tarnwick
