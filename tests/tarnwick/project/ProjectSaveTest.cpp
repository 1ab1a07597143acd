// Every way SAVE can go: in place, under a typed name (the untitled folder
// renamed and its folder synced, a named one copied), onto a folder that
// exists, as new twice; a recording that runs through the rename of its
// folder; and the state file written only after the scene lock is let go.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ProjectFixture.h"
#include "support/LogCapture.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/Recorder.h"
#include "tarnwick/support/LogLines.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using tarnwick_test::Project;
using tarnwick_test::has_line;
using velumo_test::LogCapture;
using velumo_test::read_file;
using velumo_test::write_file;

TEST_F(Project, SaveUnderATypedName) {
    struct Case {
        const char* what;
        std::string start;  // "" untitled and never saved, "untitled", or a name
        std::string typed;
        std::string folder; // where it ends up, inside `projects`
        bool        old_kept;
    };
    const Case cases[] = {
        {"never saved, no name", "", "", "", false},
        {"never saved, a name", "", " a/b:c\\d ", "a-b-c-d.tarnwick", false},
        {"untitled folder renamed", "untitled", "song", "song.tarnwick", false},
        {"named folder copied", "first", "second", "second.tarnwick", true},
        {"same name", "first", "first", "first.tarnwick", true},
        {"dots", "first", "..", "first.tarnwick", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(projects);
        quietly([] { new_project(); });
        build_scene();
        std::string old;
        if (c.start == "untitled") {
            quietly([] { save_as_new_project(); });
            old = project_path;
        } else if (!c.start.empty()) {
            project_name_text.text = c.start;
            quietly([] { rename_project(); });
            old = project_path;
            ASSERT_EQ(old, (projects / (c.start + ".tarnwick")).string());
            fs::create_directories(fs::path(old) / "recordings");
            write_file(fs::path(old) / "recordings" / "take.wav", "take");
        }
        project_name_text.text = c.typed;
        LogCapture log;
        rename_project();
        EXPECT_TRUE(log.problems().empty()) << log.problems().front();
        if (c.folder.empty()) {
            EXPECT_TRUE(is_untitled_project(project_path)) << project_path;
        } else {
            EXPECT_EQ(project_path, (projects / c.folder).string());
        }
        EXPECT_TRUE(fs::is_regular_file(fs::path(project_path) / "project.json"));
        if (!old.empty() && old != project_path) {
            EXPECT_EQ(fs::exists(old), c.old_kept) << old;
            if (c.old_kept) { // a copy takes the recordings along
                EXPECT_EQ(read_file(fs::path(project_path) / "recordings" / "take.wav"), "take");
                EXPECT_EQ(read_file(fs::path(old) / "recordings" / "take.wav"), "take");
            }
        }
    }
}

// Naming an untitled project moves its folder: the folder that holds both
// names is synced after the move, so that the new name survives a power cut.
TEST_F(Project, NamingAnUntitledProjectSyncsTheFolderThatHoldsIt) {
    build_scene();
    quietly([] { save_as_new_project(); });
    const std::string old = project_path;
    ASSERT_TRUE(is_untitled_project(old));
    const fs::path renamed = projects / "song.tarnwick";
    project_name_text.text = "song";
    velumo_test::SyncLog synced([&] { return std::string(fs::exists(renamed) && !fs::exists(old) ? "moved" : "not yet"); });
    LogCapture log;
    rename_project();
    ASSERT_EQ(project_path, renamed.string()) << ::testing::PrintToString(log.problems());
    const std::vector<velumo_test::SyncCall> folder = synced.folder_syncs(projects.string());
    ASSERT_FALSE(folder.empty()) << "the projects folder was not synced";
    EXPECT_EQ(folder.front().seen, "moved");
}

TEST_F(Project, SaveOntoAnExistingFolderSavesAsNew) {
    build_scene();
    fs::create_directories(projects / "taken.tarnwick");
    write_file(projects / "taken.tarnwick" / "notes.txt", "someone else's");
    project_name_text.text = "taken";
    LogCapture log;
    rename_project();
    EXPECT_TRUE(log.contains("'" + (projects / "taken.tarnwick").string() +
                             "' already exists. saving as a new project instead."));
    EXPECT_TRUE(is_untitled_project(project_path));
    EXPECT_EQ(read_file(projects / "taken.tarnwick" / "notes.txt"), "someone else's");
    EXPECT_FALSE(fs::exists(projects / "taken.tarnwick" / "project.json"));
}

TEST_F(Project, SaveAsNewTwiceGivesTwoFolders) {
    build_scene();
    LogCapture log;
    save_as_new_project();
    const std::string first = project_path;
    write_file(fs::path(first) / "notes.txt", "carried");
    fs::create_directories(fs::path(first) / "recordings");
    write_file(fs::path(first) / "recordings" / "take.wav", "take");
    fs::create_symlink("take.wav", fs::path(first) / "recordings" / "latest.wav");
    save_as_new_project();
    EXPECT_NE(project_path, first);
    EXPECT_TRUE(is_untitled_project(project_path));
    EXPECT_EQ(read_file(fs::path(project_path) / "notes.txt"), "carried");
    EXPECT_EQ(read_file(fs::path(project_path) / "recordings" / "take.wav"), "take");
    EXPECT_FALSE(fs::is_symlink(fs::path(project_path) / "recordings" / "latest.wav")) << "links become their bytes";
    EXPECT_EQ(read_file(fs::path(project_path) / "recordings" / "latest.wav"), "take");
    EXPECT_TRUE(has_line(log.console(), "copied project '" + first + "' to '" + project_path + "'"));
    EXPECT_EQ(project_json(first), project_json(project_path));
}

// A recording that runs while SAVE renames the untitled folder it records
// into goes on in the renamed folder and ends there as a complete file; a
// copy of the folder (SAVE AS NEW) meanwhile leaves out the unfinished take.
TEST_F(Project, ARecordingSurvivesTheRenameOfItsUntitledFolder) {
    build_scene();
    quietly([] { save_as_new_project(); });
    const std::string untitled = project_path;
    ASSERT_TRUE(is_untitled_project(untitled));
    ASSERT_TRUE(quietly_true([&] { return start_recording_in((fs::path(untitled) / "recordings").string(), 48000,
                                                             std::time(nullptr)); }));
    const std::string name = fs::path(recorder.path).filename().string();
    std::vector<float> left(4800, 0.25f), right(4800, -0.5f);
    for (int i = 0; i < 5; ++i) recorder.write(left.data(), right.data(), 4800);

    project_name_text.text = "song";
    LogCapture log;
    rename_project();
    const fs::path song = projects / "song.tarnwick";
    ASSERT_EQ(project_path, song.string());
    EXPECT_FALSE(fs::exists(untitled));
    for (int i = 0; i < 5; ++i) recorder.write(left.data(), right.data(), 4800);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // some of it reaches the file before the save
    save_as_new_project();
    const std::string copy = project_path;
    stop_recording();

    const fs::path take = song / "recordings" / name;
    EXPECT_EQ(recorder.path, take.string());
    EXPECT_TRUE(has_line(log.console(), "RECORD off: '" + take.string() + "' ( 00:00:01 )"));
    EXPECT_TRUE(log.problems().empty()) << log.problems().front();
    SF_INFO  info{};
    SNDFILE* wav = sf_open(take.c_str(), SFM_READ, &info);
    ASSERT_NE(wav, nullptr);
    std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_float(wav, frames.data(), info.frames), 48000);
    sf_close(wav);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(frames[0], 0.25f);
    EXPECT_EQ(frames.back(), -0.5f);
    for (const auto& entry : fs::directory_iterator(song / "recordings"))
        EXPECT_EQ(entry.path().filename(), name) << "nothing else is left beside the take";
    EXPECT_TRUE(fs::is_directory(fs::path(copy) / "recordings"));
    EXPECT_FALSE(fs::exists(fs::path(copy) / "recordings" / name)) << "the copy took the unfinished take";
}

// The scene lock is held while the scene is turned into JSON, never while
// the file is written and synced: at every unlock the new state file is not
// there yet.
TEST_F(Project, SaveWritesTheFileAfterLettingGoOfTheSceneLock) {
    class WatchingLock : public SceneLock {
    public:
        fs::path          file;
        int               unlocks = 0;
        std::vector<bool> file_there_at_unlock;
        void              lock() override { scene_mutex.lock(); }
        void              unlock() override {
            ++unlocks;
            file_there_at_unlock.push_back(fs::exists(file));
            scene_mutex.unlock();
        }
        bool held_by_this_thread() const override { return scene_mutex.held_by_this_thread(); }
    };
    build_scene();
    const fs::path folder = projects / "song.tarnwick";
    WatchingLock   watch;
    watch.file = folder / "project.json";
    set_scene_lock(&watch);
    LogCapture log;
    const bool saved = save_project(folder.string());
    set_scene_lock(nullptr);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(fs::is_regular_file(watch.file));
    ASSERT_GE(watch.unlocks, 1);
    for (const bool there : watch.file_there_at_unlock) EXPECT_FALSE(there);
}
