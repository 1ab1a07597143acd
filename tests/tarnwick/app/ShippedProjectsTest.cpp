// Which projects the program counts as shipped once set-up has wired the
// project code: the build's data folder and the source tree's, whose demo
// the help's example opens, so SAVE never rewrites a file the next build
// ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestPaths.h"
#include "tarnwick/app/SetupHook.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectSave.h"
#include "velumo/core/PathUtils.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

class ShippedProjects : public ::testing::Test {
protected:
    void SetUp() override { connect_project_contexts(); }
    void TearDown() override { project_context = ProjectContext{}; }
};

TEST_F(ShippedProjects, TheBuildsAndTheSourceTreesDemoAreShipped) {
    struct Case {
        const char* what;
        std::string folder;
        bool        shipped;
    };
    velumo_test::TempDir elsewhere;
    const fs::path       source = velumo_test::source_dir();
    for (const Case& c : {
             Case{"the build's demo", velumo::dataPath("demo.tarnwick"), true},
             Case{"the source tree's demo", (source / "data" / "demo.tarnwick").string(), true},
             Case{"the source tree's demo, named by its file",
                  (source / "data" / "demo.tarnwick" / "project.json").string(), true},
             Case{"the source tree's demo through '..'", (source / "tests" / ".." / "data" / "demo.tarnwick").string(),
                  true},
             Case{"a project beside the source tree's data folder", (source / "data-2" / "a.tarnwick").string(), false},
             Case{"a project of the user's", (elsewhere / "mine.tarnwick").string(), false},
         }) {
        EXPECT_EQ(is_shipped_project(c.folder), c.shipped) << c.what << ": " << c.folder;
    }
}

} // namespace
