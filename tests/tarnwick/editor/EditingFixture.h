/*
 * Gives editing tests a known starting point and short ways to fill a scene and forge key events.
 * SetUp and TearDown share one static restore(), so a test neither inherits state from an earlier
 * one nor leaves entities behind in the global tree. The add helpers build an entity, move it into
 * the scene's owning list and hand back a borrowed pointer, which is good until that entity is
 * removed or the scene cleared. The key helpers fill a KeyEventState without a window or a real
 * key press.
 */
#pragma once
// A clean editor and scene tree for the editing tests: every global they
// touch back at its start value before and after each test, the command
// table built, the console captured.
#include <gtest/gtest.h>

#include <memory>

#include "support/LogCapture.h"
#include "tarnwick/editor/CommandTable.h"
#include "tarnwick/editor/EditorReset.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/MousePosition.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/editor/SceneMarks.h"
#include "tarnwick/editor/Stacks.h"
#include "tarnwick/editor/UndoSlot.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "tarnwick/view/SceneDrawing.h"

namespace tarnwick_test {

class EditingFixture : public ::testing::Test {
protected:
    velumo_test::LogCapture log;

    void SetUp() override { restore(); }
    void TearDown() override { restore(); }

    static void restore() {
        using namespace tarnwick;
        build_command_table();
        // Editor references go before root_scene.clear() destroys the entities, so no global is
        // left pointing at freed memory in between.
        clear_editor_references();
        root_scene.clear();
        root_scene.view = TarnwickView{};
        reset_editor_state();
        pending_snapshot    = UndoSnapshot{};
        pending_is_creation = false;
        text_before_edit.clear();
        global_parameter_mode = false;
        keyboard_select       = false;
        hover_suspended       = false;
        value_entry.editing   = false;
        value_entry.text.clear();
        project_name_text.text.clear();
        project_name_text.editing = false;
        rect_select_active        = false;
        held_operation_label      = "-";
        reset_parameter_editor();
        global_settings() = TarnwickGlobalSettings{};
        solo              = false;
        playing           = true;
        reset_view();
        mouse_scene         = {};
        mouse_scene_snapped = {};
        // Ids restart too, so the ids a test sees do not depend on how many entities earlier tests
        // created.
        next_entity_id      = 1;
    }

    // The raw pointer is taken before the move, because the unique_ptr is null afterwards. It
    // keeps the concrete type T, which the scene's list does not.
    template <class T, class... Args>
    static T* add_generator(tarnwick::TarnwickScene& scene, tarnwick::Vec3 at, Args&&... args) {
        auto e = std::make_unique<T>(std::forward<Args>(args)...);
        e->set_position(at);
        T* raw = e.get();
        scene.generators.push_back(std::move(e));
        return raw;
    }
    static tarnwick::TarnwickGeneratorOscillator* add_oscillator(tarnwick::TarnwickScene& scene, tarnwick::Vec3 at) {
        return add_generator<tarnwick::TarnwickGeneratorOscillator>(scene, at, 48000.0f);
    }
    static tarnwick::TarnwickGeneratorRoom* add_room(tarnwick::TarnwickScene& scene, tarnwick::Vec3 at) {
        return add_generator<tarnwick::TarnwickGeneratorRoom>(scene, at, 48000.0f);
    }
    static tarnwick::TarnwickListener* add_listener(tarnwick::TarnwickScene& scene, tarnwick::Vec3 at) {
        auto e = std::make_unique<tarnwick::TarnwickListener>();
        e->set_position(at);
        auto* raw = e.get();
        scene.listeners.push_back(std::move(e));
        return raw;
    }
    static tarnwick::TarnwickTransporterCircle* add_circle(tarnwick::TarnwickScene& scene, tarnwick::Vec3 at) {
        auto  e   = std::make_unique<tarnwick::TarnwickTransporterCircle>(48000.0f, at);
        auto* raw = e.get();
        scene.transporters.push_back(std::move(e));
        return raw;
    }

    // The key is the scancode with bit 30 set, so scancode 0x50 gives key 0x40000050 and cannot
    // collide with a character key from char_key().
    static tarnwick::KeyEventState scancode_key(uint32_t scancode, uint16_t modifiers = 0) {
        tarnwick::KeyEventState k;
        k.key       = 0x40000000u | scancode;
        k.scancode  = scancode;
        k.modifiers = modifiers;
        return k;
    }
    // The cast through unsigned char keeps a char above 0x7F from sign-extending into a huge key
    // value. Shifted and unshifted key are the same here, and the scancode keeps its default.
    static tarnwick::KeyEventState char_key(char c) {
        tarnwick::KeyEventState k;
        k.key           = static_cast<unsigned char>(c);
        k.unshifted_key = k.key;
        return k;
    }
};

} // namespace tarnwick_test
