// The program's seams and their check: see SeamWiring.h.
#include "tarnwick/app/SeamWiring.h"

#include <functional>

#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/editor/StackExplosion.h"
#include "tarnwick/project/OSCControl.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/scene/EntityIcon.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

namespace {

// A slot added to one of these records belongs in the list below: the sizes
// stop matching until it is there.
constexpr size_t slot_size = sizeof(std::function<void()>);
// The sizes count slots by bytes, so a plain field added to a record trips these lines as well.
// Here five slots answer to five frame_update_seams rows in the list, as six do for the lifecycle
// record and eight for the project context.
static_assert(sizeof(FrameUpdateSeams) == 5 * slot_size);
static_assert(sizeof(LifecycleSeams) == 6 * slot_size);
static_assert(sizeof(ProjectContext) == 8 * slot_size);
// Five slots but two rows in the list: the other three have a fallback and may stay empty, so a
// slot added here needs a decision whether it is listed.
static_assert(sizeof(SampleLibraryContext) == 5 * slot_size);

// One row of the check. The name points at a string literal, so rows can be copied and filtered
// freely.
struct Slot {
    const char* name;
    bool        filled;
    bool        offline; // the offline render uses it (every slot is the window path's)
};

// Takes a snapshot: each `filled` is worked out at the moment of the call, so a list made before a
// connect step still shows its slots as empty. The rows are written by hand, and their order is
// the order in which empty seams are reported.
std::vector<Slot> listed_slots() {
    const FrameUpdateSeams&     f = frame_update_seams;
    const LifecycleSeams&       l = lifecycle_seams;
    const ProjectContext&       p = project_context;
    const SampleLibraryContext& s = sample_library_context;
    return {
        {"frame_update_seams.apply_osc_requests", bool(f.apply_osc_requests), false},
        {"frame_update_seams.update_stack_explosion", bool(f.update_stack_explosion), false},
        {"frame_update_seams.update_stack_markers", bool(f.update_stack_markers), false},
        {"frame_update_seams.refresh_parameter_editor", bool(f.refresh_parameter_editor), false},
        {"frame_update_seams.begin_undo_step", bool(f.begin_undo_step), false},
        {"lifecycle_seams.list_midi_ports", bool(l.list_midi_ports), false},
        {"lifecycle_seams.render_offline", bool(l.render_offline), true},
        {"lifecycle_seams.open_project", bool(l.open_project), true},
        {"lifecycle_seams.stop_recording", bool(l.stop_recording), false},
        {"lifecycle_seams.close_midi_clock_out", bool(l.close_midi_clock_out), false},
        {"lifecycle_seams.close_osc", bool(l.close_osc), false},
        {"project_context.projects_folder", bool(p.projects_folder), true},
        {"project_context.device_sample_rate", bool(p.device_sample_rate), true},
        {"project_context.end_pending_operations", bool(p.end_pending_operations), false}, // no editor offline
        {"project_context.reset_editor_state", bool(p.reset_editor_state), true},
        {"project_context.edit_in_progress", bool(p.edit_in_progress), false}, // no editor offline
        {"project_context.osd_message", bool(p.osd_message), true},
        {"project_context.update_window_title", bool(p.update_window_title), true},
        {"project_context.shipped_folders", bool(p.shipped_folders), true},
        {"sample_library_context.library_folder", bool(s.library_folder), true},
        {"sample_library_context.osd_message", bool(s.osd_message), true},
        {"stack_drag_running", stack_drag_running != nullptr, false},
        {"select_next_entity", select_next_entity != nullptr, false},
        {"entity_icon_drawer", entity_icon_drawer != nullptr, false},
    };
}

// The window path keeps the whole list of 24 rows; the offline render drops those not marked for
// it and keeps 10.
std::vector<Slot> path_slots(StartupPath path) {
    std::vector<Slot> slots = listed_slots();
    if (path == StartupPath::offline_render) std::erase_if(slots, [](const Slot& slot) { return !slot.offline; });
    return slots;
}

const char* path_name(StartupPath path) {
    return path == StartupPath::offline_render ? "offline render set-up" : "set-up";
}

} // namespace

// Replaces the whole record, so a lifecycle slot set by hand beforehand is lost.
void connect_lifecycle_seams() { lifecycle_seams = default_lifecycle_seams(); }

// Sets slots one by one and leaves the rest of the record alone: begin_undo_step is not touched
// here, yet the window path's check expects it filled.
void connect_frame_seams() {
    frame_update_seams.apply_osc_requests       = &apply_osc_requests;
    frame_update_seams.update_stack_explosion   = &update_stack_explosion;
    frame_update_seams.update_stack_markers     = &update_stack_markers;
    frame_update_seams.refresh_parameter_editor = &refresh_parameter_editor;
    // Reads drag_active each time it is asked, not once at wiring time.
    stack_drag_running                          = [] { return drag_active; };
    select_next_entity                          = [] { cycle_current_entity(1); };
}

// Assigning fresh records also empties the sample library slots that the list leaves out. The
// three seams that stand alone have no record and are reset by name.
void clear_seams() {
    frame_update_seams     = FrameUpdateSeams{};
    lifecycle_seams        = LifecycleSeams{};
    project_context        = ProjectContext{};
    sample_library_context = SampleLibraryContext{};
    stack_drag_running     = nullptr;
    select_next_entity     = nullptr;
    entity_icon_drawer     = nullptr;
}

// An empty result means that the path is fully connected.
std::vector<std::string> empty_seams(StartupPath path) {
    std::vector<std::string> names;
    for (const Slot& slot : path_slots(path)) {
        if (!slot.filled) names.emplace_back(slot.name);
    }
    return names;
}

// Counts filled and empty slots alike, so the number does not change as seams are connected.
size_t listed_seam_count(StartupPath path) { return path_slots(path).size(); }

// Only reports: an empty seam is logged and the run goes on. The summary line appears only when
// nothing is missing.
void report_empty_seams(StartupPath path) {
    const std::vector<std::string> empty = empty_seams(path);
    for (const std::string& name : empty) velumo::error(path_name(path), " left the seam '", name, "' empty");
    if (empty.empty()) velumo::console(path_name(path), ": all ", listed_seam_count(path), " seams connected");
}

} // namespace tarnwick
