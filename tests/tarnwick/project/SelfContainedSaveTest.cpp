// A saved project holds its own files: whatever the open project's samples
// are (a recovery copy's, themselves hard links, files linked from
// elsewhere, a samples folder that is a link), SAVE AS NEW and SAVE under a
// typed name write their bytes into the new folder, so that it still plays
// once the originals are moved away. A recovery copy is opened with its
// project moved away, so that it plays its own samples, not its project's.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProjectFolderFixture.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/RecoveryCopy.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;
using velumo_test::TempDir;

namespace {

void write_own_sample(const fs::path& path) {
    fs::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels   = 1;
    info.format     = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE*           f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> data(480, 0.5f);
    sf_writef_float(f, data.data(), 480);
    sf_close(f);
}

std::vector<std::string> links_below(const fs::path& folder) {
    std::vector<std::string> links;
    std::error_code          ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_symlink()) links.push_back(it->path().lexically_relative(folder).string());
    return links;
}

// the files below `folder` that are also named elsewhere (hard links)
std::vector<std::string> shared_files_below(const fs::path& folder) {
    std::vector<std::string> shared;
    std::error_code          ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->hard_link_count() != 1)
            shared.push_back(it->path().lexically_relative(folder).string());
    return shared;
}

class SelfContainedSave : public tarnwick_test::ProjectFolderTest {
public:
    fs::path elsewhere = dir / "elsewhere"; // where linked samples really are

    // "song" open, its sampler playing its own sample "own", one edit unsaved
    void open_song_playing_own() {
        ASSERT_TRUE(quietly([&] { return save_project(song.string()); }));
        ASSERT_TRUE(quietly([&] { return open_project(song.string()); }));
        ASSERT_NE(find_sample("own"), nullptr);
        MainThreadSceneLock lock;
        auto                sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
        sampler->sample_name        = "own";
        sampler->install_player(find_sample("own"));
        root_scene.generators.push_back(std::move(sampler));
        root_scene.prepare_caches();
        note_project_change();
    }
};

} // namespace

TEST_F(SelfContainedSave, ASavedProjectPlaysOnceTheOriginalsAreMovedAway) {
    struct Source {
        const char*                               what;
        std::function<fs::path(SelfContainedSave&)> open; // opens it; answers what to move away
    };
    const Source sources[] = {
        {"a recovery copy",
         [](SelfContainedSave& t) {
             write_own_sample(t.song / "samples" / "own.wav");
             t.open_song_playing_own();
             std::string       why, missing;
             const std::string copy = t.quietly([&] { return write_recovery_copy(why, missing); });
             EXPECT_FALSE(copy.empty()) << why;
             EXPECT_EQ(missing, "");
             // the copy on its own, its project moved or lost since: a copy
             // that only links to its project's samples falls silent
             fs::rename(t.song, t.dir / "project-moved-away");
             EXPECT_TRUE(t.quietly([&] { return open_project(copy); }));
             EXPECT_NE(find_sample("own"), nullptr) << "the recovery copy lost its sample with its project";
             note_project_change();
             return fs::path(copy);
         }},
        {"a project with linked samples",
         [](SelfContainedSave& t) {
             write_own_sample(t.elsewhere / "own.wav");
             fs::create_directories(t.song / "samples");
             fs::create_symlink(t.elsewhere / "own.wav", t.song / "samples" / "own.wav");
             t.open_song_playing_own();
             return t.elsewhere;
         }},
        {"a linked samples folder",
         [](SelfContainedSave& t) {
             write_own_sample(t.elsewhere / "own.wav");
             fs::create_directories(t.song);
             fs::create_directory_symlink(t.elsewhere, t.song / "samples");
             t.open_song_playing_own();
             return t.elsewhere;
         }},
    };
    struct Save {
        const char*           what;
        std::function<void()> command;
    };
    const Save saves[] = {
        {"SAVE AS NEW", [] { save_as_new_project(); }},
        {"SAVE under a typed name",
         [] {
             project_name_text.text = "kept";
             rename_project();
         }},
    };
    for (const Source& source : sources) {
        for (const Save& save : saves) {
            SCOPED_TRACE(std::string(source.what) + ", " + save.what);
            quietly([] { new_project(); });
            fs::remove_all(dir.path());
            fs::create_directories(dir.path());
            const fs::path original = source.open(*this);
            const std::string before = project_path;
            quietly(save.command);
            const std::string saved = project_path;
            ASSERT_NE(saved, before) << "the save made a folder of its own";
            EXPECT_FALSE(has_unsaved_changes());
            EXPECT_EQ(links_below(saved), std::vector<std::string>{}) << "a saved project holds no links";
            EXPECT_EQ(shared_files_below(saved), std::vector<std::string>{}) << "nor hard links to another's files";

            fs::rename(original, dir / "moved-away");
            quietly([] { new_project(); });
            LogCapture log;
            ASSERT_TRUE(open_project(saved));
            EXPECT_NE(find_sample("own"), nullptr) << "the sample stayed behind with the original";
            EXPECT_FALSE(log.contains("not found"));
        }
    }
}
