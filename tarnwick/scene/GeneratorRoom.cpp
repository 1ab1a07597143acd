// The room generator: nested tick with its fades, drawing, JSON, parameters.
//
// The fades move `level` by one 5 ms step per sample. A restart waits until
// the level has reached 0, so the rewind of the nested scene is never heard.
#include "tarnwick/scene/GeneratorRoom.h"

#include <algorithm>

#include "tarnwick/scene/EmptyPlaceholder.h"
#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Color.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

TarnwickGeneratorRoom::TarnwickGeneratorRoom(float rate) : TarnwickGenerator(rate) {}

TarnwickGeneratorRoom::~TarnwickGeneratorRoom() { scene.clear(); }

void TarnwickGeneratorRoom::collect_nested(std::vector<TarnwickEntity*>& out) { scene.collect_all_entities(out); }

// ---- audio ------------------------------------------------------------------------------

void TarnwickGeneratorRoom::render() {
    // Runs first because its trigger bookkeeping may set `note_on` and `restart_pending`, which
    // the lines below read in the same sample.
    TarnwickGenerator::render();

    // At 48000 this is 1/240, so a full fade takes about 240 samples.
    const float step   = 1.0f / (0.005f * sample_rate);
    const bool  active = note_on || playback == PLAYBACK_CONTINUOUS;
    if (restart_pending) {
        level -= step;
        // From level 1 the rewind comes after about 5 ms; from level 0 it happens on this very
        // sample. The fade-in starts with the next one, as the other branch is skipped here. A
        // release during the fade-out does not cancel the rewind.
        if (!(level > 0.0f)) {
            level = 0.0f;
            scene.restart();
            restart_pending = false;
        }
    } else {
        const float target = active && !mute ? 1.0f : 0.0f;
        // The min and max stop exactly on the target. Reaching a true 0 matters, since the test
        // below stops ticking the nested scene only when the level is no longer above 0.
        level              = level < target ? std::min(level + step, target) : std::max(level - step, target);
    }

    float left = 0.0f, right = 0.0f, mono = 0.0f;
    // `active` ignores mute, so a muted room keeps its place in time. After a release the scene is
    // still ticked, with the playing flag off, until the fade ends; otherwise there would be no
    // signal left to fade.
    if (active) {
        scene.tick(playing, left, right, mono);
    } else if (level > 0.0f) {
        scene.tick(false, left, right, mono);
    } else {
        // The scene is not ticked in this state, so its last sample would otherwise stay in these
        // fields.
        scene.last_left  = 0.0f;
        scene.last_right = 0.0f;
    }
    const float m  = clamp ? std::clamp(mono, -1.0f, 1.0f) : mono;
    // Also runs with silent input, so the filter can ring out after the fade. The clamp acts
    // before filter and gain: a sum of 1.6 becomes 1 and enters at 0.5 when the level is 0.5, yet
    // the volume can still lift the output above 1.
    current_output = output_stage(level * m);
}

// Rewinds at once, without the fade that `trigger` asks for, and drops a pending restart so the
// scene is not rewound twice. A TRIGGERED room then waits in silence; a CONTINUOUS one keeps its
// level and plays on.
void TarnwickGeneratorRoom::restart() {
    TarnwickGenerator::restart();
    scene.restart();
    note_on         = false;
    restart_pending = false;
    if (playback == PLAYBACK_TRIGGERED) level = 0.0f;
}

// Sets flags only; `render` does the fade and the rewind. Several triggers before the level
// reaches 0 therefore merge into one restart.
void TarnwickGeneratorRoom::trigger() {
    note_on         = true;
    restart_pending = true;
}

void TarnwickGeneratorRoom::release() { note_on = false; }

void TarnwickGeneratorRoom::reset_playback(bool immediate) {
    note_on         = false;
    restart_pending = false;
    // Jumps to the value `render` would fade towards in the new mode, so no fade follows.
    // `playback` must already hold that mode.
    if (immediate) level = playback == PLAYBACK_TRIGGERED || mute ? 0.0f : 1.0f;
}

// ---- drawing ------------------------------------------------------------------------------

std::string TarnwickGeneratorRoom::label() const {
    if (!text.empty()) return text;
    return "ROOM[" + velumo::nf(static_cast<int>(id), 3) + "]";
}

velumo::PackedColor room_highlight_color() {
    static const velumo::PackedColor c = velumo::color_pack(1.0f, 0.25f, 0.25f, 1.0f);
    return c;
}

namespace {

velumo::PackedColor warning_color(float opacity) {
    const velumo::PackedColor c = room_highlight_color();
    if (opacity >= 1.0f) return c;
    float r, g, b, a;
    velumo::color_unpack(c, r, g, b, a);
    return velumo::color_pack(r, g, b, a * std::max(opacity, 0.0f));
}

// the text centred on x with its baseline at y
void centred_text(velumo::PGraphics& g, const std::string& text, float x, float y) {
    g.text(text, x - g.textWidth(text) / 2.0f, y);
}

} // namespace

