// The start's line of recovery copies stays one readable line however many
// copies `recovered/` holds: up to three of the open project's are named,
// oldest first; more are counted, and the newest three named. Other
// projects' copies, when it has none, the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "tarnwick/project/RecoveryCopyList.h"

namespace fs = std::filesystem;
using namespace tarnwick;

namespace {

// the folder name of the n-th copy of 'song', one a minute from midnight on (n from 0)
std::string copy_name(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "song-2026-01-02_%02d-%02d-00.tarnwick", n / 60, n % 60);
    return name;
}

} // namespace

TEST(RecoveryCopyList, NamesAFewCopiesAndCountsMany) {
    struct Case {
        int         copies;
        std::string line;           // '@' stands for the folder
        std::string open = "song";  // the open project's name
    };
    const Case cases[] = {
        {3, "recovery copies of 'song' in '@': 'song-2026-01-02_00-00-00.tarnwick', "
            "'song-2026-01-02_00-01-00.tarnwick', 'song-2026-01-02_00-02-00.tarnwick' ( open one with --project )"},
        {4, "4 recovery copies of 'song' in '@', the newest: 'song-2026-01-02_00-01-00.tarnwick', "
            "'song-2026-01-02_00-02-00.tarnwick', 'song-2026-01-02_00-03-00.tarnwick' ( open one with --project )"},
        {41, "41 recovery copies of 'song' in '@', the newest: 'song-2026-01-02_00-38-00.tarnwick', "
             "'song-2026-01-02_00-39-00.tarnwick', 'song-2026-01-02_00-40-00.tarnwick' ( open one with --project )"},
        // another project's copies are named as its own would be
        {2, "recovery copies of other projects in '@': 'song-2026-01-02_00-00-00.tarnwick', "
            "'song-2026-01-02_00-01-00.tarnwick' ( open one with --project )", "tune"},
        {5, "5 recovery copies of other projects in '@', the newest: 'song-2026-01-02_00-02-00.tarnwick', "
            "'song-2026-01-02_00-03-00.tarnwick', 'song-2026-01-02_00-04-00.tarnwick' ( open one with --project )",
         "tune"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copies) + " copies");
        velumo_test::TempDir dir;
        // made newest first: the order of the folder is no order of time
        for (int n = c.copies - 1; n >= 0; --n) {
            fs::create_directories(dir / copy_name(n));
            velumo_test::write_file(dir / copy_name(n) / "project.json", "{}");
        }
        std::string line = c.line;
        line.replace(line.find('@'), 1, dir.path().string());
        EXPECT_EQ(recovery_copies_line(dir.path().string(), c.open), line);
    }
}
