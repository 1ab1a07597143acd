// `main` of the application's unit test programs: every test case starts from
// the application state a fresh process has, whatever the case before it
// left behind, so the cases pass alone (CTest's one process per case) and
// all together in one process alike.
//
// A case run as the child of FreshProcess.h gets no reset: it checks the
// state of the process as it came.
//
// A fresh process has every seam empty; set-up fills most of them with parts
// that need a window. A case starts with the ones the units reach without
// one, as they are in the program: the lifecycle hooks' real parts, the
// frame's OSC requests and undo step, and keyboard selection's first step.
#include <gtest/gtest.h>

#include "tarnwick/app/ApplicationReset.h"
#include "tarnwick/app/SeamWiring.h"
#include "tarnwick/editor/FrameUpdate.h"
#include "tarnwick/editor/ModeToggles.h"
#include "tarnwick/editor/Selection.h"
#include "tarnwick/project/OSCControl.h"
#include "tarnwick/support/FreshProcess.h"

namespace {

class ApplicationStateReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        tarnwick::reset_application_state();
        tarnwick::connect_lifecycle_seams();
        tarnwick::frame_update_seams.apply_osc_requests = &tarnwick::apply_osc_requests;
        tarnwick::frame_update_seams.begin_undo_step    = &tarnwick::open_undo_step;
        tarnwick::select_next_entity                    = [] { tarnwick::cycle_current_entity(1); };
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!tarnwick_test::in_fresh_process())
        testing::UnitTest::GetInstance()->listeners().Append(new ApplicationStateReset);
    return RUN_ALL_TESTS();
}
