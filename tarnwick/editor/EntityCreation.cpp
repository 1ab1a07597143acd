// The creation commands: see EntityCreation.h.
//
// Every variant follows one order (log, construct, append, place, radius,
// caches) so that a project reloaded from its file rebuilds the same entity:
// the loader constructs the same classes and only then reads the values.
#include "tarnwick/editor/EntityCreation.h"
#include "tarnwick/scene/EntityLabel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/EntityDeletion.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/Rooms.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GeneratorSpeech.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/ManipulatorKinds.h"
#include "tarnwick/scene/ManipulatorTrigger.h"
#include "tarnwick/scene/MusicalScales.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/SampleNames.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/TransporterPath.h"
#include "velumo/core/Logging.h"
#include "velumo/core/Random.h"
#include "velumo/runtime/AudioQueries.h"

namespace tarnwick {

// Turns create commands into entities of the room being edited. create_variant maps a command and
// a number to one function, which builds the entity, hands it to a list of current_scene and gives
// it its place. A path instead grows over several add_path_point calls, which share creating_path,
// creating_path_handle_index and this flag. end_pending_operations closes that path, or deletes it
// when it is too short, and then resets the editor's references.
bool path_insert_front = false;

namespace {

constexpr float new_entity_radius = 100.0f;

float device_rate() { return static_cast<float>(velumo::get_audio_sample_rate()); }

// steps 3 to 6 of every generator, listener and manipulator variant
template <class List, class T>
T* place_new(List& list, std::unique_ptr<T> entity, bool set_radius) {
    // The raw pointer is taken first because the move below leaves `entity` null; from then on the
    // list owns the object and `e` only borrows it.
    T* e = entity.get();
    list.push_back(std::move(entity));
    e->set_position(mouse_scene_snapped);
    if (set_radius) e->set_radius(new_entity_radius);
    root_scene.prepare_caches();
    return e;
}

// M needs a default constructor and must derive from SceneManipulator. The bare new gets its owner
// inside add_manipulator.
template <class M>
void create_manipulator(const char* message) {
    velumo::console(message);
    add_manipulator(new M());
}

} // namespace

// Takes ownership: the pointer must come from new and belong to no other owner, and the caller
// must not delete it.
void add_manipulator(SceneManipulator* manipulator) {
    place_new(current_scene->manipulators, std::unique_ptr<SceneManipulator>(manipulator), true);
}

void create_listener(bool stereo) {
    velumo::console(stereo ? "creating stereo listener" : "creating listener");
    std::unique_ptr<TarnwickListener> listener;
    if (stereo) {
        listener = std::make_unique<TarnwickListenerStereo>();
    } else {
        listener = std::make_unique<TarnwickListener>();
    }
    // The radius flag is false, so a listener keeps the radius its constructor gave it.
    place_new(current_scene->listeners, std::move(listener), false);
}

void create_pitch_manipulator() { create_manipulator<TarnwickManipulatorPitch>("creating pitch manipulator"); }
void create_radius_manipulator() { create_manipulator<TarnwickManipulatorRadius>("creating radius manipulator"); }
void create_cutoff_manipulator() { create_manipulator<TarnwickManipulatorCutoff>("creating cutoff manipulator"); }
void create_volume_manipulator() { create_manipulator<TarnwickManipulatorVolume>("creating volume manipulator"); }
void create_q_manipulator() { create_manipulator<TarnwickManipulatorQ>("creating q manipulator"); }
void create_trigger_manipulator() { create_manipulator<TarnwickManipulatorTrigger>("creating trigger manipulator"); }

// Splits k into whole octaves q and a scale degree j. With the seven steps 0 2 4 5 7 9 11, k = 9
// gives q = 1 and j = 2, so the note is root + 24 + 12 + 4 = root + 40. In a five-step scale k = 5
// gives j = 0, the first step one octave higher. k must not be negative, since j would then be a
// negative index.
int oscillator_note(int k, int scale_index, int root) {
    const auto&                 scales = named_scales();
    const std::vector<uint8_t>* steps  = nullptr;
    if (scale_index >= 0 && static_cast<size_t>(scale_index) < scales.size()) {
        steps = &scales[static_cast<size_t>(scale_index)].semitones;
    }
    const int n = steps != nullptr ? static_cast<int>(steps->size()) : 0;
    // Covers both an index outside the scale list and a scale without steps, and keeps the
    // division below from dividing by zero; every k then yields the same note.
    if (n == 0) return root + 24;
    const int q = k / n;
    const int j = k - q * n;
    return root + 24 + 12 * q + (*steps)[static_cast<size_t>(j)];
}

// Does the work of place_new by hand, because the pitch is set between placing the entity and
// preparing the caches.
void create_oscillator_generator() {
    velumo::console("creating oscillator generator");
    auto  owned = std::make_unique<TarnwickGeneratorOscillator>(device_rate());
    auto* osc   = owned.get();
    current_scene->generators.push_back(std::move(owned));
    osc->set_position(mouse_scene_snapped);

    // random(1, 10) may round up to 10 itself; the draw stays within 1..9
    const int                     k = std::clamp(static_cast<int>(velumo::random(1.0f, 10.0f)), 1, 9);
    const TarnwickGlobalSettings& s = global_settings();
    const int                     note = oscillator_note(k, s.scale, s.root);
    // Equal temperament: note 69 sounds at s.tune and each 12 notes double it, so with a tune of
    // 440 note 81 gives 880 and note 57 gives 220.
    const float frequency = s.tune * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
    // what a reload would keep: the loader clamps the stored frequency the same way
    osc->pitch_record.base = std::clamp(frequency, 0.0f, osc->frequency_limit());

    osc->set_radius(new_entity_radius);
    root_scene.prepare_caches();
}

void create_sampler_generator() {
    velumo::console("creating sampler generator");
    const std::vector<std::string> names = sample_names();
    // Returns before anything is constructed, so the scene stays as it was; it also guarantees
    // that names[b] below exists.
    if (names.empty()) {
        velumo::warning("no sample loaded: cannot create a sampler generator");
        osd_message("NO SAMPLE LOADED: ADD WAV OR MP3 FILES TO THE SAMPLES FOLDER, THEN CTRL+r");
        return;
    }
    const std::string& wanted = global_settings().sample;
    // Index 0 is the fallback: when the wanted sample is not among the loaded names, the first one
    // is used.
    size_t             b      = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted) {
            b = i;
            break;
        }
    }
    auto sampler = std::make_unique<TarnwickGeneratorSampler>(device_rate());
    // install_player gives the sample its amplitude, whole section and listener, and starts it
    if (auto player = find_sample(names[b])) sampler->install_player(std::move(player));
    place_new(current_scene->generators, std::unique_ptr<TarnwickGenerator>(std::move(sampler)), true);
}

