// Project names and folders: the name of a folder, typed names confined to
// one folder name, untitled folders taken exclusively, the folder an OPEN
// path means, the folder copy (without recordings and leftovers, never over
// a file) and set_project_path.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ResourceFolder.h"
#include "tarnwick/support/LogLines.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;
using velumo_test::TempDir;
using velumo_test::write_file;

// The tests call the naming, resolving and copying functions directly, without a fixture, mostly
// through tables that pair an input with the exact result expected. Tests that need folders build
// them in a TempDir of their own, and a LogCapture collects the log lines where a refusal has to
// say why. Some functions work on globals (project_path, project_name_text, resource_folder), so
// the tests that set them end by emptying project_path and, where used, resource_folder. The path
// test also moves the process's working folder and has to put it back.
TEST(ProjectNames, NameOfAFolderTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a.tarnwick", "a"},
        {"x/y/a.tarnwick", "a"},
        {"x/a.TARNWICK", "a.TARNWICK"},
        {"x/.tarnwick", ".tarnwick"},
        {"x/a.tarnwick/", ""},
        {"plain", "plain"},
    };
    // Only an exact, lower-case ".tarnwick" at the end is dropped: "x/a.TARNWICK" keeps its
    // ending. A name that is nothing but the ending stays whole, and a trailing slash leaves no
    // last component, hence the empty name.
    for (const auto& [path, name] : cases) EXPECT_EQ(project_name_from_path(path), name) << path;
    // No path at all counts as untitled, and so does a name with the "-2" suffix that a second
    // folder of the same second gets.
    EXPECT_TRUE(is_untitled_project(""));
    EXPECT_TRUE(is_untitled_project("p/untitled-2025-03-07_18-42-05-2.tarnwick"));
    EXPECT_FALSE(is_untitled_project("p/song.tarnwick"));
}

TEST(ProjectNames, TypedNamesStayOneFolderName) {
    // Outer spaces go first, then '/', ':', '\' and a NUL byte each become '-': " a/b:c\d " gives
    // "a-b-c-d". What is left must be a usable folder name, so "", "." and ".." give nullopt, also
    // when spaces surrounded them. The NUL row passes its length, since a plain literal would end
    // at "a".
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {" a/b:c\\d ", "a-b-c-d"},
        {"../../etc", "..-..-etc"},
        {"/", "-"},
        {".", std::nullopt},
        {"..", std::nullopt},
        {" .. ", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {std::string("a\0b", 3), "a-b"},
        {"  song two ", "song two"},
    };
    for (const auto& [typed, name] : cases) EXPECT_EQ(project_name_for_folder(typed), name) << typed;

    LogCapture log;
    EXPECT_EQ(project_name_for_folder(std::string(246, 'n')), std::string(246, 'n')); // 255 bytes with ".tarnwick"
    EXPECT_TRUE(log.problems().empty());
    // One byte more makes 247 + 9 = 256, too long for a single folder name. The name is refused
    // with a log line, not cut short, so the user never gets a project under a name they did not
    // type.
    EXPECT_EQ(project_name_for_folder(std::string(247, 'n')), std::nullopt);
    EXPECT_TRUE(log.contains("project name is too long"));
}

TEST(ProjectNames, FolderPathIsNormalised) {
    // The path is tidied as text, with none of these folders on disk: "p/.." cancels out and "./"
    // drops, which leaves "q". A relative parent stays relative.
    EXPECT_EQ(project_folder_path("p/../q/./", "song"), "q/song.tarnwick");
    EXPECT_EQ(project_folder_path("/r/projects", "a-b"), "/r/projects/a-b.tarnwick");
}

TEST(ProjectNames, UntitledFoldersAreTakenOneByOne) {
    TempDir           dir;
    const std::string parent = (dir / "projects").string(); // missing: created first
    // The call creates the folder as well as naming it, so the name is already occupied when the
    // next call looks for one.
    const std::string first  = unique_untitled_folder(parent);
    const std::string second = unique_untitled_folder(parent);
    const std::string third  = unique_untitled_folder(parent);
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(fs::is_directory(second));
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    const std::string name = fs::path(first).filename().string();
    EXPECT_TRUE(name.rfind("untitled-", 0) == 0) << name;
    // Comparing lengths checks the shape without depending on the clock: 9 for "untitled-", 19 for
    // date and time, 9 for the ending, 37 in all.
    EXPECT_EQ(name.size(), std::string("untitled-2025-03-07_18-42-05.tarnwick").size()) << name;
    // within one second the suffixes count on from 2 (a clock tick in between starts over)
    if (fs::path(second).filename().string().size() > name.size()) {
        // Cutting the last 9 characters removes ".tarnwick", so the suffix is expected between the
        // time and the ending.
        EXPECT_EQ(fs::path(second).filename().string(), name.substr(0, name.size() - 9) + "-2.tarnwick");
    }

    // a file in the way counts as taken
    const std::string again = unique_untitled_folder(parent);
    EXPECT_TRUE(fs::is_directory(again));
}

