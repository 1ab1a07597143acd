// Projects on disk: a save and an open give back the same project (and the
// same file again), what OPEN takes from the file (version, id counter,
// view, play), that a failed open changes nothing, NEW, every way SAVE can
// go (in place, renamed, copied, as new) and that a save that fails leaves
// the previous project.json byte for byte as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "ProjectFolderFixture.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "support/WithoutRoot.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/Recorder.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/ShippedProjects.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorRoom.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/ViewState.h"
#include "tarnwick/support/LogLines.h"
#include "velumo/core/TextUtils.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using tarnwick_test::has_line;
using velumo_test::LogCapture;
using velumo_test::read_file;
using velumo_test::TempDir;
using velumo_test::write_file;

namespace {

// a mono ramp of 480 frames
void write_sample(const fs::path& path) {
    std::vector<float> data(480);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i % 40) / 40.0f - 0.5f;
    velumo_test::write_wav(path, data);
}

// What a folder holds, entry by entry: each file's size and hash, each
// link's target, each folder, with their permissions. Equal before and after
// shows that nothing was written, added or removed below it.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code                    ec;
    if (!fs::exists(folder, ec)) return entries;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        const fs::file_status status = it->symlink_status();
        std::string&          entry  = entries[it->path().lexically_relative(folder).string()];
        if (fs::is_symlink(status)) {
            entry = "link to " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            entry = "folder";
        } else {
            const std::string bytes = read_file(it->path());
            entry = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
        }
        entry += " mode " + std::to_string(static_cast<int>(status.permissions()));
    }
    return entries;
}

class Project : public ::testing::Test {
protected:
    TempDir                  dir;
    fs::path                 projects = dir / "resource" / "projects";
    fs::path                 library  = dir / "resource" / "samples";
    std::vector<std::string> screen;
    int                      editor_resets = 0;

    void SetUp() override {
        project_context                      = ProjectContext{};
        project_context.projects_folder      = [this] { return projects.string(); };
        project_context.device_sample_rate   = [] { return 48000.0f; };
        project_context.osd_message          = [this](const std::string& t) { screen.push_back(t); };
        project_context.reset_editor_state   = [this] { ++editor_resets; };
        sample_library_context               = SampleLibraryContext{};
        sample_library_context.library_folder = [this] { return library.string(); };
        write_sample(library / "drums" / "kick.wav");
        write_sample(library / "pad.wav");
        quietly([] { new_project(); });
        screen.clear();
        editor_resets = 0;
    }
    void TearDown() override {
        tarnwick_test::reset_project_globals();
        global_settings() = TarnwickGlobalSettings{};
    }

    template <class F>
    static void quietly(F f) {
        LogCapture log;
        f();
    }
    template <class F>
    static bool quietly_true(F f) {
        LogCapture log;
        return f();
    }

    // a scene of every family, with a sampler playing the library's kick
    void build_scene() {
        MainThreadSceneLock lock;
        auto osc   = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
        osc->place = {10.0f, 20.0f, 0.0f};
        root_scene.generators.push_back(std::move(osc));
        auto sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
        sampler->install_player(find_sample("kick"));
        sampler->place = {-40.0f, 5.0f, 0.0f};
        root_scene.generators.push_back(std::move(sampler));
        root_scene.listeners.push_back(std::make_unique<TarnwickListenerStereo>());
        root_scene.transporters.push_back(std::make_unique<TarnwickTransporterCircle>(48000.0f));
        root_scene.comments.push_back(std::make_unique<TarnwickCommentBox>());
        root_scene.prepare_caches();
        global_settings().bpm = 97.0f;
        view_pan              = ViewPan{12.0f, -7.0f, 0.0f};
        view_zoom             = 2.5f;
        playing               = false;
    }

    std::string project_json(const fs::path& folder) { return read_file(folder / "project.json"); }

    // Another checkout of the repository: its data folder carries the marker
    // of shipped projects, its demo the scene of build_scene and its sample.
    fs::path checkout_demo() {
        const fs::path data = dir / "other-checkout" / "data";
        const fs::path demo = data / "demo.tarnwick";
        build_scene();
        quietly([&] { save_project(demo.string()); });
        write_file(data / shipped_marker_name, "ships");
        quietly([] { new_project(); });
        return demo;
    }

    size_t entity_count() {
        std::vector<TarnwickEntity*> all;
        root_scene.collect_all_entities(all);
        return all.size();
    }
};

} // namespace

