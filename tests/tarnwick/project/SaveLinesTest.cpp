// What a save says names what stands on disk once it is done: the state
// file, each library sample it copied and the project's folder, under the
// names they keep. A new project is built under a hidden name first, and
// its lines never name that folder, which is gone by then. A save that
// fails or is stopped part-way says what it finished before its verdict.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ProjectFolderFixture.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/StopSignalScope.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/LeftoverTemporaries.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/support/LogLines.h"
#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;

namespace {

class SaveLines : public tarnwick_test::ProjectFolderTest {
public:
    // a sampler that plays the library's `name`, which the project lacks
    void add_library_sampler(const std::string& name = "kick", size_t frames = 480) {
        velumo_test::write_wav(library / (name + ".wav"), std::vector<float>(frames, 0.25f));
        quietly([] { reload_samples(); });
        MainThreadSceneLock lock;
        auto                sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
        sampler->install_player(find_sample(name));
        root_scene.generators.push_back(std::move(sampler));
        root_scene.prepare_caches();
    }
};

// the path a line of the form "... to '<path>'" or "... project '<path>'" ends with
std::string last_quoted(const std::string& line) {
    if (line.size() < 2 || line.back() != '\'') return "";
    const size_t open = line.rfind('\'', line.size() - 2);
    return open == std::string::npos ? "" : line.substr(open + 1, line.size() - open - 2);
}

} // namespace

TEST_F(SaveLines, EveryPathASaveNamesStandsThereOnceItIsDone) {
    struct Row {
        const char*           what;
        bool                  song_saved; // "song" saved (without the sampler) and open first
        std::function<void()> save;
    };
    const Row rows[] = {
        {"SAVE of a project never saved into a folder", false, [this] { save_project(song.string()); }},
        {"SAVE in place", true, [this] { save_project(song.string()); }},
        {"SAVE under a typed name", true,
         [] {
             project_name_text.text = "kept";
             rename_project();
         }},
        {"SAVE AS NEW of a named project", true, [] { save_as_new_project(); }},
        {"SAVE AS NEW of a project never saved", false, [] { save_as_new_project(); }},
    };
    const char* naming_lines[] = {"saved state to '", "copied sample '", "copied project '", "saved project '"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        quietly([] { new_project(); });
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        if (row.song_saved) {
            ASSERT_TRUE(quietly([&] { return save_project(song.string()); }));
            ASSERT_TRUE(quietly([&] { return open_project(song.string()); }));
        }
        add_library_sampler();
        LogCapture log;
        row.save();
        ASSERT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());
        ASSERT_FALSE(project_path.empty());
        std::vector<std::string> said;
        for (const std::string& line : log.console()) {
            for (const char* start : naming_lines) {
                if (line.find(std::string(" : ") + start) == std::string::npos) continue;
                said.push_back(line);
                const std::string path = last_quoted(line);
                EXPECT_TRUE(fs::exists(path)) << "'" << path << "' named by: " << line;
                EXPECT_EQ(path.find(fs::path(project_path).parent_path().string() + "/."), std::string::npos)
                    << "a hidden name: " << line;
            }
        }
        // the lines this table is about are there to be judged
        const auto says = [&](const std::string& message) {
            for (const std::string& line : said)
                if (tarnwick_test::line_ends_with(line, message)) return true;
            return false;
        };
        EXPECT_TRUE(says("saved state to '" + (fs::path(project_path) / "project.json").string() + "'"))
            << ::testing::PrintToString(said);
        EXPECT_TRUE(says("' to '" + (fs::path(project_path) / "samples" / "kick.wav").string() + "'"))
            << ::testing::PrintToString(said);
    }
}

