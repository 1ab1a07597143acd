#include "tarnwick/app/ApplicationReset.h"

#include "tarnwick/app/LeaveWarningSight.h"
#include "tarnwick/app/SeamWiring.h"
#include "tarnwick/app/StartupHooks.h"
#include "tarnwick/editor/BenchmarkEnd.h"
#include "tarnwick/editor/EditorReset.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/EmptyPlaceholder.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"

namespace tarnwick {

void reset_application_state() {
    set_scene_lock(nullptr); // a case may have installed a lock of its own
    MainThreadSceneLock hold;
    // The editor's pointers go first, while what they point at still exists.
    clear_editor_references();
    // A case may have pointed the audio loop at a scene of its own (or at
    // nothing); the next one finds it on the root again, as at start-up. A
    // reverb a case installed is that case's to free.
    AudioLoopState& audio = audio_loop_state();
    audio                 = AudioLoopState{};
    audio.root_scene      = &root_scene;
    audio.current_scene   = &root_scene;
    audio.playing         = true;
    room_stack.clear();
    root_scene.clear();
    free_samples(sample_list); // no sampler is left to play from it
    next_entity_id = 1;
    project_path.clear();
    mark_project_saved(); // nothing unsaved, no quit warned
    forget_warning_frames();
    show_ops  = true;
    show_info = true;
    global_settings() = TarnwickGlobalSettings{};
    reset_view();
    reset_editor_state();
    // the editor's modes and typed texts, which NEW and OPEN keep
    keyboard_select          = false;
    hover_suspended          = false;
    hover_suspend_position   = ScreenPoint{};
    global_parameter_mode    = false;
    view_held                = false;
    held_operation_label     = empty_placeholder;
    value_entry              = TarnwickExpressionText{};
    value_entry_owner_global = false;
    project_name_text        = TarnwickTextEditable{};
    reset_parameter_editor();
    reset_frame_update_state();
    reset_startup_globals();
    reset_benchmark_end();
    clear_seams(); // set-up, or the test, connects what it uses
}

} // namespace tarnwick
