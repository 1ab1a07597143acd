// A recovery copy is named on the line of the run that kept it, and again
// at every start: the start names the copies of the project it opens (an
// untitled start's are those of untitled projects), or, with none of them,
// names the copies of other projects the same way; one line, which says how
// to open one and names the folders to open whole: the folder and a copy's
// name are the path that --project opens. A folder of `recovered/` that is no copy (no
// time stamp in its name, no project.json) is none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

const char* const empty_project = R"({"version": 4, "id_counter": 1, "comments": [], "listeners": [],
                                      "manipulators": [], "transporters": [], "generators": [],
                                      "view": {"pan": {"x": 0, "y": 0}, "play": false, "scale": 1}})";

void make_project(const fs::path& folder) {
    fs::create_directories(folder);
    velumo_test::write_file(folder / "project.json", empty_project);
}

} // namespace

TEST(RecoveryCopiesAtStart, TheStartNamesTheCopiesOfItsProject) {
    struct Case {
        const char*              name;
        bool                     untitled; // started without --project, else with 'song'
        std::vector<std::string> copies;   // folders of recovered/ made as copies are
        std::string              line;     // what follows the folder's name; empty: no line
        size_t resource_path_length = 0;   // the resource folder's path padded to so many characters; 0: short
    };
    const Case cases[] = {
        {"copies of the project it opens",
         false,
         {"song-2026-01-02_03-04-05-2.tarnwick", "song-2026-01-02_03-04-05.tarnwick", "other-2026-01-01_00-00-00.tarnwick",
          "song-notes.tarnwick"},
         "recovery copies of 'song' in '@': 'song-2026-01-02_03-04-05.tarnwick', "
         "'song-2026-01-02_03-04-05-2.tarnwick' ( open one with --project )"},
        {"one copy of the project it opens",
         false,
         {"song-2026-01-02_03-04-05.tarnwick"},
         "a recovery copy of 'song' in '@': 'song-2026-01-02_03-04-05.tarnwick' ( open it with --project )"},
        {"copies of other projects only",
         false,
         {"other-2026-01-01_00-00-00.tarnwick", "untitled-2026-01-01_00-00-01.tarnwick", "song-notes.tarnwick"},
         "recovery copies of other projects in '@': 'other-2026-01-01_00-00-00.tarnwick', "
         "'untitled-2026-01-01_00-00-01.tarnwick' ( open one with --project )"},
        {"an untitled start",
         true,
         {"untitled-2026-01-01_00-00-01.tarnwick", "other-2026-01-01_00-00-00.tarnwick"},
         "a recovery copy of 'untitled' in '@': 'untitled-2026-01-01_00-00-01.tarnwick' ( open it with --project )"},
        {"no copies", false, {"song-notes.tarnwick"}, ""},
        // longer than a log line quotes of a name: the folder the user types is named whole
        {"one copy under a resource path of 190 characters",
         false,
         {"song-2026-01-02_03-04-05.tarnwick"},
         "a recovery copy of 'song' in '@': 'song-2026-01-02_03-04-05.tarnwick' ( open it with --project )",
         190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        velumo_test::TempDir home;
        fs::path             resources = home / "res";
        if (c.resource_path_length > resources.string().size())
            resources += std::string(c.resource_path_length - resources.string().size(), 'r');
        const fs::path       recovered = resources / "recovered";
        const fs::path       song      = home / "song.tarnwick";
        make_project(song);
        for (const std::string& copy : c.copies) make_project(recovered / copy);
        // a folder named as a copy is, that holds no project
        fs::create_directories(recovered / "song-2026-01-01_00-00-00.tarnwick");

        std::vector<std::string> args{"--quit-after-frames", "1", "--resource-path", resources.string()};
        if (!c.untitled) args.insert(args.end(), {"--project", song.string()});
        const ProgramRun run = run_program(args, home.path());
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        expect_no_sanitizer_report(run);
        if (c.line.empty()) {
            EXPECT_EQ(run.out.find("recovery cop"), std::string::npos) << run.out;
            continue;
        }
        std::string line = c.line;
        line.replace(line.find('@'), 1, recovered.string());
        EXPECT_NE(run.out.find("VELUMO.CONSOLE : " + line + "\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("recovery cop"), run.out.rfind("recovery cop")) << "more than one line\n" << run.out;
    }
}

// A start on one project beside a copy of another names that copy so that
// --project opens it, and the start on the copy does not name it again as
// another project's.
TEST(RecoveryCopiesAtStart, TheCopyOfAnotherProjectNamedOpensWithProject) {
    velumo_test::TempDir home;
    const fs::path       resources = home / "res";
    const fs::path       recovered = resources / "recovered";
    const std::string    copy      = "other-2026-01-01_00-00-00.tarnwick";
    make_project(home / "song.tarnwick");
    make_project(recovered / copy);

    const ProgramRun song = run_program({"--quit-after-frames", "1", "--resource-path", resources.string(), "--project",
                                         (home / "song.tarnwick").string()},
                                        home.path());
    EXPECT_EQ(song.status, 0) << song.out << song.err;
    const std::string said = "VELUMO.CONSOLE : a recovery copy of another project in '";
    const size_t      at   = song.out.find(said);
    ASSERT_NE(at, std::string::npos) << song.out;
    // the folder and the name the line gives, as the user types them
    const size_t folder_end = song.out.find("': '", at);
    ASSERT_NE(folder_end, std::string::npos) << song.out;
    const size_t      name_end = song.out.find("' ( open it with --project )", folder_end + 4);
    const std::string folder   = song.out.substr(at + said.size(), folder_end - at - said.size());
    const std::string name     = song.out.substr(folder_end + 4, name_end - folder_end - 4);
    EXPECT_EQ(name, copy) << song.out;

    const ProgramRun opened = run_program({"--quit-after-frames", "1", "--resource-path", resources.string(), "--project",
                                           (fs::path(folder) / name).string()},
                                          home.path());
    EXPECT_EQ(opened.status, 0) << opened.out << opened.err;
    expect_no_sanitizer_report(opened);
    EXPECT_NE(opened.out.find("VELUMO.CONSOLE : opened project '" + (recovered / copy).string() + "'"),
              std::string::npos)
        << opened.out << opened.err;
    EXPECT_EQ(opened.out.find("recovery cop"), std::string::npos) << "the copy open named as another project's\n"
                                                                  << opened.out;
}
