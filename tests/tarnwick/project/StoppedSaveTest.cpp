// A save that a stop signal (a closed terminal, CTRL+C) ends: every way a
// save copies files (a library sample into the project, a whole project
// folder for SAVE AS NEW or a new name, an untitled folder renamed and then
// saved in place) ends at the stop, leaves no hidden temporary file and no
// half-filled folder, falls back to nothing and writes no line; the edits
// stay unsaved for the run's recovery copy. Loading samples ends at a stop
// too. The stop is raised before the command: the command's first check is
// where a stop that came during it would be seen.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/StopSignalScope.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/RecoveryCopy.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "velumo/core/StopSignals.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;
using velumo_test::TempDir;

namespace {

// every entry below `folder`, relative, folders marked with a trailing '/'
std::vector<std::string> entries_below(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code          ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().lexically_relative(folder).string() + (it->is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> hidden_entries_below(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const std::string& name : entries_below(folder)) {
        if (fs::path(name).filename().string().rfind('.', 0) == 0 || name.find("/.") != std::string::npos)
            hidden.push_back(name);
    }
    return hidden;
}

class StoppedSave : public ::testing::Test {
public: // the table's steps reach the fixture through a reference
    TempDir                      dir;
    fs::path                     resource = dir / "resource";
    fs::path                     projects = resource / "projects";
    fs::path                     library  = resource / "samples";
    std::vector<std::string>     screen;
    velumo_test::StopSignalScope handlers;

    void SetUp() override {
        project_context                       = ProjectContext{};
        project_context.projects_folder       = [this] { return projects.string(); };
        project_context.device_sample_rate    = [] { return 48000.0f; };
        project_context.osd_message           = [this](const std::string& t) { screen.push_back(t); };
        sample_library_context                = SampleLibraryContext{};
        sample_library_context.library_folder = [this] { return library.string(); };
        velumo_test::write_wav(library / "pad.wav", std::vector<float>(480000, 0.25f)); // a copy of some size
        quietly([] { new_project(); });
    }
    void TearDown() override {
        velumo::clear_stop_signal();
        quietly([] { new_project(); });
        free_samples(sample_list);
        project_context        = ProjectContext{};
        sample_library_context = SampleLibraryContext{};
        project_name_text.text.clear();
    }

    template <class F>
    static void quietly(F f) {
        LogCapture log;
        f();
    }

    void add_oscillator() {
        MainThreadSceneLock lock;
        root_scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
        root_scene.prepare_caches();
        note_project_change();
    }
    // a sampler playing the library's pad, which a save copies into the project
    void add_library_sampler() {
        MainThreadSceneLock lock;
        auto sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
        sampler->install_player(find_sample("pad"));
        root_scene.generators.push_back(std::move(sampler));
        root_scene.prepare_caches();
        note_project_change();
    }
    // "song", saved with a recording in it (which SAVE AS NEW copies)
    fs::path saved_song() {
        const fs::path song = projects / "song.tarnwick";
        add_oscillator();
        EXPECT_TRUE([&] {
            LogCapture log;
            return save_project(song.string());
        }());
        fs::create_directories(song / "recordings");
        velumo_test::write_file(song / "recordings" / "take.wav", std::string(1 << 20, 'r'));
        return song;
    }
};

} // namespace

TEST_F(StoppedSave, EveryCopyOfASaveEndsAtAStopAndLeavesNothingHalfDone) {
    struct Case {
        const char*                     what;
        std::function<fs::path(StoppedSave&)> prepare; // the folder the command saves; the scene edited
        std::function<void()>           command;
        std::vector<std::string>        projects_after; // entries of the projects folder after the stop
    };
    const Case cases[] = {
        {"SAVE in place, copying a library sample into the project",
         [](StoppedSave& t) {
             const fs::path song = t.saved_song();
             t.add_library_sampler();
             return song;
         },
         [] { rename_project(); },
         {"song.tarnwick/", "song.tarnwick/project.json", "song.tarnwick/recordings/",
          "song.tarnwick/recordings/take.wav"}},
        {"SAVE AS NEW, copying the project folder",
         [](StoppedSave& t) {
             const fs::path song = t.saved_song();
             t.add_oscillator();
             return song;
         },
         [] { save_as_new_project(); },
         {"song.tarnwick/", "song.tarnwick/project.json", "song.tarnwick/recordings/",
          "song.tarnwick/recordings/take.wav"}},
        {"SAVE under a new name, copying the project folder",
         [](StoppedSave& t) {
             const fs::path song = t.saved_song();
             t.add_oscillator();
             project_name_text.text = "other";
             return song;
         },
         [] { rename_project(); },
         {"song.tarnwick/", "song.tarnwick/project.json", "song.tarnwick/recordings/",
          "song.tarnwick/recordings/take.wav"}},
        {"SAVE of an untitled project under a name: the folder renamed, then saved with a library sample",
         [](StoppedSave& t) {
             t.add_oscillator();
             t.quietly([] { save_as_new_project(); });
             t.add_library_sampler();
             project_name_text.text = "named";
             return t.projects / "named.tarnwick";
         },
         [] { rename_project(); },
         {"named.tarnwick/", "named.tarnwick/project.json"}},
    };
    for (const int signal : velumo::stop_signals) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal));
            velumo::clear_stop_signal();
            quietly([] { new_project(); });
            fs::remove_all(projects);
            c.prepare(*this);
            screen.clear();
            velumo_test::raise_stop(signal);
            LogCapture log;
            c.command();
            EXPECT_EQ(log.problems(), std::vector<std::string>{}) << "the run that ends tells of the stop";
            EXPECT_EQ(hidden_entries_below(resource), std::vector<std::string>{});
            EXPECT_EQ(entries_below(projects), c.projects_after);
            EXPECT_TRUE(has_unsaved_changes()) << "a save that a stop ended does not count";
        }
    }
}

