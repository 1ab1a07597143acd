#pragma once
// A library listener whose shutdown is all it does: every hook of the frame
// is left empty, for the listeners that tests and test sketches make to
// watch the run's end.
#include "velumo/runtime/LibraryListener.h"

namespace velumo_test {

class ShutdownOnlyListener : public velumo::LibraryListener {
public:
    void setup_pre() override {}
    void setup_post() override {}
    void update() override {}
    void draw_pre() override {}
    void draw_post() override {}
    void event(const velumo::FrameworkEvent&) override {}
    void event_in_update_loop(velumo::FrameworkEvent&) override {}
};

} // namespace velumo_test
