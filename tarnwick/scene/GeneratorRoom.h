#pragma once
// TarnwickGeneratorRoom: a generator whose sound is a whole scene of its own.
// Every sample it ticks its nested scene and plays the scene's mono sum
// through the generator base's filter, gain and peak, so outer listeners hear
// the room as one source at its position. Rooms nest.
//
// In TRIGGERED mode a note-on fades the room out in 5 ms, rewinds the nested
// scene and fades it in again, so a trigger replays the room from its start;
// without a note-on the room is frozen: its nested scene is not ticked at
// all, which makes idle rooms nearly free. A muted room keeps its nested
// scene running and only fades its output.
//
// Threads: `render`, `set_playing`, `begin_block`, `trigger`, `release` and
// `restart` run on the audio thread inside the outer tick, under
// `scene_mutex`; the nested tick runs in the same call and needs no lock of
// its own. JSON, parameters, `prepare_caches` and `collect_nested` run on the
// main thread under the same mutex. The drawing takes `peak` atomically.
#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/LoadContext.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TextEditable.h"
#include "velumo/core/Color.h"

namespace tarnwick {

class TarnwickGeneratorRoom : public TarnwickGenerator, public TarnwickTextEditable {
public:
    TarnwickScene scene;                   // the nested plane
    float         current_output = 0.0f;   // output of the last render
    float         level          = 0.0f;   // fade of the nested signal, 0..1
    bool          note_on         = false;
    bool          restart_pending = false; // restart the nested scene once level reaches 0
    bool          playing         = true;  // the tick's flag, handed to the nested scene
    bool          clamp           = false; // nested mono sum clamped to -1..1 ("clamp")
    bool          load_ok         = true;  // whether the last load's nested scene loaded completely
    SampleLookup  sample_lookup;           // for the nested scene's next load; emptied by it
    int64_t       over_until = 0;          // milliseconds: the over-level indicator shows until then

    explicit TarnwickGeneratorRoom(float rate);
    ~TarnwickGeneratorRoom() override;

    void        draw(velumo::PGraphics& g) override;
    std::string type_id() const override { return "generator_room"; }
    std::string display_name() const override { return "Room"; }
    void        collect_nested(std::vector<TarnwickEntity*>& out) override;
    std::vector<TweakParameter> get_tweak_parameters() override;
    void        save(velumo::JSONObject& out) override;
    void        load(const velumo::JSONObject& in) override;

    float          current_sample() const override { return current_output; }
    void           render() override;
    void           set_playing(bool flag) override { playing = flag; }
    void           begin_block() override { scene.begin_block(); }
    void           prepare_caches() override { scene.prepare_caches(); }
    void           restart() override;
    void           trigger() override;
    void           release() override;
    void           reset_playback(bool immediate) override;
    TarnwickScene* nested_scene() override { return &scene; }

    // the name, or "ROOM[" + id in at least three digits + "]" without one
    std::string label() const;
};

// the room drawing's warning colour (over-level ring and "PEAK >0dB"): red 1, green 0.25, blue 0.25
velumo::PackedColor room_highlight_color();

} // namespace tarnwick