// A save that fails (a file-size limit standing in for a full disk) or that
// a stop ends part-way. The lines of the files it finished come as each
// file stands, before its verdict on screen, in the order of the work; they
// name only files that are there; and no line, a failure's included, names
// the hidden folder a new project is built in: the user never saw it, and
// it is gone when the line is read. "song" is saved with a recording of
// 64 KiB and open; the library's "a" fits the limit, "b" does not.
TEST_F(SaveLines, AFailedOrStoppedSaveSaysWhatItFinishedBeforeItsVerdict) {
    const std::string s = song.string(), lib = library.string(), ps = projects.string();
    struct Row {
        const char*              what;
        bool                     b_sampler; // the sampler of "b", whose copy outgrows the limit
        std::function<void()>    save;
        std::vector<std::string> said; // the lines naming files, and the screen's, in order
        std::vector<std::string> copy_targets; // where each failed copy of "song" was said to go
    };
    const auto in_place = [] { rename_project(); };
    const Row  rows[]   = {
        {"SAVE in place, the copy of the second sample fails, and so does its fallback", true, in_place,
         {"saved state to '" + s + "/project.json'", "copied sample '" + lib + "/a.wav' to '" + s + "/samples/a.wav'",
          "screen: SAVE FAILED", "screen: SAVE FAILED"},
         {ps + "/untitled-"}},
        {"SAVE AS NEW, the copy of the project folder fails", false, [] { save_as_new_project(); },
         {"screen: SAVE FAILED"}, {ps + "/untitled-"}},
        {"SAVE under a new name, the copy of the project folder fails, and so does its fallback", false,
         [] {
             project_name_text.text = "kept";
             rename_project();
         },
         {"screen: SAVE FAILED", "screen: SAVE FAILED"}, {ps + "/kept.tarnwick'", ps + "/untitled-"}},
    };
    const std::string hidden = std::string("/") + new_project_temporary_prefix;
    const auto        judge  = [&](const LogCapture& log, const std::vector<std::string>& said,
                           const std::vector<std::string>& copy_targets) {
        std::vector<std::string> naming;
        for (const std::string& line : log.console()) {
            const std::string text = line.substr(line.find(" : ") + 3);
            for (const char* start : {"saved state to '", "copied sample '", "copied project '", "saved project '",
                                      "screen: "}) {
                if (text.rfind(start, 0) != 0) continue;
                naming.push_back(text);
                const std::string path = last_quoted(text);
                if (!path.empty()) {
                    EXPECT_TRUE(fs::exists(path)) << "'" << path << "' named by: " << text;
                }
            }
            EXPECT_EQ(line.find(hidden), std::string::npos) << "a hidden name: " << line;
        }
        EXPECT_EQ(naming, said);
        std::vector<std::string> copies;
        for (const std::string& line : log.problems()) {
            EXPECT_EQ(line.find(hidden), std::string::npos) << "a hidden name: " << line;
            const size_t copy = line.find("could not copy project '" + s + "' to '");
            if (copy != std::string::npos) copies.push_back(line.substr(copy));
        }
        ASSERT_EQ(copies.size(), copy_targets.size()) << ::testing::PrintToString(log.problems());
        for (size_t i = 0; i < copies.size(); ++i) {
            EXPECT_NE(copies[i].find("' to '" + copy_targets[i]), std::string::npos) << copies[i];
            EXPECT_FALSE(fs::exists(last_quoted(copies[i].substr(0, copies[i].find("': "))  + "'")))
                << "a failed save left " << copies[i];
        }
    };
    const auto prepare = [&](bool b_sampler) {
        quietly([] { new_project(); });
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        ASSERT_TRUE(quietly([&] { return save_project(song.string()); }));
        fs::create_directories(song / "recordings");
        velumo_test::write_file(song / "recordings" / "take.wav", std::string(64 * 1024, 'r'));
        ASSERT_TRUE(quietly([&] { return open_project(song.string()); }));
        add_library_sampler("a");
        if (b_sampler) add_library_sampler("b", 48000);
        project_context.osd_message = [](const std::string& text) { velumo::console("screen: ", text); };
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        prepare(row.b_sampler);
        if (HasFatalFailure()) return;
        LogCapture log;
        velumo_test::under_file_size_limit(32 * 1024, row.save);
        judge(log, row.said, row.copy_targets);
        EXPECT_EQ(project_path, s);
    }
    // a stop as the first sample's copy is synced: that copy stands, the
    // second is never begun, and nothing is said on screen
    velumo_test::StopSignalScope handlers;
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE("SAVE in place, a stop as the first sample is copied, signal " + std::to_string(signal));
        velumo::clear_stop_signal();
        prepare(true);
        if (HasFatalFailure()) return;
        velumo_test::SyncLog stop_at_a({}, [&](const velumo_test::SyncCall& call) {
            if (fs::path(call.path).filename().string().rfind(".a.wav.tmp-", 0) == 0) velumo_test::raise_stop(signal);
            return 0;
        });
        LogCapture log;
        in_place();
        judge(log,
              {"saved state to '" + s + "/project.json'",
               "copied sample '" + lib + "/a.wav' to '" + s + "/samples/a.wav'"},
              {});
        EXPECT_FALSE(fs::exists(song / "samples" / "b.wav"));
    }
    velumo::clear_stop_signal();
}