TEST_F(Project, SaveThenOpenGivesBackTheProjectAndTheSameFile) {
    build_scene();
    const size_t  entities = entity_count();
    const int32_t counter  = next_entity_id;
    const fs::path folder  = projects / "song.tarnwick";
    auto           log     = std::make_unique<LogCapture>();
    ASSERT_TRUE(save_project(folder.string()));
    EXPECT_TRUE(log->problems().empty()) << log->problems().front();
    EXPECT_TRUE(has_line(log->console(), "saved state to '" + (folder / "project.json").string() + "'"));
    EXPECT_TRUE(has_line(log->console(), "saved project '" + folder.string() + "'"));
    log.reset();
    EXPECT_EQ(project_path, folder.string());
    EXPECT_EQ(project_name_text.text, "song");
    EXPECT_EQ(screen.back(), "SAVED");
    // the library sample the sampler plays now travels with the project, flat
    EXPECT_TRUE(fs::is_regular_file(folder / "samples" / "kick.wav"));
    EXPECT_FALSE(fs::exists(folder / "samples" / "pad.wav"));

    const std::string saved = project_json(folder);
    auto              json  = velumo::parse_json_object(saved, "project.json");
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getInt("version"), 4);
    EXPECT_EQ(json->getInt("id_counter"), counter);
    EXPECT_FALSE(json->getJSONObject("view")->getBoolean("play"));
    EXPECT_FLOAT_EQ(json->getJSONObject("view")->getFloat("scale"), 2.5f);
    // keys in byte order
    const std::vector<std::string> keys = {"comments", "generators", "global", "id_counter", "listeners",
                                           "manipulators", "transporters", "version", "view"};
    size_t at = 0;
    for (const std::string& key : keys) {
        const size_t found = saved.find("\"" + key + "\"", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }

    quietly([] { new_project(); });
    EXPECT_EQ(entity_count(), 0u);
    log = std::make_unique<LogCapture>();
    screen.clear();
    editor_resets = 0;
    ASSERT_TRUE(open_project(folder.string() + "/"));
    EXPECT_TRUE(has_line(log->console(), "opened project '" + folder.string() + "'"));
    EXPECT_EQ(screen, std::vector<std::string>{"OPENED"});
    EXPECT_EQ(editor_resets, 1);
    EXPECT_EQ(entity_count(), entities);
    EXPECT_EQ(next_entity_id, counter);
    EXPECT_FLOAT_EQ(global_settings().bpm, 97.0f);
    EXPECT_FALSE(playing);
    EXPECT_FLOAT_EQ(view_pan.x, 12.0f);
    EXPECT_FLOAT_EQ(view_pan.y, -7.0f);
    EXPECT_FLOAT_EQ(view_zoom, 2.5f);
    EXPECT_EQ(current_scene, &root_scene);
    auto* sampler = dynamic_cast<TarnwickGeneratorSampler*>(root_scene.generators[1].get());
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->sample_name, "kick");
    EXPECT_EQ(sample_list.size(), 2u); // the library's two and the project's copy of kick

    // saved again elsewhere, the file is the same
    ASSERT_TRUE(save_project((projects / "again.tarnwick").string()));
    EXPECT_EQ(project_json(projects / "again.tarnwick"), saved);
}

