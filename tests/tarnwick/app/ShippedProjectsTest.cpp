// Which projects the program counts as shipped once set-up has wired the
// project code: the build's data folder, and any project below a folder that
// carries the marker file, as the repository's data folder does, so no build
// rewrites a demo that some checkout tracks (its own source tree's, a second
// clone's, a moved checkout's).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestPaths.h"
#include "tarnwick/app/SetupHook.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ShippedProjects.h"
#include "velumo/core/PathUtils.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

class ShippedProjects : public ::testing::Test {
protected:
    void SetUp() override { connect_project_contexts(); }
    void TearDown() override { project_context = ProjectContext{}; }
};

TEST_F(ShippedProjects, TheBuildsAndEveryCheckoutsDemoAreShipped) {
    struct Case {
        const char* what;
        std::string folder;
        bool        shipped;
    };
    velumo_test::TempDir elsewhere;
    const fs::path       source = velumo_test::source_dir();
    // another clone of the repository: its data folder and its marker, as git checks them out
    const fs::path clone = elsewhere / "clone";
    fs::create_directories(clone / "data" / "demo.tarnwick");
    fs::copy_file(source / "data" / "demo.tarnwick" / "project.json", clone / "data" / "demo.tarnwick" / "project.json");
    fs::copy_file(source / "data" / shipped_marker_name, clone / "data" / shipped_marker_name);
    fs::create_directories(elsewhere / "mine.tarnwick");
    fs::create_directory_symlink(clone / "data" / "demo.tarnwick", elsewhere / "linked.tarnwick");
    // folders of the user's that lead into the demo through what a save writes
    const fs::path demo = clone / "data" / "demo.tarnwick";
    for (const char* name : {"json", "samples", "recordings"})
        fs::create_directories(elsewhere / (std::string(name) + ".tarnwick"));
    fs::create_symlink(demo / "project.json", elsewhere / "json.tarnwick" / "project.json");
    fs::create_directory_symlink(demo, elsewhere / "samples.tarnwick" / "samples");
    // a name the demo does not hold yet
    fs::create_directory_symlink(demo / "recordings", elsewhere / "recordings.tarnwick" / "recordings");
    for (const Case& c : {
             Case{"the build's demo", velumo::dataPath("demo.tarnwick"), true},
             Case{"the source tree's demo", (source / "data" / "demo.tarnwick").string(), true},
             Case{"the source tree's demo, named by its file",
                  (source / "data" / "demo.tarnwick" / "project.json").string(), true},
             Case{"the source tree's demo through '..'", (source / "tests" / ".." / "data" / "demo.tarnwick").string(),
                  true},
             Case{"another clone's demo", (clone / "data" / "demo.tarnwick").string(), true},
             Case{"another clone's demo, with a trailing separator", (clone / "data" / "demo.tarnwick").string() + "/",
                  true},
             Case{"a link to another clone's demo", (elsewhere / "linked.tarnwick").string(), true},
             Case{"a project beside the source tree's data folder", (source / "data-2" / "a.tarnwick").string(), false},
             Case{"a project of the user's", (elsewhere / "mine.tarnwick").string(), false},
             Case{"a project whose project.json is a link to the demo's", (elsewhere / "json.tarnwick").string(), true},
             Case{"a project whose samples lead into the demo", (elsewhere / "samples.tarnwick").string(), true},
             Case{"a project whose recordings lead to a name in the demo not made yet",
                  (elsewhere / "recordings.tarnwick").string(), true},
             Case{"no project", "", false},
         }) {
        EXPECT_EQ(is_shipped_project(c.folder), c.shipped) << c.what << ": " << c.folder;
    }
}

} // namespace
