// The recovery copy that keeps a stopped run's unsaved edits: a project
// folder of its own in the resource folder that opens as the running
// project did (its own samples kept as hard links), never written over the saved
// project or an earlier copy, and removed again when it cannot be made.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ProjectFolderFixture.h"
#include "support/LogCapture.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectContext.h"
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
#include "tarnwick/scene/ViewState.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;
using velumo_test::read_file;
using velumo_test::TempDir;

namespace {

// each file's bytes, each link's target, each folder, below `folder`
std::map<std::string, std::string> recovery_test_contents(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            entries[name] = read_file(entry.path());
        }
    }
    return entries;
}

class RecoveryCopy : public tarnwick_test::ProjectFolderTest {
protected:
    void add_oscillator(float x) {
        MainThreadSceneLock lock;
        auto osc   = std::make_unique<TarnwickGeneratorOscillator>(48000.0f);
        osc->place = {x, 0.0f, 0.0f};
        root_scene.generators.push_back(std::move(osc));
        root_scene.prepare_caches();
        note_project_change();
    }

    std::string copy_or_fail() {
        std::string       why, missing;
        const std::string copy = quietly([&] { return write_recovery_copy(why, missing); });
        EXPECT_FALSE(copy.empty()) << why;
        EXPECT_EQ(missing, "") << "a copy without all its samples";
        return copy;
    }
};

} // namespace

TEST_F(RecoveryCopy, HoldsTheRunningProjectWithItsSamplesAndLeavesTheProjectAlone) {
    // a saved project whose sampler plays a sample of its own
    const fs::path song = projects / "song.tarnwick";
    velumo_test::write_wav(song / "samples" / "own.wav", std::vector<float>(480, 0.5f));
    ASSERT_TRUE(quietly([&] { return save_project(song.string()); }));
    ASSERT_TRUE(quietly([&] { return open_project(song.string()); }));
    {
        MainThreadSceneLock lock;
        auto sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
        sampler->install_player(find_sample("own"));
        root_scene.generators.push_back(std::move(sampler));
        root_scene.prepare_caches();
    }
    add_oscillator(40.0f);
    view_zoom                                = 3.0f;
    const std::map<std::string, std::string> saved = recovery_test_contents(song);

    const std::string copy = copy_or_fail();
    EXPECT_EQ(fs::path(copy).parent_path(), dir / "resource" / "recovered");
    EXPECT_TRUE(std::regex_match(fs::path(copy).filename().string(),
                                 std::regex(R"(song-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.tarnwick)")))
        << copy;
    EXPECT_EQ(recovery_test_contents(song), saved) << "the saved project was written into";
    EXPECT_EQ(project_path, song.string()) << "the run's project stays the one it opened";
    EXPECT_TRUE(has_unsaved_changes());

    // what a save would have written, byte for byte
    const fs::path reference = dir / "reference.tarnwick";
    ASSERT_TRUE(quietly([&] { return save_project(reference.string()); }));
    EXPECT_EQ(read_file(fs::path(copy) / "project.json"), read_file(reference / "project.json"));

    // opened with --project, it plays its sample
    ASSERT_TRUE(quietly([&] { return open_project(copy); }));
    EXPECT_NE(find_sample("own"), nullptr);
    EXPECT_EQ(root_scene.generators.size(), 2u);
    // the sample itself, linked hard on one file system: no symbolic link to follow the project away
    EXPECT_FALSE(fs::is_symlink(fs::path(copy) / "samples" / "own.wav"));
    EXPECT_TRUE(fs::equivalent(fs::path(copy) / "samples" / "own.wav", song / "samples" / "own.wav"));
}

// Every name in the copy, its samples' too, is synced into its folder before
// the copy takes its own name: a copy that a power cut leaves named holds them.
TEST_F(RecoveryCopy, EveryNameInItIsSyncedBeforeItIsNamed) {
    const fs::path song = projects / "song.tarnwick";
    velumo_test::write_wav(song / "samples" / "own.wav", std::vector<float>(480, 0.5f));
    velumo_test::write_wav(song / "samples" / "drums" / "kick.wav", std::vector<float>(480, 0.5f));
    ASSERT_TRUE(quietly([&] { return save_project(song.string()); }));
    ASSERT_TRUE(quietly([&] { return open_project(song.string()); }));
    add_oscillator(1.0f);
    const fs::path recovered = fs::canonical(dir.path()) / "resource" / "recovered";
    {
        // before each folder's sync: every path below "recovered", the hidden copy's too, one to a line
        velumo_test::SyncLog syncs([&] {
            std::string     seen = "\n";
            std::error_code ec;
            for (fs::recursive_directory_iterator it(recovered, ec), end; !ec && it != end; it.increment(ec))
                seen += it->path().string() + "\n";
            return seen;
        });
        const fs::path copy = copy_or_fail();
        for (const fs::path& folder : {copy, copy / "samples", copy / "samples" / "drums"}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name   = entry.path().filename().string();
                bool              synced = false;
                for (const velumo_test::SyncCall& call : syncs.folder_syncs(folder.string()))
                    synced = synced || call.seen.find("\n" + call.path + "/" + name + "\n") != std::string::npos;
                EXPECT_TRUE(synced) << entry.path() << " was not synced into its folder";
            }
        }
    }

    // a sync that fails: the copy holds the edits, but is not called whole
    velumo_test::SyncLog failing({}, [](const velumo_test::SyncCall& call) {
        return call.folder && fs::path(call.path).filename() == "samples" ? EIO : 0;
    });
    std::string       why, missing;
    const std::string unsure = quietly([&] { return write_recovery_copy(why, missing); });
    EXPECT_TRUE(fs::is_regular_file(fs::path(unsure) / "project.json")) << why;
    EXPECT_NE(missing.find("could not be synced"), std::string::npos) << missing;
}

TEST_F(RecoveryCopy, NeverTakesTheFolderOfAnEarlierCopy) {
    add_oscillator(1.0f);
    const std::string first = copy_or_fail();
    add_oscillator(2.0f);
    const std::string second = copy_or_fail(); // within the same second, most likely
    ASSERT_NE(first, second);
    EXPECT_NE(read_file(fs::path(first) / "project.json"), read_file(fs::path(second) / "project.json"));
    EXPECT_NE(fs::path(first).filename().string().find("untitled-"), std::string::npos) << "never saved: untitled";
}

TEST_F(RecoveryCopy, ACopyThatCannotBeMadeSaysWhyAndLeavesNothing) {
    add_oscillator(1.0f);
    fs::create_directories(dir / "resource");
    velumo_test::write_file(dir / "resource" / "recovered", "a file where the folder goes");
    std::string       why, missing;
    const std::string copy = quietly([&] { return write_recovery_copy(why, missing); });
    EXPECT_EQ(copy, "");
    EXPECT_NE(why.find("recovered"), std::string::npos) << why;
    EXPECT_EQ(read_file(dir / "resource" / "recovered"), "a file where the folder goes");
}
