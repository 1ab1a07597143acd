// The program's seams and their check: see SeamWiring.h.
#include "tarnwick/app/SeamWiring.h"

#include <functional>

#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/StackExplosion.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/SampleLibrary.h"
#include "velumo/core/Logging.h"

namespace tarnwick {

namespace {

// A slot added to one of these records belongs in the list below: the sizes
// stop matching until it is there.
constexpr size_t slot_size = sizeof(std::function<void()>);
static_assert(sizeof(FrameUpdateSeams) == 5 * slot_size);
static_assert(sizeof(LifecycleSeams) == 6 * slot_size);
static_assert(sizeof(ProjectContext) == 7 * slot_size);
static_assert(sizeof(SampleLibraryContext) == 5 * slot_size);

struct Slot {
    const char* name;
    bool        filled;
};

std::vector<Slot> listed_slots() {
    const FrameUpdateSeams&     f = frame_update_seams;
    const LifecycleSeams&       l = lifecycle_seams;
    const ProjectContext&       p = project_context;
    const SampleLibraryContext& s = sample_library_context;
    return {
        {"frame_update_seams.apply_osc_requests", bool(f.apply_osc_requests)},
        {"frame_update_seams.update_stack_explosion", bool(f.update_stack_explosion)},
        {"frame_update_seams.update_stack_markers", bool(f.update_stack_markers)},
        {"frame_update_seams.refresh_parameter_editor", bool(f.refresh_parameter_editor)},
        {"frame_update_seams.begin_undo_step", bool(f.begin_undo_step)},
        {"lifecycle_seams.list_midi_ports", bool(l.list_midi_ports)},
        {"lifecycle_seams.render_offline", bool(l.render_offline)},
        {"lifecycle_seams.open_project", bool(l.open_project)},
        {"lifecycle_seams.stop_recording", bool(l.stop_recording)},
        {"lifecycle_seams.close_midi_clock_out", bool(l.close_midi_clock_out)},
        {"lifecycle_seams.close_osc", bool(l.close_osc)},
        {"project_context.projects_folder", bool(p.projects_folder)},
        {"project_context.device_sample_rate", bool(p.device_sample_rate)},
        {"project_context.end_pending_operations", bool(p.end_pending_operations)},
        {"project_context.reset_editor_state", bool(p.reset_editor_state)},
        {"project_context.osd_message", bool(p.osd_message)},
        {"project_context.update_window_title", bool(p.update_window_title)},
        {"project_context.shipped_folders", bool(p.shipped_folders)},
        {"sample_library_context.library_folder", bool(s.library_folder)},
        {"sample_library_context.osd_message", bool(s.osd_message)},
        {"stack_drag_running", stack_drag_running != nullptr},
        {"select_next_entity", select_next_entity != nullptr},
    };
}

} // namespace

void connect_frame_seams() {
    frame_update_seams.update_stack_explosion   = &update_stack_explosion;
    frame_update_seams.update_stack_markers     = &update_stack_markers;
    frame_update_seams.refresh_parameter_editor = &refresh_parameter_editor;
    stack_drag_running                          = [] { return drag_active; };
}

std::vector<std::string> empty_seams() {
    std::vector<std::string> names;
    for (const Slot& slot : listed_slots()) {
        if (!slot.filled) names.emplace_back(slot.name);
    }
    return names;
}

size_t listed_seam_count() { return listed_slots().size(); }

void report_empty_seams() {
    const std::vector<std::string> empty = empty_seams();
    for (const std::string& name : empty) velumo::error("set-up left the seam '", name, "' empty");
    if (empty.empty()) velumo::console("set-up: all ", listed_seam_count(), " seams connected");
}

} // namespace tarnwick
