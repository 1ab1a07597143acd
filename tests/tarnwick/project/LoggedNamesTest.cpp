// A name from outside (a folder a user chose, a resource folder of thousands
// of bytes, a tab or a line feed in it) stays on its line and short in every
// warning about a folder or a file: the line quotes it cut and with its
// control bytes shown, as the savers do.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/AppStateFile.h"
#include "tarnwick/project/ResourceFolder.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/SampleLibrary.h"
#include "velumo/core/TextUtils.h"

using namespace tarnwick;
using velumo_test::LogCapture;

namespace {

struct NamedFailure {
    const char*                             label;
    std::function<void(const std::string&)> act;      // given a folder that cannot be made
    std::function<std::string(const std::string&)> line; // the warning it must give, whole name quoted
};

} // namespace

TEST(LoggedNames, AFolderOrFileNameIsQuotedCutAndOnOneLine) {
    velumo_test::TempDir dir;
    // a plain file in the way: nothing below it can be made, whatever its name
    velumo_test::write_file(dir / "file", "in the way");
    const std::string hostile = (dir / "file").string() + "/a\tb\nc" + std::string(3000, 'n');

    const NamedFailure cases[] = {
        {"resource folders",
         [](const std::string& folder) {
             resource_folder = folder;
             ensure_resource_folders();
         },
         [](const std::string& folder) {
             return "could not create folder '" + velumo::quoted_name(folder + "/samples") + "'";
         }},
        {"recording folder",
         [](const std::string& folder) { EXPECT_FALSE(start_recording_in(folder, 48000, std::time_t{0})); },
         [](const std::string& folder) { return "could not create folder '" + velumo::quoted_name(folder) + "'"; }},
        {"empty sample library",
         [](const std::string& folder) {
             sample_library_context.library_folder = [folder] { return folder; };
             EXPECT_TRUE(load_samples("").empty());
         },
         [](const std::string& folder) {
             return "no .wav or .mp3 files found in '" + velumo::quoted_name(folder) + "'";
         }},
        {"app state",
         [](const std::string& folder) {
             resource_folder = folder;
             EXPECT_FALSE(save_app_state());
         },
         [](const std::string& folder) {
             return "could not save app state to '" + velumo::quoted_name(folder + "/app-state.json") + "'";
         }},
    };
    for (const NamedFailure& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        c.act(hostile);
        const std::string expected = c.line(hostile);
        bool              found    = false;
        for (const std::string& line : log.warnings()) {
            found = found || line.find(expected) != std::string::npos;
            EXPECT_LT(line.size(), 600u) << line.substr(0, 200);
        }
        EXPECT_TRUE(found) << expected;
        resource_folder.clear();
        sample_library_context = {};
        reset_app_state();
    }
}
