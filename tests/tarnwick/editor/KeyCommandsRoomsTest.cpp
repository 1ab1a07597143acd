// Rooms from the keyboard: their labels, entering and leaving them with
// each scene's view kept and solo ended, and a path being made finished
// before a room is entered.
#include <gtest/gtest.h>

#include <vector>

#include "KeyCommandsFixture.h"
#include "tarnwick/editor/EntityCreation.h"
#include "tarnwick/editor/Rooms.h"
#include "tarnwick/scene/GeneratorRoom.h"

using namespace tarnwick;
using tarnwick_test::KeyCommandsTest;
using tarnwick_test::press;

// ---- rooms ----------------------------------------------------------------------------

TEST_F(KeyCommandsTest, RoomLabels) {
    TarnwickGeneratorRoom room(48000.0f);
    struct Case {
        int         id;
        const char* name;
        const char* label;
    } cases[] = {{7, "", "ROOM[007]"}, {1234, "", "ROOM[1234]"}, {7, "drums", "drums"}};
    for (const auto& c : cases) {
        room.id   = c.id;
        room.text = c.name;
        EXPECT_EQ(room_label(room), c.label);
    }
}

TEST_F(KeyCommandsTest, EnteringAndLeavingRoomsKeepsEachView) {
    next_entity_id = 7;
    mouse_scene_snapped = Vec3{16.0f, 32.0f, 0.0f};
    create_room();
    auto* outer = dynamic_cast<TarnwickGeneratorRoom*>(root_scene.generators.back().get());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->position()->x, 16.0f);

    // nothing happens without a room under the mouse, or in the root scene
    create_listener(false);
    current_entity = root_scene.listeners.back().get();
    log.clear();
    press('e');
    press('E');
    EXPECT_EQ(current_scene, &root_scene);
    EXPECT_TRUE(log.console().empty());

    view_pan  = ViewPan{5.0f, 6.0f, 0.0f};
    view_zoom = 2.0f;
    solo      = true;
    current_entity = outer;
    press('e');
    EXPECT_EQ(current_scene, &outer->scene);
    EXPECT_EQ(room_stack, std::vector<TarnwickGeneratorRoom*>{outer});
    EXPECT_EQ(last_line(), "ENTER ROOM ROOM[007]");
    EXPECT_FALSE(solo);
    EXPECT_EQ(view_zoom, 1.0f) << "a new room shows at zoom 1";
    EXPECT_EQ(view_pan.x, 0.0f);
    EXPECT_EQ(current_entity, nullptr);

    // a room inside the room, with its own view
    view_pan  = ViewPan{-3.0f, 4.0f, 0.0f};
    view_zoom = 0.5f;
    create_room();
    auto* inner       = dynamic_cast<TarnwickGeneratorRoom*>(outer->scene.generators.back().get());
    inner->text       = "drums";
    current_entity    = inner;
    press('e');
    EXPECT_EQ(last_line(), "ENTER ROOM drums");
    view_zoom = 3.0f;
    solo      = true;
    press('E');
    EXPECT_EQ(last_line(), "LEAVE ROOM drums");
    EXPECT_EQ(current_scene, &outer->scene);
    EXPECT_FALSE(solo);
    EXPECT_EQ(view_pan.x, -3.0f);
    EXPECT_EQ(view_zoom, 0.5f);
    press('E');
    EXPECT_EQ(last_line(), "LEAVE ROOM ROOM[007]");
    EXPECT_EQ(current_scene, &root_scene);
    EXPECT_TRUE(room_stack.empty());
    EXPECT_EQ(view_pan.x, 5.0f);
    EXPECT_EQ(view_pan.y, 6.0f);
    EXPECT_EQ(view_zoom, 2.0f);

    // entering the inner room again shows the view it was left with
    current_entity = outer;
    press('e');
    current_entity = inner;
    press('e');
    EXPECT_EQ(view_zoom, 3.0f);
}

TEST_F(KeyCommandsTest, EnteringARoomFinishesAPathFirst) {
    auto* room = new TarnwickGeneratorRoom(48000.0f);
    root_scene.generators.emplace_back(room);
    add_path_point();
    ASSERT_NE(creating_path, nullptr);
    current_entity = room;
    enter_room();
    EXPECT_EQ(creating_path, nullptr);
    EXPECT_TRUE(root_scene.transporters.empty());
    EXPECT_TRUE(logged("CREATE PATH aborted: a path needs at least 2 points"));
    EXPECT_EQ(current_scene, &room->scene);
}