void TarnwickGeneratorRoom::draw(velumo::PGraphics& g) {
    const float opacity = mute ? muted_icon_opacity : 1.0f;

    g.pushStyle();
    draw_generator_rings(g);
    // Takes the highest magnitude since the last drawing and leaves 0, so it is read once and kept
    // for both the warning and the ring.
    const float   p   = peak.exchange(0.0f);
    const int64_t now = velumo::millis();
    if (p > 1.0f) {
        // Holds the warning for a second after the latest over-level: a peak of 1.2 seen at 5000
        // ms shows until 6000. Turning the clamp on ends it at the next drawing.
        over_until = clamp ? 0 : now + 1000;
    } else if (clamp) {
        over_until = 0;
    }
    const bool over = over_until > now;
    const velumo::PackedColor ring = over ? warning_color(opacity) : foreground_color(opacity);
    draw_peak_ring(g, ring, p);
    g.popStyle();

    draw_entity_icon(g, *this, drawn_icon_position, opacity, 48.0f);

    g.pushStyle();
    g.textFont(application_text_font);
    g.noStroke();
    const float ascent = g.textAscent();
    const float line   = ascent + g.textDescent();
    const float x      = drawn_position.x;
    // 24 is half the icon size passed above, 4 the gap; the ascent turns the top of the text into
    // its baseline.
    float       y      = drawn_position.y + 24.0f + 4.0f + ascent;
    g.fill(foreground_color(opacity));
    centred_text(g, label(), x, y);
    if (scene.listeners.empty()) {
        y += line;
        centred_text(g, "NO LISTENER", x, y);
    }
    if (over) {
        g.fill(warning_color(opacity));
        // `y` has moved down only if NO LISTENER was drawn, so the warning takes the next free
        // line in both cases.
        centred_text(g, "PEAK >0dB", x, y + line);
    }
    g.textFont(nullptr);
    g.popStyle();
}

// ---- JSON ---------------------------------------------------------------------------------

void TarnwickGeneratorRoom::save(velumo::JSONObject& out) {
    TarnwickGenerator::save(out);
    out.setString("name", text);
    out.setBoolean("clamp", clamp);

    velumo::JSONObject room;
    velumo::JSONObject view;
    save_view(scene.view, view, false);
    room.setJSONObject("view", view);
    scene.save(room);
    // Moves the finished object instead of copying the whole nested tree; `room` must not be used
    // afterwards.
    out.put(std::string_view("room"), velumo::JSONValue::make_object(std::make_unique<velumo::JSONObject>(std::move(room))));
}

void TarnwickGeneratorRoom::load(const velumo::JSONObject& in) {
    TarnwickGenerator::load(in);
    if (in.hasKey("name")) {
        text   = in.getString("name");
        // The old cursor could lie beyond the end of a shorter new name.
        cursor = text.size();
    }
    if (in.hasKey("clamp")) clamp = in.getBoolean("clamp");
    if (!in.hasKey("room")) return;
    const velumo::JSONObject* room = in.getJSONObject("room"); // warns when not an object
    if (room == nullptr) return;

    TarnwickLoadContext context;
    context.sample_rate = sample_rate;
    // A lookup set by the caller serves one load and is then cleared; later loads fall back to
    // `find_sample` unless it is set again.
    context.find_sample = sample_lookup ? sample_lookup : SampleLookup(find_sample);
    sample_lookup       = nullptr;

    // Loading into a separate scene keeps the current one whole when the load fails; `load_ok`
    // then tells the caller. On success the swap leaves the old content in `fresh`, which is
    // destroyed on return.
    TarnwickScene fresh;
    load_ok = fresh.load(*room, context);
    if (!load_ok) return;
    if (room->hasKey("view")) {
        if (const velumo::JSONObject* view = room->getJSONObject("view")) load_view(fresh.view, *view);
    }
    scene.swap(fresh);
}

// ---- parameters ---------------------------------------------------------------------------

std::vector<TweakParameter> TarnwickGeneratorRoom::get_tweak_parameters() {
    std::vector<TweakParameter> list;
    TweakParameter              name;
    name.name   = "NAME";
    name.kind   = TweakParameter::TEXT;
    // While the name is being edited an empty text shows as empty, so the placeholder is not
    // mistaken for typed characters.
    name.format = [this] { return text.empty() && !editing ? std::string(empty_placeholder) : text; };
    list.push_back(std::move(name));
    list.push_back(playback_tweak_parameter());
    list.push_back(TweakParameter::make_bool(
        "CLAMP", [this] { return clamp; }, [this](bool on) { clamp = on; }));
    for (auto& p : generator_tweak_parameters()) list.push_back(std::move(p));
    return list;
}

} // namespace tarnwick
