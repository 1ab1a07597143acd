// What a save says names what stands on disk once it is done: the state
// file, each library sample it copied and the project's folder, under the
// names they keep. A new project is built under a hidden name first, and
// its lines never name that folder, which is gone by then.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProjectFolderFixture.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/support/LogLines.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;

namespace {

class SaveLines : public tarnwick_test::ProjectFolderTest {
public:
    // a sampler that plays the library's "kick", which the project lacks
    void add_library_sampler() {
        velumo_test::write_wav(library / "kick.wav", std::vector<float>(480, 0.25f));
        quietly([] { reload_samples(); });
        MainThreadSceneLock lock;
        auto                sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
        sampler->install_player(find_sample("kick"));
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
