// A SAVE that fails leaves the previous project as it was: a write cut off
// by a file-size limit keeps the old project.json byte for byte, folders
// that cannot be written fail visibly, a folder sync that fails fails the
// copy, and a failed copy removes the folder it made. What killed saves
// left behind is removed by the next save of the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectPath.h"
#include "velumo/core/TextUtils.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using tarnwick_test::Project;
using tarnwick_test::snapshot;
using velumo_test::LogCapture;
using velumo_test::read_file;
using velumo_test::write_file;

TEST_F(Project, AFailedWriteKeepsThePreviousFileAndSavesAsNew) {
    build_scene();
    const fs::path folder = projects / "song.tarnwick";
    ASSERT_TRUE(save_project(folder.string()));
    const std::string before = project_json(folder);

    // the state file grows past a file-size limit: its write fails part-way
    {
        MainThreadSceneLock lock;
        for (int i = 0; i < 200; ++i) root_scene.comments.push_back(std::make_unique<TarnwickCommentBox>());
    }
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto   old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit       = saved;
    limit.rlim_cur     = before.size() + 100;
    setrlimit(RLIMIT_FSIZE, &limit);
    LogCapture log;
    screen.clear();
    const bool ok = save_project(folder.string());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(project_json(folder), before);
    EXPECT_TRUE(log.contains("could not save state to '" + (folder / "project.json").string() + "'"));
    EXPECT_EQ(screen, std::vector<std::string>{"SAVE FAILED"});
    EXPECT_EQ(project_path, folder.string());
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// A save killed before its rename leaves its temporary file; the next save
// of the folder removes it (only its own marked kind, only old ones while
// its process runs: pid 1 stands for one).
TEST_F(Project, ASaveRemovesTheTemporaryFilesThatKilledSavesLeft) {
    build_scene();
    const fs::path folder = projects / "song.tarnwick";
    ASSERT_TRUE(save_project(folder.string()));
    const auto leave = [&](const std::string& name, bool old) {
        velumo_test::write_file(folder / name, "{\"half\": ");
        if (!old) return;
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 24 * 3600, 0}};
        ::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0);
    };
    leave(".project.json.tmp-velumo-1-Ab12Cd", true);
    leave(".project.json.tmp-velumo-1-9xYz0Q", true);
    leave(".project.json.tmp-velumo-1-nowNow", false); // as young as a save writing now
    leave(".project.json.tmp-1-Ab12Cd", true);         // without the mark: not ours
    leave("notes.txt.tmp-velumo-1-Ab12Cd", true);      // not ours

    ASSERT_TRUE(save_project(folder.string()));
    EXPECT_FALSE(fs::exists(folder / ".project.json.tmp-velumo-1-Ab12Cd"));
    EXPECT_FALSE(fs::exists(folder / ".project.json.tmp-velumo-1-9xYz0Q"));
    EXPECT_TRUE(fs::exists(folder / ".project.json.tmp-velumo-1-nowNow"));
    EXPECT_TRUE(fs::exists(folder / ".project.json.tmp-1-Ab12Cd"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt.tmp-velumo-1-Ab12Cd"));
}

TEST_F(Project, FoldersThatCannotBeWrittenFailVisibly) {
    build_scene();
    LogCapture log;
    // a path longer than the system allows
    const std::string too_long = (projects / (std::string(300, 'x') + ".tarnwick")).string();
    EXPECT_FALSE(save_project(too_long));
    EXPECT_TRUE(log.contains("could not create project folder '" + velumo::quoted_name(too_long) + "': "));
    // a file where the folder should be (the failed save above made no folder that stayed)
    EXPECT_FALSE(fs::exists(projects));
    fs::create_directories(projects);
    write_file(projects / "file.tarnwick", "not a folder");
    EXPECT_FALSE(save_project((projects / "file.tarnwick").string()));
    EXPECT_EQ(read_file(projects / "file.tarnwick"), "not a folder");
    EXPECT_EQ(project_path, "");

    // a read-only project folder: the old state file stays as it was
    const fs::path folder = projects / "locked.tarnwick";
    ASSERT_TRUE(save_project(folder.string()));
    const std::string before = project_json(folder);
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    for (const fs::path& p : {dir.path() / "resource", projects, folder}) velumo_test::open_folder_to_everyone(p.c_str());
    fs::permissions(folder / "project.json", fs::perms::all, fs::perm_options::add);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const auto result = velumo_test::run_without_root([&] {
        global_settings().bpm = 140.0f;
        return !save_project(folder.string());
    });
    if (!result) GTEST_SKIP() << "cannot give up root";
    EXPECT_TRUE(*result);
    EXPECT_EQ(project_json(folder), before);
}

// A copy counts only once it is on disk: each file SAVE AS NEW copies is
// synced before the folder that names it, and every folder that gained a
// name is synced. A folder sync that fails makes the save fail: the open
// project stays the previous one, its folder as it was, and nothing of the
// failed save is left in the projects folder.
TEST_F(Project, CopiesAreSyncedAndAFailingFolderSyncFailsTheSave) {
    build_scene();
    const fs::path song = projects / "song.tarnwick";
    ASSERT_TRUE(quietly_true([&] { return save_project(song.string()); }));
    fs::create_directories(song / "recordings");
    write_file(song / "recordings" / "take.wav", "take");
    {
        velumo_test::SyncLog synced;
        LogCapture           log;
        save_as_new_project();
        const fs::path copy = project_path;
        ASSERT_NE(copy, song);
        ASSERT_TRUE(fs::is_regular_file(copy / "samples" / "kick.wav"));
        const std::vector<velumo_test::SyncCall> calls = synced.calls();
        const auto last_sync_of = [&](const fs::path& path, bool folder) {
            struct stat about{};
            ::stat(path.c_str(), &about);
            int last = -1;
            for (size_t i = 0; i < calls.size(); ++i) {
                if (calls[i].folder == folder && calls[i].result == 0 && calls[i].device == about.st_dev &&
                    calls[i].inode == about.st_ino)
                    last = static_cast<int>(i);
            }
            return last;
        };
        for (const fs::path& file : {copy / "samples" / "kick.wav", copy / "recordings" / "take.wav"}) {
            SCOPED_TRACE(file);
            const int synced_file = last_sync_of(file, false);
            EXPECT_GE(synced_file, 0) << "never synced";
            EXPECT_GT(last_sync_of(file.parent_path(), true), synced_file) << "its folder was not synced after it";
        }
        for (const fs::path& folder : {copy, projects}) EXPECT_GE(last_sync_of(folder, true), 0) << folder;
    }
    quietly([&] { open_project(song.string()); });

    const auto inside_a_new_folder = [&](const velumo_test::SyncCall& call, const std::string& below) {
        const std::string untitled = (projects / ".save-new-").string(); // built under a hidden name
        return call.folder && call.path.rfind(untitled, 0) == 0 &&
               call.path.size() >= below.size() && call.path.compare(call.path.size() - below.size(), below.size(), below) == 0;
    };
    struct Case {
        const char*                                     what;
        std::function<int(const velumo_test::SyncCall&)> fault;
        const char*                                     typed; // the name at SAVE; nullptr: SAVE AS NEW
    };
    const Case cases[] = {
        {"SAVE AS NEW: the new folder cannot be synced",
         [&](const velumo_test::SyncCall& call) {
             return inside_a_new_folder(call, "") && fs::path(call.path).parent_path() == projects ? EIO : 0;
         },
         nullptr},
        {"SAVE AS NEW: the copied samples' folder cannot be synced",
         [&](const velumo_test::SyncCall& call) { return inside_a_new_folder(call, "/samples") ? EIO : 0; }, nullptr},
        {"SAVE under a new name: the projects folder cannot be synced",
         [&](const velumo_test::SyncCall& call) { return call.folder && call.path == projects.string() ? EIO : 0; },
         "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(projects);
        quietly([&] { ASSERT_TRUE(save_project(song.string())); });
        fs::create_directories(song / "recordings");
        write_file(song / "recordings" / "take.wav", "take");
        const auto before = snapshot(projects);
        screen.clear();
        LogCapture log;
        {
            velumo_test::SyncLog failing({}, c.fault);
            if (c.typed == nullptr) {
                save_as_new_project();
            } else {
                project_name_text.text = c.typed;
                rename_project();
            }
        }
        EXPECT_EQ(project_path, song.string());
        EXPECT_EQ(screen.back(), "SAVE FAILED");
        EXPECT_TRUE(log.contains(std::strerror(EIO))) << ::testing::PrintToString(log.problems());
        EXPECT_EQ(snapshot(projects), before);
    }
}

// A save that fails under a file-size limit (a full disk) removes the folder
// it made for the new project, with what its copy had put in it, and the
// copy's warning names the cause the system gave and the name it was to take.
TEST_F(Project, AFailedSaveRemovesTheFolderItMadeAndNamesTheCause) {
    build_scene();
    const fs::path song = projects / "song.tarnwick";
    ASSERT_TRUE(quietly_true([&] { return save_project(song.string()); }));
    fs::create_directories(song / "recordings");
    write_file(song / "recordings" / "long.wav", std::string(64 * 1024, 'r')); // made before the disk filled
    {
        // the state grows past the limit too: no save can succeed
        MainThreadSceneLock lock;
        for (int i = 0; i < 200; ++i) root_scene.comments.push_back(std::make_unique<TarnwickCommentBox>());
    }
    const auto before = snapshot(projects);
    ASSERT_LT(project_json(song).size(), 16u * 1024);
    struct Case {
        const char*           what;
        std::function<void()> command;
    };
    for (const Case& c : {Case{"SAVE, which falls back to a new project", [] { rename_project(); }},
                          Case{"SAVE AS NEW", [] { save_as_new_project(); }}}) {
        SCOPED_TRACE(c.what);
        screen.clear();
        LogCapture log;
        velumo_test::under_file_size_limit(16 * 1024, c.command);
        EXPECT_EQ(project_path, song.string());
        EXPECT_EQ(screen.back(), "SAVE FAILED");
        EXPECT_TRUE(log.contains("could not copy project '" + song.string() + "' to '" + (projects / "untitled-").string()))
            << ::testing::PrintToString(log.problems());
        EXPECT_TRUE(log.contains(std::strerror(EFBIG))) << ::testing::PrintToString(log.problems());
        EXPECT_FALSE(log.contains(std::strerror(EIO))) << ::testing::PrintToString(log.problems());
        EXPECT_EQ(snapshot(projects), before);
    }
}
