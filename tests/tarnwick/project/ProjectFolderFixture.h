#pragma once
// A resource folder of its own for the project tests: the project and
// sample-library contexts point into a temporary folder at 48 kHz, a new
// project is open before each test, and every project global is back at its
// start value after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/scene/SampleLookup.h"

namespace tarnwick_test {

// A new project (its log lines kept off the console), its samples freed,
// the contexts and the typed project name cleared.
inline void reset_project_globals() {
    {
        velumo_test::LogCapture log;
        tarnwick::new_project();
    }
    tarnwick::free_samples(tarnwick::sample_list);
    tarnwick::project_context        = tarnwick::ProjectContext{};
    tarnwick::sample_library_context = tarnwick::SampleLibraryContext{};
    tarnwick::project_name_text.text.clear();
}

class ProjectFolderTest : public ::testing::Test {
public:
    velumo_test::TempDir  dir;
    std::filesystem::path resource = dir / "resource";
    std::filesystem::path projects = resource / "projects";
    std::filesystem::path library  = resource / "samples";
    std::filesystem::path song     = projects / "song.tarnwick";

    template <class F>
    static auto quietly(F f) {
        velumo_test::LogCapture log;
        return f();
    }

    void SetUp() override {
        tarnwick::resource_folder                       = resource.string();
        tarnwick::project_context                       = tarnwick::ProjectContext{};
        tarnwick::project_context.projects_folder       = [this] { return projects.string(); };
        tarnwick::project_context.device_sample_rate    = [] { return 48000.0f; };
        tarnwick::sample_library_context                = tarnwick::SampleLibraryContext{};
        tarnwick::sample_library_context.library_folder = [this] { return library.string(); };
        quietly([] { tarnwick::new_project(); });
    }
    void TearDown() override {
        reset_project_globals();
        tarnwick::resource_folder.clear();
    }
};

} // namespace tarnwick_test
