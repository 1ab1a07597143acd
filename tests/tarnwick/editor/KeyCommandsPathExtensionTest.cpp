// Extending a path from one of its handles: the clicks insert their points
// where the handle was, in an open and a closed path, and with Caps Lock on
// (the key held while clicking is still the path's own).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyCommandsFixture.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/TransporterPath.h"

using namespace tarnwick;
using tarnwick_test::KeyCommandsTest;
using tarnwick_test::typed;
using tarnwick_test::under_caps_lock;

// ---- path extension -------------------------------------------------------------------

TEST_F(KeyCommandsTest, PathExtensionInsertsWhereTheHandleWas) {
    struct Case {
        bool        closed;
        size_t      at;
        const char* line;
        std::vector<float> xs; // handle x after two clicks at 100 and 200
        bool        caps_lock = false; // n pressed and held under Caps Lock: the framework hands over 'N'
    } cases[] = {
        {false, 0, "extending path transporter at point 1", {200, 100, 0, 10, 20}},
        {true, 0, "extending path transporter at point 1", {0, 100, 200, 10, 20}},
        {false, 1, "extending path transporter at point 2", {0, 10, 100, 200, 20}},
        {false, 1, "extending path transporter at point 2", {0, 10, 100, 200, 20}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.caps_lock ? ", Caps Lock on" : ""));
        root_scene.clear();
        reset_editor_state();
        log.clear();
        auto* path   = new TarnwickTransporterPath(48000.0f);
        path->closed = c.closed;
        root_scene.transporters.emplace_back(path);
        for (float x : {0.0f, 10.0f, 20.0f}) path->insert_handle(static_cast<int>(path->handles.size()), {x, 0, 0});
        current_entity            = path->handles[c.at].get();
        const KeyEventState n_key = c.caps_lock ? under_caps_lock('n') : typed('n');
        key_pressed(n_key);
        EXPECT_EQ(creating_path, path);
        EXPECT_TRUE(logged(c.line));
        for (float x : {100.0f, 200.0f}) {
            mouse_scene_snapped = Vec3{x, 0.0f, 0.0f};
            mouse_pressed(n_key, true);
        }
        std::vector<float> xs;
        for (const auto& h : path->handles) xs.push_back(h->position()->x);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(pending_snapshot.label, "EXTEND " + entity_label(*path));
        creating_path = nullptr;
    }
}