void create_speech_generator() {
    velumo::console("creating speech generator");
    auto speech = std::make_unique<TarnwickGeneratorSpeech>(device_rate());
    // The speech is rendered while the generator is still outside the scene, before place_new
    // appends it.
    speech->render_speech();
    place_new(current_scene->generators, std::unique_ptr<TarnwickGenerator>(std::move(speech)), true);
}

void create_circle_transporter() {
    velumo::console("creating circle transporter");
    auto circle = std::make_unique<TarnwickTransporterCircle>(device_rate());
    auto* c     = circle.get();
    current_scene->transporters.push_back(std::move(circle));
    c->set_position(mouse_scene_snapped);
    c->set_radius(new_entity_radius);
}

// With snapping on, a grid of 64 gives 200 / 64 = 3.125, rounded to 3 cells, so 192; a grid of 80
// gives 2.5, rounded up to 3 cells, so 240.
float ab_handle_offset(bool snap, float grid) {
    constexpr float offset = 200.0f;
    // Written as !(grid > 0) so that a NaN grid is caught along with zero and negative ones; an
    // infinite grid also falls back to 200.
    if (!snap || !(grid > 0.0f) || !std::isfinite(grid)) return offset;
    const float cells = std::round(offset / grid); // halves away from zero
    // A grid of 200 or more gives one cell. Without this case a grid of 500 would round 0.4 down
    // to no cells and put B on top of A.
    return offset / grid > 1.0f ? grid * cells : grid;
}

void create_ab_transporter() {
    velumo::console("creating AB transporter");
    const TarnwickGlobalSettings& s = global_settings();
    const Vec3  a{mouse_scene_snapped.x, mouse_scene_snapped.y, 0.0f};
    // B lies to the right of A at the same height. While snapping, the offset is a whole number of
    // cells, so B is on the grid whenever A is.
    const Vec3  b{a.x + ab_handle_offset(s.snap, s.grid), a.y, 0.0f};
    current_scene->transporters.push_back(std::make_unique<TarnwickTransporterAB>(device_rate(), a, b));
}

