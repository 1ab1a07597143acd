#pragma once
// Projects on disk, for the tests of OPEN, NEW and every way SAVE goes: a
// resource folder of its own with a sample library of two, a new project
// open before each test, and the on-screen lines and editor resets the
// project code asks for counted, not shown. A folder's snapshot (each
// entry's size, hash, link target and permissions) shows that nothing below
// it was written, added or removed.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ProjectFolderFixture.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/ShippedProjects.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/ListenerStereo.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/TransporterCircle.h"
#include "tarnwick/scene/ViewState.h"

namespace tarnwick_test {

// a mono ramp of 480 frames
inline void write_sample(const std::filesystem::path& path) {
    std::vector<float> data(480);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i % 40) / 40.0f - 0.5f;
    velumo_test::write_wav(path, data);
}

// What a folder holds, entry by entry: each file's size and hash, each
// link's target, each folder, with their permissions. Equal before and after
// shows that nothing was written, added or removed below it.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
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
            const std::string bytes = velumo_test::read_file(it->path());
            entry = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
        }
        entry += " mode " + std::to_string(static_cast<int>(status.permissions()));
    }
    return entries;
}

class Project : public ::testing::Test {
protected:
    velumo_test::TempDir     dir;
    std::filesystem::path    projects = dir / "resource" / "projects";
    std::filesystem::path    library  = dir / "resource" / "samples";
    std::vector<std::string> screen;
    int                      editor_resets = 0;

    void SetUp() override {
        using namespace tarnwick;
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
        tarnwick::global_settings() = tarnwick::TarnwickGlobalSettings{};
    }

    template <class F>
    static void quietly(F f) {
        velumo_test::LogCapture log;
        f();
    }
    template <class F>
    static bool quietly_true(F f) {
        velumo_test::LogCapture log;
        return f();
    }

    // a scene of every family, with a sampler playing the library's kick
    void build_scene() {
        using namespace tarnwick;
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

    std::string project_json(const std::filesystem::path& folder) {
        return velumo_test::read_file(folder / "project.json");
    }

    // Another checkout of the repository: its data folder carries the marker
    // of shipped projects, its demo the scene of build_scene and its sample.
    std::filesystem::path checkout_demo() {
        const std::filesystem::path data = dir / "other-checkout" / "data";
        const std::filesystem::path demo = data / "demo.tarnwick";
        build_scene();
        quietly([&] { tarnwick::save_project(demo.string()); });
        velumo_test::write_file(data / tarnwick::shipped_marker_name, "ships");
        quietly([] { tarnwick::new_project(); });
        return demo;
    }

    size_t entity_count() {
        std::vector<tarnwick::TarnwickEntity*> all;
        tarnwick::root_scene.collect_all_entities(all);
        return all.size();
    }
};

} // namespace tarnwick_test
