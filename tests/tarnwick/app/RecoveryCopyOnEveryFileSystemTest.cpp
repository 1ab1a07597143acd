// The recovery copy a stopped run leaves, wherever the project lies: on the
// resource folder's file system its samples are hard links, on another one
// (a USB disk, tmpfs) or where hard links are refused (vfat) they are
// copies, which the stop that asked for the copy does not cut short. Either
// the line says the edits are kept and the copy, opened on its own, loads
// every sample, or the line names each sample the copy lacks (a second stop
// ended its copy) and never calls the copy kept.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/LinkRefusal.h"
#include "support/LogCapture.h"
#include "support/StopSignalScope.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "tarnwick/app/ApplicationReset.h"
#include "tarnwick/app/StoppedRun.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "velumo/core/StopSignals.h"

namespace fs = std::filesystem;
using namespace tarnwick;

namespace {

// a tmpfs of the test's own at `folder`: another file system than the test's folder
class OwnTmpfs {
public:
    explicit OwnTmpfs(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder);
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m") == 0;
        if (!mounted) reason = std::strerror(errno);
    }
    ~OwnTmpfs() {
        if (mounted) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    OwnTmpfs(const OwnTmpfs&)            = delete;
    OwnTmpfs& operator=(const OwnTmpfs&) = delete;
    bool        mounted = false;
    std::string reason;

private:
    fs::path folder_;
};

// the last as long as a file's name may be (255 bytes with ".wav"): its
// copy's temporary name still has to fit
const std::string sample_names[] = {"x0", "x1", "x2", std::string(251, 's')};

// the names below `folder` that begin with a dot: a build left behind
std::vector<std::string> hidden_below(const fs::path& folder) {
    std::vector<std::string> hidden;
    std::error_code          ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind('.', 0) == 0) hidden.push_back(it->path().string());
    return hidden;
}

// the text between the line's first two quotes: the copy it names
std::string named_copy(const std::string& line) {
    const size_t from = line.find('\'');
    const size_t to   = line.find('\'', from + 1);
    return from == std::string::npos || to == std::string::npos ? "" : line.substr(from + 1, to - from - 1);
}

} // namespace

TEST(RecoveryCopyOnEveryFileSystem, TheCopyLoadsEverySampleOrItsLineSaysWhichNot) {
    enum class Place { same_file_system, other_file_system, links_refused };
    struct FileSystem {
        const char* what;
        Place       place;
    };
    const FileSystem file_systems[] = {
        {"the project beside the resource folder", Place::same_file_system},
        {"the project on another file system", Place::other_file_system},
        {"hard links refused", Place::links_refused},
    };
    enum class Second { none, before_the_copy, while_it_copies };
    struct Stop {
        const char* what;
        int         signal;
        Second      second;
        int         then; // the second stop's signal: the last, which the line and the status name
    };
    const Stop stops[] = {
        {"SIGTERM", SIGTERM, Second::none, SIGTERM},
        {"SIGQUIT", SIGQUIT, Second::none, SIGQUIT},
        {"two stops, the second before the copy", SIGINT, Second::before_the_copy, SIGINT},
        {"two stops, the second while a sample is copied", SIGINT, Second::while_it_copies, SIGINT},
        {"SIGQUIT, then SIGINT before the copy", SIGQUIT, Second::before_the_copy, SIGINT},
        {"SIGHUP, then SIGTERM while a sample is copied", SIGHUP, Second::while_it_copies, SIGTERM},
    };
    velumo_test::StopSignalScope handlers;
    for (const FileSystem& file_system : file_systems) {
        for (const Stop& stop : stops) {
            SCOPED_TRACE(std::string(file_system.what) + ", " + stop.what);
            velumo::clear_stop_signal();
            reset_application_state();
            velumo_test::TempDir dir;
            const fs::path       resource = dir / "resource";
            const fs::path       usb      = dir / "usb";
            OwnTmpfs             disk(usb);
            if (file_system.place == Place::other_file_system && !disk.mounted) {
                std::cout << "no tmpfs can be mounted here (" << disk.reason << "): the row is left out\n";
                continue;
            }
            resource_folder                       = resource.string();
            project_context.projects_folder       = [&] { return (resource / "projects").string(); };
            project_context.device_sample_rate    = [] { return 48000.0f; };
            sample_library_context.library_folder = [&] { return (resource / "samples").string(); };
            const fs::path song = (file_system.place == Place::other_file_system ? usb : resource / "projects") /
                                  "song.tarnwick";
            // samples of several blocks each, so that a copy has blocks to be cut between
            for (const std::string& name : sample_names)
                velumo_test::write_wav(song / "samples" / (name + ".wav"), std::vector<float>(100000, 0.25f));
            velumo_test::LogCapture opening;
            ASSERT_TRUE(save_project(song.string()));
            ASSERT_TRUE(open_project(song.string()));
            for (const std::string& name : sample_names) ASSERT_NE(find_sample(name), nullptr) << name;
            {
                MainThreadSceneLock lock;
                root_scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
                root_scene.prepare_caches();
            }
            note_project_change();

            velumo_test::raise_stop(stop.signal);
            if (stop.second == Second::before_the_copy) velumo_test::raise_stop(stop.then);
            // the second stop while a sample is copied: at the sync of its first copy
            bool                 raised = false;
            velumo_test::SyncLog second_stop({}, [&](const velumo_test::SyncCall& call) {
                if (stop.second == Second::while_it_copies && !raised && !call.folder &&
                    call.path.find("/samples/") != std::string::npos) {
                    raised = true;
                    std::raise(stop.then);
                }
                return 0;
            });
            std::unique_ptr<velumo_test::LinkRefusal> refusal;
            if (file_system.place == Place::links_refused) refusal = std::make_unique<velumo_test::LinkRefusal>(EPERM);
            std::vector<std::string> lines;
            {
                velumo_test::LogCapture log;
                report_stopped_run();
                lines = log.problems();
            }
            if (refusal) {
                EXPECT_GT(refusal->refused(), 0) << "no hard link was asked for";
            }
            refusal.reset();
            // hard links copy nothing: no second stop comes while a sample is copied
            const int last = stop.second == Second::while_it_copies && !raised ? stop.signal : stop.then;
            EXPECT_EQ(velumo::stop_signal(), last) << "the run still ends as the last stop asked";
            ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
            const std::string& line = lines[0];
            // a stop after the line changes neither: its status is the line's
            velumo_test::raise_stop(stop.signal == SIGHUP ? SIGINT : SIGHUP);
            const int status = velumo::stopped_exit_status();
            EXPECT_EQ(status, 128 + last);
            EXPECT_NE(line.find(std::string("stopped ( ") + velumo::stop_signal_name(status - 128) + " ): "),
                      std::string::npos)
                << "the status " << status << " names another stop than the line: " << line;
            const bool         kept = line.find("the unsaved edits are kept in '") != std::string::npos;
            if (stop.second == Second::none) {
                EXPECT_TRUE(kept) << "the stop that asked for the copy cut it short: " << line;
            }
            const std::string copy = named_copy(line);
            ASSERT_EQ(fs::path(copy).parent_path(), resource / "recovered") << line;
            EXPECT_EQ(hidden_below(resource), std::vector<std::string>{});

            // the copy on its own: the project it came from is gone
            fs::remove_all(song);
            velumo::clear_stop_signal();
            ASSERT_TRUE(open_project(copy));
            EXPECT_EQ(root_scene.generators.size(), 1u) << "the unsaved edit";
            for (const std::string& name : sample_names) {
                const bool loads = find_sample(name) != nullptr;
                const bool named = line.find("'" + name + ".wav'") != std::string::npos;
                EXPECT_EQ(named, !loads) << name << " " << (loads ? "loads" : "does not load") << ": " << line;
                if (!loads) {
                    EXPECT_FALSE(kept) << "a copy without " << name << " was called kept: " << line;
                }
            }
            new_project();
            free_samples(sample_list);
        }
    }
    velumo::clear_stop_signal();
    reset_application_state();
    resource_folder.clear();
}