// A variant's number is its position in these tables, so reordering a row changes what the user's
// number creates. Paths have no row here; they start in add_path_point.
bool create_variant(unsigned command, int variant) {
    using Action = void (*)();
    static const Action listeners[]    = {[] { create_listener(false); }, [] { create_listener(true); }};
    static const Action generators[]   = {create_oscillator_generator, create_sampler_generator, create_room,
                                          create_speech_generator};
    static const Action manipulators[] = {create_pitch_manipulator,  create_radius_manipulator,
                                          create_cutoff_manipulator, create_volume_manipulator,
                                          create_trigger_manipulator, create_q_manipulator};
    static const Action transporters[] = {create_circle_transporter, create_ab_transporter};

    // Takes each table by reference so that std::size sees its own length, and rejects negative
    // numbers before the cast would turn them into huge ones. True means that the function ran,
    // not that an entity was added: the sampler variant may return early for want of samples.
    auto run = [variant](const auto& actions) {
        if (variant < 0 || static_cast<size_t>(variant) >= std::size(actions)) return false;
        actions[static_cast<size_t>(variant)]();
        return true;
    };
    switch (command) {
    case cmd::CREATE_LISTENER: return run(listeners);
    case cmd::CREATE_GENERATOR: return run(generators);
    case cmd::CREATE_MANIPULATOR: return run(manipulators);
    case cmd::CREATE_TRANSPORTER: return run(transporters);
    default: return false;
    }
}

void add_path_point() {
    // Opens the undo step before the path changes. Once a step of this kind is pending, later
    // clicks join it, so the points of one hold form one step. A new path has no entity to name
    // yet, hence the empty label.
    if (pending_undo != pending_undo_always && frame_update_seams.begin_undo_step) {
        const std::string label = creating_path != nullptr ? "EXTEND " + entity_label(*creating_path) : "";
        frame_update_seams.begin_undo_step(pending_undo_always, label);
    }
    if (creating_path != nullptr) {
        // At the front the new handle takes the current index and pushes the old one back, so
        // index 0 stays 0 for the next click. Otherwise it goes one further: index 2 of three
        // handles inserts at 3, the end.
        const int k  = path_insert_front ? creating_path_handle_index : creating_path_handle_index + 1;
        const int at = std::min(k, static_cast<int>(creating_path->handles.size()));
        creating_path->insert_handle(at, mouse_scene_snapped);
        creating_path_handle_index = k;
    } else {
        velumo::console("creating path transporter");
        auto  owned = std::make_unique<TarnwickTransporterPath>(device_rate());
        auto* path  = owned.get();
        current_scene->transporters.push_back(std::move(owned));
        creating_path          = path;
        // Fills in the label that was left empty when the step was opened, now that there is a
        // path to name.
        pending_snapshot.label = "CREATE " + entity_label(*path);
        path->insert_handle(static_cast<int>(path->handles.size()), mouse_scene_snapped);
        // Index 0 is the handle just inserted, so the second click goes in at 1, behind it.
        path_insert_front          = false;
        creating_path_handle_index = 0;
    }
    velumo::console("added point ", creating_path->handles.size(), " to path");
}

void end_pending_operations() {
    end_audition();
    if (creating_path != nullptr) {
        const size_t n = creating_path->handles.size();
        if (n < 2) {
            velumo::console("CREATE PATH aborted: a path needs at least 2 points");
            // Keeps the pointer for the deletion, since creating_path is cleared first. The
            // pending step and its snapshot are discarded too, so an aborted path leaves no undo
            // step behind.
            TarnwickEntity* path = creating_path;
            creating_path        = nullptr;
            pending_undo         = pending_undo_none;
            pending_snapshot     = UndoSnapshot{};
            // The path is looked up in the current room's list, so this has to run before
            // current_scene changes to another room; delete_entity destroys the path, and `path`
            // must not be used afterwards.
            if (delete_entity(current_scene->transporters, path)) current_scene->prepare_caches();
        } else {
            velumo::console("CREATE PATH finished with ", n, " points");
        }
        creating_path = nullptr;
    }
    if (TarnwickTextEditable* text = editing_text()) {
        // The step is committed before the edit is closed, and only when it is a text step; a
        // pending step of another kind is left as it is.
        if (pending_undo == pending_undo_text_edit) commit_pending_undo();
        text->end_edit();
    }
    // Unlike clear_editor_references, this also leaves global parameter mode, but keeps
    // current_scene and room_stack, so the user stays in the same room.
    parameter_target      = nullptr;
    global_parameter_mode = false;
    pending_create        = nullptr;
    current_entity        = nullptr;
    grabbed_entity        = nullptr;
    hover_suspended       = false;
    selection.clear();
    rect_select_active = false;
}

} // namespace tarnwick
