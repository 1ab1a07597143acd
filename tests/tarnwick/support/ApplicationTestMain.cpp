// `main` of the application's unit test programs: every test case starts from
// the application state a fresh process has, whatever the case before it
// left behind, so the cases pass alone (CTest's one process per case) and
// all together in one process alike.
#include <gtest/gtest.h>

#include "tarnwick/app/ApplicationReset.h"

namespace {

class ApplicationStateReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { tarnwick::reset_application_state(); }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ApplicationStateReset);
    return RUN_ALL_TESTS();
}