// A stop that lands inside a save once the save has made a folder (the
// project's "samples" for a library sample's copy, the project's own folder
// gone from under the session, the projects folder itself): the folder goes
// again, and the file system holds the names it held before the save. The
// stop is raised at the first sync after the folder stands, which is the
// sync of its own name; the display's loss is the same stop without a signal.
TEST_F(StoppedSave, AStopInsideASaveLeavesNoFolderTheSaveMade) {
    struct Case {
        const char*                           what;
        std::function<fs::path(StoppedSave&)> prepare; // the folder whose making the stop follows
        std::function<void()>                 command;
    };
    const Case cases[] = {
        {"SAVE in place, the library sample's copy into a samples folder it made",
         [](StoppedSave& t) {
             const fs::path song = t.saved_song();
             t.add_library_sampler();
             return song / "samples";
         },
         [] { rename_project(); }},
        {"SAVE in place, into the project's folder gone from under the session",
         [](StoppedSave& t) {
             const fs::path song = t.saved_song();
             t.add_library_sampler();
             fs::remove_all(song);
             return song;
         },
         [] { rename_project(); }},
        {"SAVE AS NEW, into a projects folder it made",
         [](StoppedSave& t) {
             t.add_oscillator();
             return t.projects;
         },
         [] { save_as_new_project(); }},
    };
    struct Stop {
        const char* what;
        int         signal; // raised, or 0: the display lost, a stop without a signal
    };
    const Stop stops[] = {{"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"SIGQUIT", SIGQUIT}, {"SIGTERM", SIGTERM},
                          {"the display lost", 0}};
    for (const Stop& stop : stops) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + stop.what);
            velumo::clear_stop_signal();
            quietly([] { new_project(); });
            fs::remove_all(projects);
            const fs::path made   = c.prepare(*this);
            const auto     before = entries_below(resource);
            screen.clear();
            bool                 raised = false;
            velumo_test::SyncLog stop_once_made({}, [&](const velumo_test::SyncCall&) {
                if (!raised && fs::exists(made)) {
                    raised = true;
                    if (stop.signal != 0) {
                        velumo_test::raise_stop(stop.signal);
                    } else {
                        velumo::stop_without_signal(SIGHUP, "the display was lost");
                    }
                }
                return 0;
            });
            LogCapture log;
            c.command();
            EXPECT_TRUE(raised) << "the save made no folder";
            EXPECT_EQ(log.problems(), std::vector<std::string>{}) << "the run that ends tells of the stop";
            EXPECT_EQ(screen, std::vector<std::string>{}) << "a stop ends a save without a word";
            EXPECT_EQ(entries_below(resource), before) << "what the cut save made stayed";
            EXPECT_TRUE(has_unsaved_changes()) << "a save that a stop ended does not count";
        }
    }
}