// A new project's save that fails at a step inside its hidden folder, or
// that warns there and succeeds: every line names the path where the user
// will find it (the folder under the name it keeps, typed or untitled),
// never the hidden one, which is gone by the time the line is read. A line
// the framework's writer would say names what it wrote, so the state file's
// failure is said by the save itself.
TEST_F(SaveLines, ANewProjectsWarningsNameItsKeptFolder) {
    const std::string ps = projects.string(), untitled = ps + "/untitled-", kept = ps + "/kept.tarnwick";
    const auto        typed_kept = [] {
        project_name_text.text = "kept";
        rename_project();
    };
    const auto save_as_new = [] { save_as_new_project(); };
    const auto under_limit = [](const std::function<void()>& save) { velumo_test::under_file_size_limit(64, save); };
    // runs the save, and `act` as the "samples" folder of the hidden one is
    // synced: the errno that sync fails with, or 0
    const auto at_the_new_samples_sync = [](const std::function<int(const fs::path&)>& act) {
        return [act](const std::function<void()>& save) {
            velumo_test::SyncLog log({}, [&](const velumo_test::SyncCall& call) {
                const fs::path synced = call.path;
                const bool     new_samples =
                    synced.filename() == "samples" &&
                    synced.parent_path().filename().string().rfind(new_project_temporary_prefix, 0) == 0;
                return call.folder && new_samples ? act(synced) : 0;
            });
            save();
        };
    };
    struct Row {
        const char* what;
        int         copies_of_a; // 0: a new project playing the library's "kick"; else "song", open, playing its own "a"
        std::function<void(const std::function<void()>&)> fault; // runs the save
        std::function<void()>                             save;
        std::string                                       line; // a line says this ...
        std::string                                       then; // ... and, after it, this
    };
    const Row rows[] = {
        {"SAVE AS NEW, its state file outgrows the limit", 0, under_limit, save_as_new,
         "could not save state to '" + untitled,
         "/project.json': could not write: " + std::string(std::strerror(EFBIG))},
        {"SAVE under a typed name, its state file outgrows the limit", 0, under_limit, typed_kept,
         "could not save state to '" + kept + "/project.json': ", std::strerror(EFBIG)},
        {"SAVE AS NEW, the folder of the library sample it copied cannot be synced", 0,
         at_the_new_samples_sync([](const fs::path&) { return EIO; }), save_as_new,
         "could not sync the folder '" + untitled, "/samples': " + std::string(std::strerror(EIO))},
        {"SAVE AS NEW, a sample the project holds twice", 2, [](const std::function<void()>& save) { save(); },
         save_as_new, "sample 'a' exists twice in '" + untitled, "/samples'"},
        {"SAVE AS NEW, the copy of a sample is cut short underneath", 1,
         at_the_new_samples_sync([](const fs::path& copies) {
             std::error_code ec;
             fs::resize_file(copies / "a.wav", 16, ec);
             return 0;
         }),
         save_as_new,
         "sample 'a' in '" + untitled, "' is not the file it plays from"},
        {"SAVE AS NEW, the copy of a sample is gone underneath", 1,
         at_the_new_samples_sync([](const fs::path& copies) {
             std::error_code ec;
             fs::remove(copies / "a.wav", ec);
             return 0;
         }),
         save_as_new,
         "sample 'a' has no file of its own in '" + untitled, "'"},
    };
    const std::string hidden = std::string("/") + new_project_temporary_prefix;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        quietly([] { new_project(); });
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        if (row.copies_of_a > 0) {
            velumo_test::write_wav(song / "samples" / "a.wav", std::vector<float>(480, 0.25f));
            if (row.copies_of_a > 1)
                velumo_test::write_wav(song / "samples" / "more" / "a.wav", std::vector<float>(960, 0.25f));
            ASSERT_TRUE(quietly([&] { return save_project(song.string()); }));
            ASSERT_TRUE(quietly([&] { return open_project(song.string()); }));
            MainThreadSceneLock lock;
            auto                sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
            sampler->install_player(find_sample("a"));
            root_scene.generators.push_back(std::move(sampler));
            root_scene.prepare_caches();
        } else {
            add_library_sampler();
        }
        LogCapture log;
        row.fault(row.save);
        std::vector<std::string> lines = log.console();
        for (const std::string& line : log.problems()) lines.push_back(line);
        bool said = false;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find(hidden), std::string::npos) << "a hidden name: " << line;
            const size_t at = line.find(row.line);
            said = said || (at != std::string::npos && line.find(row.then, at + row.line.size()) != std::string::npos);
        }
        EXPECT_TRUE(said) << ::testing::PrintToString(lines);
    }
}
