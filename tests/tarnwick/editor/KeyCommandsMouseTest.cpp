// Deleting the selection with a key, and what the SHIFT, ALT, CTRL and
// plain clicks do to the selection, the editor and a circle transporter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyCommandsFixture.h"
#include "tarnwick/editor/EntityCreation.h"
#include "tarnwick/editor/ParameterEditor.h"
#include "tarnwick/scene/TransporterCircle.h"

using namespace tarnwick;
using tarnwick_test::KeyCommandsTest;
using tarnwick_test::typed;
using tarnwick_test::press;

// ---- selection deletion, mouse -------------------------------------------------------

TEST_F(KeyCommandsTest, DeletingTheSelection) {
    for (size_t n : {3u, 1u}) {
        root_scene.clear();
        log.clear();
        for (size_t i = 0; i < n; ++i) {
            mouse_scene_snapped = Vec3{100.0f * static_cast<float>(i), 0.0f, 0.0f};
            create_listener(false);
            selection.push_back(root_scene.listeners.back().get());
        }
        press('x');
        EXPECT_TRUE(root_scene.listeners.empty());
        EXPECT_TRUE(selection.empty());
        const std::string count = std::to_string(n);
        EXPECT_TRUE(logged("DELETE " + count + " entities"));
        EXPECT_EQ(undo_slot.label, "DELETE " + count + (n == 1 ? " ENTITY" : " ENTITIES"));
    }
}

TEST_F(KeyCommandsTest, ShiftAltCtrlAndPlainClicks) {
    mouse_scene_snapped = Vec3{0.0f, 0.0f, 0.0f};
    create_listener(false);
    TarnwickEntity* a = root_scene.listeners.back().get();
    mouse_scene_snapped = Vec3{300.0f, 0.0f, 0.0f};
    create_circle_transporter();
    auto* circle = dynamic_cast<TarnwickTransporterCircle*>(root_scene.transporters.back().get());

    mouse_scene = Vec3{2.0f, 1.0f, 0.0f};
    mouse_pressed(typed(0, 225, key_modifier_shift), false);
    EXPECT_EQ(selection, std::vector<TarnwickEntity*>{a});
    mouse_pressed(typed(0, 225, key_modifier_shift), false);
    EXPECT_EQ(selection.size(), 1u);
    EXPECT_EQ(last_line(), "SELECT 1 entities");
    mouse_pressed(typed(0, 226, key_modifier_alt), false);
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(last_line(), "SELECT 0 entities");

    // nothing under the mouse: nothing printed
    log.clear();
    mouse_scene = Vec3{5000.0f, 5000.0f, 0.0f};
    mouse_pressed(typed(0, 225, key_modifier_shift), false);
    EXPECT_TRUE(log.console().empty());

    // CTRL click opens the editor on the current entity
    ctrl_held      = true;
    current_entity = a;
    mouse_pressed(typed(0, 224), false);
    EXPECT_EQ(parameter_target, a);
    ctrl_held = false;
    leave_parameter_mode();

    // a plain click on a circle rewinds it
    circle->phase  = 0.4;
    current_entity = circle;
    mouse_pressed(typed('q'), false);
    EXPECT_EQ(circle->phase, 0.0);
}