// A SAVE AS NEW pressed just before a stop is handed over in a turn that
// holds the stop (the frame loop makes the hold anew on each turn): under
// one stop it runs whole; a second stop, whether it came before the save's
// turn or while the save copies, ends it as a stop ends any copy, with
// nothing half done and the edits unsaved, kept by the recovery copy. Two
// stops sent while the program could take neither (held with SIGSTOP, or
// not yet run) are two when they are of two kinds; two of one kind are one
// to the system, which keeps one signal of a kind waiting, and so one stop.
TEST_F(StoppedSave, ASecondStopEndsAQueuedSaveAsAStopEndsAnyCopy) {
    struct Case {
        const char* what;
        int         waiting[2];    // sent while none could be taken instead of the first stop (0: none)
        bool        second_before; // before the turn that hands the save over
        bool        second_during; // at the save's first sync
        bool        saved;
    };
    const Case cases[] = {
        {"one stop: the queued save runs whole", {0, 0}, false, false, true},
        {"a second stop before the save's turn", {0, 0}, true, false, false},
        {"a second stop while the save copies", {0, 0}, false, true, false},
        {"two stops of two kinds waiting to be taken", {SIGHUP, SIGINT}, false, false, false},
        {"two stops of one kind waiting to be taken: one to the system", {SIGINT, SIGINT}, false, false, true},
    };
    const std::string resources_before = resource_folder;
    resource_folder                    = resource.string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velumo::clear_stop_signal();
        quietly([] { new_project(); });
        fs::remove_all(resource);
        velumo_test::write_wav(library / "pad.wav", std::vector<float>(480000, 0.25f));
        const fs::path song = saved_song();
        add_oscillator();
        const auto before = entries_below(projects);

        if (c.waiting[0] == 0) {
            velumo_test::raise_stop(SIGINT);
        } else {
            // sent to this thread while it blocks them, taken when it unblocks them
            sigset_t waiting;
            sigemptyset(&waiting);
            for (const int signal : c.waiting) sigaddset(&waiting, signal);
            ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &waiting, nullptr), 0);
            for (const int signal : c.waiting) velumo_test::raise_stop(signal);
            ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &waiting, nullptr), 0);
        }
        { velumo::HeldStop turn_that_sees_the_stop; }
        if (c.second_before) velumo_test::raise_stop(SIGINT);
        {
            velumo::HeldStop turn_that_hands_the_save_over;
            bool             raised = false;
            velumo_test::SyncLog second_stop({}, [&](const velumo_test::SyncCall&) {
                if (c.second_during && !raised) {
                    raised = true;
                    std::raise(SIGINT);
                }
                return 0;
            });
            quietly([] { save_as_new_project(); });
        }
        EXPECT_NE(velumo::stop_signal(), 0) << "the run still ends";
        EXPECT_EQ(hidden_entries_below(resource), std::vector<std::string>{});
        EXPECT_EQ(has_unsaved_changes(), !c.saved);
        if (c.saved) {
            EXPECT_NE(project_path, song.string());
            continue;
        }
        EXPECT_EQ(entries_below(projects), before) << "nothing half done";
        EXPECT_EQ(project_path, song.string());
        std::string       why, missing;
        const std::string copy = [&] {
            LogCapture log;
            return write_recovery_copy(why, missing);
        }();
        EXPECT_TRUE(fs::is_regular_file(fs::path(copy) / "project.json")) << why;
    }
    resource_folder = resources_before;
}

// The set-up of a run with many samples loads them one by one: a stop ends
// the loading at once, so that the run ends within a frame, not after them all.
TEST_F(StoppedSave, LoadingSamplesEndsAtAStop) {
    for (int i = 0; i < 5; ++i)
        velumo_test::write_wav(library / ("s" + std::to_string(i) + ".wav"), std::vector<float>(4800, 0.25f));
    for (const int signal : velumo::stop_signals) {
        SCOPED_TRACE(signal);
        velumo::clear_stop_signal();
        velumo_test::raise_stop(signal);
        LogCapture log;
        SampleList loaded = load_samples("");
        EXPECT_EQ(loaded.size(), 0u);
        EXPECT_EQ(log.problems(), std::vector<std::string>{});
        free_samples(loaded);
    }
}
