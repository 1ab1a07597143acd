#pragma once
// The key and mouse hooks with a scene and no window (keys typed as
// support/TypedKeys.h types them): a fixture that puts every editor,
// view and scene global they touch back at its start value around each test,
// with the command table built and the console captured. The program's own
// select_next_entity is put back too, since other tests replace it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/KeyCommands.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/SampleNames.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/LogLines.h"
#include "tarnwick/support/TypedKeys.h"

namespace tarnwick_test {

inline std::vector<tarnwick::TarnwickEntity*> entities_of(const tarnwick::TarnwickScene& scene) {
    std::vector<tarnwick::TarnwickEntity*> out;
    scene.collect_entities(out);
    return out;
}

class KeyCommandsTest : public ::testing::Test {
protected:
    velumo_test::LogCapture log;

    // whether a console line or warning says exactly this
    bool logged(const std::string& message) const {
        return tarnwick_test::has_line(log.console(), message) || tarnwick_test::has_line(log.warnings(), message);
    }
    // the message of the last console line
    std::string last_line() const {
        const auto lines = log.console();
        if (lines.empty()) return "";
        const size_t at = lines.back().find(" : ");
        return at == std::string::npos ? lines.back() : lines.back().substr(at + 3);
    }

    void SetUp() override {
        restore();
        tarnwick::build_command_table();
        log.clear();
    }
    void TearDown() override {
        using namespace tarnwick;
        restore();
        root_scene.clear();
        root_scene.view = TarnwickView{};
        free_samples(sample_list);
    }
    static void restore() {
        using namespace tarnwick;
        reset_frame_update_state();
        reset_view();
        reset_editor_state();
        global_settings() = TarnwickGlobalSettings();
        current_scene     = &root_scene;
        room_stack.clear();
        selection.clear();
        current_entity = parameter_target = nullptr;
        global_parameter_mode             = false;
        grabbed_entity                    = nullptr;
        creating_path                     = nullptr;
        pending_create                    = nullptr;
        keyboard_select = hover_suspended = false;
        rect_select_active                = false;
        ctrl_held                         = false;
        solo                              = false;
        playing                           = true;
        mouse_scene = mouse_scene_snapped = Vec3{};
        set_sample_names_source(nullptr);
        select_next_entity = [] { cycle_current_entity(1); }; // the program's; other tests replace it
    }
};

} // namespace tarnwick_test
