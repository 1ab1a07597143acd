// A project that ships with the program (its data folder carries the
// marker) is never written into: SAVE puts a copy in the projects folder
// and says so on screen, and RECORD puts its take in the resource folder's
// recordings, even where the shipped folder is read-only.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/Recorder.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/support/LogLines.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using tarnwick_test::Project;
using tarnwick_test::has_line;
using tarnwick_test::snapshot;
using velumo_test::LogCapture;

// A project in a data folder that carries the marker ships with the
// program, and the next build copies it over again (a repository tracks it):
// SAVE puts the user's work in the projects folder, never into the data
// folder, and says on screen that the copy is the open project now. This
// holds for any checkout's demo, not only the one the build came from.
TEST_F(Project, SavingAShippedProjectWritesItIntoTheProjectsFolder) {
    const fs::path demo     = checkout_demo();
    const fs::path data     = demo.parent_path();
    const fs::path untitled = data / "untitled-2020-01-01_00-00-00.tarnwick"; // SAVE would move such a folder
    fs::copy(demo, untitled, fs::copy_options::recursive);
    const auto shipped = snapshot(data);

    struct Case {
        const char* what;
        fs::path    folder;   // the shipped project opened
        const char* typed;    // the project name at SAVE
        std::string saved_as; // the folder in `projects`; empty: a new untitled one
    };
    for (const Case& c : {Case{"first save: a named copy", demo, "demo", "demo.tarnwick"},
                          Case{"the name is taken: a new one", demo, "demo", ""}, Case{"no name: a new one", demo, "", ""},
                          Case{"an untitled shipped folder: copied, not moved", untitled, "song", "song.tarnwick"}}) {
        SCOPED_TRACE(c.what);
        bool opened = false;
        quietly([&] { opened = open_project(c.folder.string()); });
        ASSERT_TRUE(opened);
        const size_t shipped_entities = entity_count();
        project_name_text.text        = c.typed;
        {
            MainThreadSceneLock lock;
            root_scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
            root_scene.prepare_caches();
        }
        LogCapture log;
        screen.clear();
        rename_project();
        EXPECT_TRUE(log.problems().empty() || c.saved_as.empty()) << log.problems().front();
        EXPECT_TRUE(has_line(log.console(), "'" + c.folder.string() + "' ships with the program: saving it in the projects folder"));
        // the user, who looks at the window and not the log, learns where the work went and what is open now
        ASSERT_GE(screen.size(), 3u);
        EXPECT_EQ(screen.front(), "SHIPPED PROJECT: SAVING A COPY IN THE PROJECTS FOLDER");
        EXPECT_EQ(screen[screen.size() - 2], "SAVED");
        EXPECT_EQ(screen.back(), "NOW EDITING THE COPY: " + project_path);
        EXPECT_EQ(fs::path(project_path).parent_path(), projects) << project_path;
        if (c.saved_as.empty()) {
            EXPECT_TRUE(is_untitled_project(project_path)) << project_path;
        } else {
            EXPECT_EQ(project_path, (projects / c.saved_as).string());
        }
        EXPECT_EQ(snapshot(data), shipped);
        const std::string saved = project_path;
        quietly([&] { opened = open_project(saved); });
        EXPECT_TRUE(opened);
        EXPECT_EQ(entity_count(), shipped_entities + 1);
    }
    // the copy is the user's own: it saves in place
    quietly([&] { open_project((projects / "demo.tarnwick").string()); });
    quietly([] { rename_project(); });
    EXPECT_EQ(project_path, (projects / "demo.tarnwick").string());

    // and nothing writes into a shipped folder directly either
    LogCapture log;
    screen.clear();
    EXPECT_FALSE(save_project(demo.string()));
    EXPECT_TRUE(log.contains("'" + demo.string() + "' ships with the program: nothing is written into it"));
    EXPECT_EQ(screen, std::vector<std::string>{"SAVE FAILED"});
    EXPECT_EQ(snapshot(data), shipped);
}

// RECORD while a shipped project is open writes nothing into it: the take
// goes to the resource folder's recordings, as an untitled project's does,
// whole, and the line on screen names that folder. Where the shipped folder
// is read-only (an installed program) the take is made all the same.
TEST_F(Project, ARecordingOfAShippedProjectGoesToTheResourceFolder) {
    const fs::path    demo       = checkout_demo();
    const fs::path    data       = demo.parent_path();
    const fs::path    recordings = dir / "resource" / "recordings";
    const std::string resources  = resource_folder;
    resource_folder              = (dir / "resource").string();
    ASSERT_TRUE(quietly_true([&] { return open_project(demo.string()); }));

    // a second of sound; what is wrong with the take, or "" when it is whole where the lines say
    const auto record = [&]() -> std::string {
        LogCapture log;
        osd_lines.clear();
        start_recording_at(48000, std::time(nullptr));
        if (!recorder.is_recording()) return "no recording started: " + ::testing::PrintToString(log.problems());
        std::vector<float> left(4800, 0.25f), right(4800, -0.5f);
        for (int i = 0; i < 10; ++i) recorder.write(left.data(), right.data(), 4800);
        stop_recording();
        const fs::path take = recorder.path;
        if (take.parent_path() != recordings) return "recorded into " + take.string();
        if (!has_line(log.console(), "RECORD on: '" + take.string() + "'")) return "no RECORD on line";
        if (!has_line(log.console(), "'" + demo.string() + "' ships with the program: recording into '" +
                                         recordings.string() + "'"))
            return "no line about the shipped project";
        if (std::find(osd_lines.begin(), osd_lines.end(), "RECORD ON: INTO '" + recordings.string() + "'") ==
            osd_lines.end())
            return "the screen does not name the folder";
        SF_INFO  info{};
        SNDFILE* wav = sf_open(take.c_str(), SFM_READ, &info);
        if (wav == nullptr) return "the take does not open";
        std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
        const sf_count_t   read = sf_readf_float(wav, frames.data(), info.frames);
        sf_close(wav);
        if (read != 48000 || info.channels != 2 || frames[0] != 0.25f || frames.back() != -0.5f)
            return "the take is not whole: " + std::to_string(read) + " frames";
        return "";
    };

    const auto before = snapshot(data);
    EXPECT_EQ(record(), "");
    EXPECT_EQ(snapshot(data), before);

    // read-only, for a user whom permissions bind
    for (const fs::path& p : {dir.path(), dir / "other-checkout"}) velumo_test::open_folder_to_everyone(p.c_str());
    fs::create_directories(recordings);
    for (const fs::path& p : {dir / "resource", recordings}) fs::permissions(p, fs::perms::all);
    for (const fs::path& p : {data, demo, demo / "samples"})
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const auto read_only = snapshot(data);
    const auto whole     = velumo_test::run_without_root([&] { return record().empty(); });
    const auto after     = snapshot(data);
    for (const fs::path& p : {data, demo, demo / "samples"}) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
    resource_folder = resources;
    if (!whole) GTEST_SKIP() << "cannot give up root";
    EXPECT_TRUE(*whole);
    EXPECT_EQ(after, read_only);
}