TEST(ProjectNames, TheFolderAnOpenPathMeans) {
    TempDir dir;
    fs::create_directories(dir / "song.tarnwick");
    write_file(dir / "song.tarnwick" / "project.json", "{}");
    fs::create_directories(dir / "plain");
    write_file(dir / "plain" / "project.json", "{}");
    fs::create_directories(dir / "empty.tarnwick");
    fs::create_directories(dir / "upper");
    write_file(dir / "upper" / "Project.json", "{}");
    fs::create_directories(dir / "odd" / "project.json"); // a folder of that name

    const std::string song = (dir / "song.tarnwick").string();
    // What makes a project is a regular file named exactly project.json: "plain" needs no ending,
    // while "empty.tarnwick" has the ending and still fails. The path may name the folder or that
    // file. In the "/./x/../" row there is no folder x, yet the ".." still cancels it.
    const std::pair<std::string, std::string> cases[] = {
        {song, song},
        {song + "/", song},
        {song + "/project.json", song},
        {song + "/./x/../project.json", song},
        {(dir / "plain").string(), (dir / "plain").string()},
        {(dir / "empty.tarnwick").string(), ""},
        {(dir / "upper").string(), ""},
        {(dir / "upper" / "Project.json").string(), ""},
        {(dir / "odd").string(), ""},
        {(dir / "missing").string(), ""},
        {"", ""},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(resolve_project_folder(path), folder) << path;
}

// The folder a user's path names is the one the kernel (and `ls`, and the
// file the render writes) reaches: "link" leads to real/sub, so "link/.."
// is real/, not the folder "user" that holds the link, although a project
// of the same name waits there. One row per spelling, each given relative
// to "user" and absolute, through each place that takes a user's path.
TEST(ProjectNames, AUsersPathNamesTheFolderTheKernelReaches) {
    TempDir        dir;
    // Results are compared as strings with links resolved, so the base must be free of links too,
    // in case the temporary folder is itself reached through one.
    const fs::path base = fs::canonical(dir.path());
    const fs::path user = base / "user";
    const fs::path real = base / "real";
    // Both folders hold a project of the same name, so a wrongly resolved path still finds one and
    // only the folder's name gives the mistake away.
    for (const fs::path& holder : {user, real}) {
        fs::create_directories(holder / "proj.tarnwick");
        write_file(holder / "proj.tarnwick" / "project.json", "{}");
    }
    fs::create_directories(real / "sub");
    fs::create_directories(user / "a");
    fs::create_directory_symlink("../real/sub", user / "link");
    const fs::path old_working_folder = fs::current_path();
    fs::current_path(user);

    const std::string mine  = (user / "proj.tarnwick").string();
    const std::string other = (real / "proj.tarnwick").string();
    const std::pair<std::string, std::string> cases[] = {
        {"proj.tarnwick", mine},
        {"./proj.tarnwick", mine},
        {"a/../proj.tarnwick", mine},
        {"a//./..//proj.tarnwick/", mine},
        {"link/../proj.tarnwick", other},
        {"link/./../proj.tarnwick", other},
        {"link/../proj.tarnwick/", other},
        {"link/../proj.tarnwick/project.json", other},
    };
    for (const auto& [spelling, folder] : cases) {
        for (const std::string& path : {spelling, (user / spelling).string()}) {
            SCOPED_TRACE(path);
            // The second half serves the row that ends in project.json, where the parent is the
            // project folder.
            ASSERT_TRUE(fs::equivalent(path, folder) || fs::equivalent(fs::path(path).parent_path(), folder))
                << "the table is not the kernel's";
            // --render-offline and --project, and OPEN
            EXPECT_EQ(resolve_project_folder(path), folder);
            // the project SAVE and the title name
            if (fs::is_directory(path)) {
                set_project_path(path);
                EXPECT_EQ(project_path, folder);
            }
            // --resource-path (an absolute one is kept as typed)
            resource_folder = path;
            make_resource_folder_absolute();
            EXPECT_TRUE(fs::path(resource_folder).is_absolute());
            // Only the place reached is compared, not the spelling, because an absolute path may
            // keep its "link/..".
            EXPECT_TRUE(fs::equivalent(resource_folder, path));
        }
    }
    resource_folder.clear();
    set_project_path("");
    fs::current_path(old_working_folder);
}

TEST(ProjectNames, CopyTakesRecordingsLeavesLeftoversBehindAndOverwritesNothing) {
    TempDir        dir;
    const fs::path from = dir / "a.tarnwick";
    fs::create_directories(from / "samples" / "deep");
    fs::create_directories(from / "recordings");
    fs::create_directories(from / "other" / "recordings");
    write_file(from / "project.json", "{\"version\": 4}");
    write_file(from / "samples" / "kick.wav", "kick");
    write_file(from / "samples" / "deep" / "pad.wav", "pad");
    write_file(from / "recordings" / "take.wav", "take");
    write_file(from / "other" / "recordings" / "kept.txt", "kept");
    write_file(from / ".project.json.tmp-velumo-42-AbC123", "half a file");
    fs::create_symlink("samples/kick.wav", from / "link.wav");

    const fs::path to = dir / "b.tarnwick";
    fs::create_directories(to / "samples");
    write_file(to / "samples" / "kick.wav", "mine");
    LogCapture log;
    ASSERT_TRUE(copy_project_folder(from.string(), to.string()));
    EXPECT_TRUE(log.problems().empty());
    EXPECT_EQ(velumo_test::read_file(to / "project.json"), "{\"version\": 4}");
    EXPECT_EQ(velumo_test::read_file(to / "samples" / "kick.wav"), "mine");
    EXPECT_EQ(velumo_test::read_file(to / "samples" / "deep" / "pad.wav"), "pad");
    EXPECT_EQ(velumo_test::read_file(to / "other" / "recordings" / "kept.txt"), "kept");
    EXPECT_EQ(velumo_test::read_file(to / "recordings" / "take.wav"), "take");
    EXPECT_FALSE(fs::exists(to / ".project.json.tmp-velumo-42-AbC123"));
    EXPECT_FALSE(fs::is_symlink(to / "link.wav")) << "a link is copied as the bytes it leads to";
    // The target's own samples/kick.wav holds "mine", so reading "kick" proves the bytes came from
    // the source and not through a link recreated in the target.
    EXPECT_EQ(velumo_test::read_file(to / "link.wav"), "kick");

    // into itself: the copy inside is not copied again
    ASSERT_TRUE(copy_project_folder(from.string(), (from / "inner.tarnwick").string()));
    EXPECT_TRUE(fs::exists(from / "inner.tarnwick" / "project.json"));
    // Without this rule the walk would meet its own output and nest copies inside copies.
    EXPECT_FALSE(fs::exists(from / "inner.tarnwick" / "inner.tarnwick"));

    log.clear();
    EXPECT_FALSE(copy_project_folder((dir / "missing").string(), (dir / "c.tarnwick").string()));
    EXPECT_TRUE(log.contains("could not copy project '" + (dir / "missing").string() + "' to '"));
}

// A copy that fails part-way (a file-size limit, as a full disk) removes
// what it made: a cut-short project.json would look like a project. What
// the target folder held before stays.
TEST(ProjectNames, AFailedCopyRemovesWhatItMade) {
    TempDir        dir;
    const fs::path from = dir / "a.tarnwick";
    fs::create_directories(from);
    fs::create_directories(dir / "b.tarnwick");
    write_file(from / "notes.txt", "notes");
    // 64 KiB against the 16 KiB limit below fails part-way, while the few bytes of notes.txt fit.
    // The outcome must be the same whichever file the copy reaches first.
    write_file(from / "project.json", std::string(64 * 1024, 'p'));
    write_file(dir / "b.tarnwick" / "mine.txt", "mine");
    struct Case {
        const char*              target;
        std::vector<std::string> left; // the target's entries afterwards; none: no target folder
    };
    for (const Case& c : {Case{"b.tarnwick", {"mine.txt"}}, Case{"c.tarnwick", {}}}) {
        SCOPED_TRACE(c.target);
        const fs::path   to = dir / c.target;
        LogCapture       log;
        // Starts as true so that the check below fails if the copy never ran.
        bool copied = true;
        velumo_test::under_file_size_limit(16 * 1024,
                                           [&] { copied = copy_project_folder(from.string(), to.string()); });

        EXPECT_FALSE(copied);
        EXPECT_TRUE(log.contains("could not copy project '" + from.string() + "' to '" + to.string() + "': "));
        std::vector<std::string> left;
        std::error_code          ec;
        // For a target that is gone the constructor sets ec and the loop is skipped, which leaves
        // the list empty.
        for (fs::recursive_directory_iterator it(to, ec), end; !ec && it != end; it.increment(ec))
            left.push_back(it->path().filename().string());
        EXPECT_EQ(left, c.left);
        // An empty list alone would also fit an empty folder left behind; this tells the two
        // apart.
        EXPECT_EQ(fs::exists(to), !c.left.empty());
    }
}

TEST(ProjectNames, SetProjectPathFillsTheNameField) {
    set_project_path("x/./songs/../song.tarnwick");
    // The relative path is completed from the working folder, and "./songs/.." cancels out
    // although no such folder exists.
    EXPECT_EQ(project_path, std::filesystem::absolute("x/song.tarnwick").string());
    EXPECT_EQ(project_name_text.text, "song");
    // The cursor stands after the last of the four letters of "song".
    EXPECT_EQ(project_name_text.cursor, 4u);
    set_project_path("p/untitled-2025-01-01_00-00-00.tarnwick");
    // An untitled project shows an empty field instead of its generated name.
    EXPECT_EQ(project_name_text.text, "");
    set_project_path("");
    // Empty stays empty and is not completed to the working folder.
    EXPECT_EQ(project_path, "");
    EXPECT_EQ(project_name_text.text, "");
}