// The line that names what a copy lacks stays one line whatever the files
// are called: a project and its samples named with a line feed and a tab
// (a name from outside can hold any byte but '/') are shown escaped, each
// sample still told apart.
TEST(RecoveryCopyOnEveryFileSystem, ItsLineStaysOneLineWhateverTheNames) {
    velumo_test::StopSignalScope handlers;
    velumo::clear_stop_signal();
    reset_application_state();
    velumo_test::TempDir dir;
    const fs::path       resource = dir / "resource";
    resource_folder                       = resource.string();
    project_context.projects_folder       = [&] { return (resource / "projects").string(); };
    project_context.device_sample_rate    = [] { return 48000.0f; };
    sample_library_context.library_folder = [&] { return (resource / "samples").string(); };
    const fs::path song = resource / "projects" / "so\nng.tarnwick";
    for (const char* name : {"line\nfeed.wav", "a\ttab.wav"})
        velumo_test::write_wav(song / "samples" / name, std::vector<float>(1000, 0.25f));
    {
        velumo_test::LogCapture opening;
        ASSERT_TRUE(save_project(song.string()));
        ASSERT_TRUE(open_project(song.string()));
    }
    {
        MainThreadSceneLock lock;
        root_scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
        root_scene.prepare_caches();
    }
    note_project_change();
    // no link and a second stop before the copy: no sample is kept, each is named
    velumo_test::raise_stop(SIGINT);
    velumo_test::raise_stop(SIGINT);
    std::vector<std::string> lines;
    {
        velumo_test::LinkRefusal refusal(EPERM);
        velumo_test::LogCapture  log;
        report_stopped_run();
        lines = log.problems();
    }
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    const std::string& line = lines[0];
    EXPECT_EQ(line.find_first_of("\n\t"), std::string::npos) << line;
    for (const char* shown : {"'line\\x0Afeed.wav'", "'a\\x09tab.wav'", "so\\x0Ang.tarnwick/samples'"})
        EXPECT_NE(line.find(shown), std::string::npos) << shown << " in " << line;
    EXPECT_NE(line.find("/recovered/so\\x0Ang-"), std::string::npos) << "the copy's own name: " << line;

    new_project();
    free_samples(sample_list);
    velumo::clear_stop_signal();
    reset_application_state();
    resource_folder.clear();
}
