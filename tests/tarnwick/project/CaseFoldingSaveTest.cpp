// A save into a resource folder on exFAT (ExfatMount.h), which takes
// "kick.wav" and "Kick.wav" for one name, of a project that plays both: the
// saved project plays each of them whole, or the save is refused with a
// line and leaves no project behind, the edit still unsaved. It never says
// SAVED over a project that has lost one of them.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProjectFolderFixture.h"
#include "support/ExfatMount.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;

namespace {

void write_sample(const fs::path& path, int frames) {
    fs::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels   = 1;
    info.format     = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE*           f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> data(static_cast<size_t>(frames), 0.5f);
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
}

int frames_of(const std::string& name) {
    const auto sample = find_sample(name);
    return sample ? sample->frame_count : -1;
}

// what a folder shows, hidden names and all
std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code          ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

std::string lines_of(const LogCapture& log) {
    std::string all;
    for (const auto& lines : {log.console(), log.warnings(), log.errors()})
        for (const std::string& line : lines) all += line + "\n";
    return all;
}

class CaseFoldingSave : public tarnwick_test::ProjectFolderTest {};

} // namespace

// SAVE AS NEW of a project on a file system that tells the two names apart,
// into the projects folder on exFAT: the project holds both samples, or one
// while the other comes from the library (on exFAT too), which the save
// copies into the new project.
TEST_F(CaseFoldingSave, TwoSamplesWhoseNamesDifferOnlyInCaseAreSavedWholeOrRefused) {
    struct Row {
        const char* what;
        bool        kick_in_library; // else in the project, beside Kick
    };
    const Row rows[] = {
        {"both in the project", false},
        {"one in the project, one in the library", true},
    };
    velumo_test::ExfatMount mount(resource, dir.path());
    if (!mount.mounted()) GTEST_SKIP() << "no exFAT mount: " << mount.reason();
    const fs::path own = dir / "own" / "beat.tarnwick";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        quietly([] { new_project(); });
        for (const std::string& name : entries_of(resource)) fs::remove_all(resource / name);
        fs::remove_all(own.parent_path());
        fs::create_directories(projects);
        write_sample((row.kick_in_library ? library : own / "samples") / "kick.wav", 480);
        write_sample(own / "samples" / "Kick.wav", 960);
        ASSERT_TRUE(quietly([&] { return save_project(own.string()); }));
        ASSERT_TRUE(quietly([&] { return open_project(own.string()); }));
        ASSERT_EQ(frames_of("kick"), 480);
        ASSERT_EQ(frames_of("Kick"), 960);
        {
            MainThreadSceneLock lock;
            for (const char* name : {"kick", "Kick"}) {
                auto sampler         = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
                sampler->sample_name = name;
                sampler->install_player(find_sample(name));
                root_scene.generators.push_back(std::move(sampler));
            }
            root_scene.prepare_caches();
        }
        note_project_change();

        std::vector<std::string> screen; // what the screen said
        project_context.osd_message = [&](const std::string& message) { screen.push_back(message); };
        LogCapture log;
        save_as_new_project();
        project_context.osd_message = nullptr;
        if (project_path != own.string()) {
            // saved: the new project plays both, each its own
            const std::string saved = project_path;
            EXPECT_EQ(screen.back(), "SAVED") << lines_of(log);
            quietly([] { new_project(); });
            LogCapture reopened;
            ASSERT_TRUE(open_project(saved));
            EXPECT_EQ(frames_of("kick"), 480) << lines_of(reopened);
            EXPECT_EQ(frames_of("Kick"), 960) << lines_of(reopened);
            EXPECT_FALSE(reopened.contains("not found")) << lines_of(reopened);
        } else {
            // refused: said why, nothing left in the projects folder, the edit still unsaved
            EXPECT_TRUE(log.contains("upper and lower case")) << lines_of(log);
            EXPECT_EQ(std::count(screen.begin(), screen.end(), "SAVED"), 0) << lines_of(log);
            EXPECT_EQ(entries_of(projects), std::vector<std::string>{});
            EXPECT_TRUE(has_unsaved_changes());
        }
    }
}