TEST_F(Project, WhatOpenTakesFromTheFile) {
    const fs::path folder = dir / "plain";
    fs::create_directories(folder);
    struct Case {
        const char* what;
        std::string json;
        int32_t     counter;
        bool        play;
        float       zoom;
        std::string warning;
    };
    const Case cases[] = {
        {"no version, no counter, no view", "{}", 1, true, 1.0f,
         "state file version is 0, expected 4. attempting to load anyway."},
        {"version 3, play off", R"({"version": 3, "view": {"play": false, "scale": 3}})", 1, false, 3.0f,
         "state file version is 3, expected 4. attempting to load anyway."},
        {"counter below an id in use", R"({"version": 4, "id_counter": 3, "comments": [{"type": "comment_box", "id": 7}]})",
         8, true, 1.0f, ""},
        {"counter beyond every id", R"({"version": 4, "id_counter": 9000000000})", 1, true, 1.0f, "out of range"},
        {"view not an object", R"({"version": 4, "view": 5})", 1, true, 1.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(folder / "project.json", c.json);
        next_entity_id = 50;
        LogCapture log;
        ASSERT_TRUE(open_project((folder / "project.json").string()));
        EXPECT_EQ(next_entity_id, c.counter);
        EXPECT_EQ(playing, c.play);
        EXPECT_FLOAT_EQ(view_zoom, c.zoom);
        if (!c.warning.empty()) {
            EXPECT_TRUE(log.contains(c.warning));
        }
        EXPECT_EQ(project_path, folder.string());
        EXPECT_EQ(project_name_text.text, "plain"); // a folder need not end in .tarnwick
    }
}

TEST_F(Project, AFailedOpenChangesNothing) {
    build_scene();
    const size_t  entities = entity_count();
    const int32_t counter  = next_entity_id;
    ASSERT_TRUE(save_project((projects / "kept.tarnwick").string()));
    const fs::path bad = dir / "bad";
    fs::create_directories(bad);
    struct Case {
        const char* what;
        std::string path, json, warning;
    };
    const Case cases[] = {
        {"no project.json", (dir / "none").string(), "",
         "'" + (dir / "none").string() +
             "' is not a project ( a `.tarnwick` folder holding `project.json` ). nothing changes."},
        {"empty path", "", "", "'' is not a project"},
        {"not JSON", bad.string(), "{ not json", "could not load state from '" + (bad / "project.json").string() + "'"},
        {"an array at the top", bad.string(), "[1, 2]", "could not load state from '"},
        {"an entity that cannot be built", bad.string(),
         R"({"version": 4, "generators": [{"type": "generator_oscillator", "id": 1}, {"type": "no_such_kind", "id": 2}]})",
         "could not load state from '" + (bad / "project.json").string() + "'. current state is left untouched."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.json.empty()) write_file(bad / "project.json", c.json);
        LogCapture log;
        screen.clear();
        EXPECT_FALSE(open_project(c.path));
        EXPECT_TRUE(log.contains(c.warning)) << (log.problems().empty() ? "" : log.problems().back());
        EXPECT_EQ(entity_count(), entities);
        EXPECT_GE(next_entity_id, counter); // entities built before the failure took their ids
        EXPECT_EQ(project_path, (projects / "kept.tarnwick").string());
        EXPECT_TRUE(screen.empty());
        EXPECT_FLOAT_EQ(global_settings().bpm, 97.0f);
    }
}

TEST_F(Project, NewKeepsSnapAndGridOnly) {
    build_scene();
    ASSERT_TRUE(save_project((projects / "old.tarnwick").string()));
    global_settings().snap   = false;
    global_settings().grid   = 50.0f;
    global_settings().master = 0.5f;
    screen.clear();
    LogCapture log;
    new_project();
    EXPECT_EQ(screen, std::vector<std::string>{"NEW PROJECT"});
    EXPECT_EQ(log.console().size(), 2u); // the two library samples load, nothing else is said
    EXPECT_FALSE(global_settings().snap);
    EXPECT_FLOAT_EQ(global_settings().grid, 50.0f);
    EXPECT_FLOAT_EQ(global_settings().master, 1.0f);
    EXPECT_FLOAT_EQ(global_settings().bpm, 120.0f);
    EXPECT_FALSE(app_state.snap);
    EXPECT_EQ(entity_count(), 0u);
    EXPECT_TRUE(playing);
    EXPECT_EQ(next_entity_id, 1);
    EXPECT_EQ(project_path, "");
    EXPECT_EQ(view_zoom, 1.0f);
    EXPECT_EQ(sample_list_names(), (std::vector<std::string>{"kick", "pad"}));
    EXPECT_EQ(editor_resets, 1);
}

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

TEST_F(Project, SavingInsideARoomWritesTheRootViewAsItWasLeft) {
    {
        MainThreadSceneLock lock;
        root_scene.generators.push_back(std::make_unique<TarnwickGeneratorRoom>(48000.0f));
        root_scene.prepare_caches();
        root_scene.view.pan   = Vec3{5.0f, 6.0f, 0.0f}; // stored when the room was entered
        root_scene.view.scale = 0.5f;
        auto* room            = static_cast<TarnwickGeneratorRoom*>(root_scene.generators.back().get());
        room_stack.push_back(room);
        current_scene = &room->scene;
    }
    view_pan  = ViewPan{-3.0f, 4.0f, 0.0f}; // the room's live view
    view_zoom = 3.0f;
    playing   = false;
    const fs::path folder = projects / "room.tarnwick";
    ASSERT_TRUE(save_project(folder.string()));
    auto json = velumo::parse_json_object(project_json(folder), "project.json");
    ASSERT_NE(json, nullptr);
    const velumo::JSONObject* view = json->getJSONObject("view");
    EXPECT_FLOAT_EQ(view->getJSONObject("pan")->getFloat("x"), 5.0f);
    EXPECT_FLOAT_EQ(view->getFloat("scale"), 0.5f);
    EXPECT_FALSE(view->getBoolean("play"));
    EXPECT_FLOAT_EQ(current_scene->view.scale, 3.0f); // the room keeps the view it was left with

    ASSERT_TRUE(open_project(folder.string()));
    EXPECT_EQ(current_scene, &root_scene);
    EXPECT_TRUE(room_stack.empty());
    EXPECT_FLOAT_EQ(view_zoom, 0.5f);
    EXPECT_FLOAT_EQ(view_pan.x, 5.0f);
}

// Opening and NEW while an audio thread plays the scene chunk by chunk: the
// old tree goes only under the lock, so the sanitizer sees no stale access.
TEST_F(Project, ProjectsChangeUnderAPlayingAudioThread) {
    build_scene();
    const fs::path folder = projects / "live.tarnwick";
    ASSERT_TRUE(save_project(folder.string()));
    playing = true;
    std::atomic<bool> stop{false};
    std::thread       audio([&] {
        std::vector<float> left(256), right(256);
        while (!stop.load()) render_in_chunks(scene_mutex, left.data(), right.data(), 256, 48000, nullptr);
    });
    LogCapture log;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(open_project(folder.string()));
        new_project();
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(log.errors().empty());
}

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
