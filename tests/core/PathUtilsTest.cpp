// Base path, name resolution and existence tests.
#include "velumo/core/PathUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestPaths.h"

namespace {

using namespace velumo;
namespace fs = std::filesystem;

// Checks how names become full paths, which folders get created on the way, and how existence and
// ".." behave around symbolic links. The functions under test share one stored base path for the
// whole process, so a test sets it first and the fixture clears it afterwards; an empty string
// stands for no stored path and brings back the program's own folder. Tests that need real files
// build them in a temporary folder and compare results with what the file system holds.
class PathUtilsTest : public ::testing::Test {
protected:
    void TearDown() override { set_base_path(""); }
};

TEST_F(PathUtilsTest, WithoutStoredPathTheBasePathIsTheProgramsFolder) {
    set_base_path("");
    // /proc/self/exe is the kernel's link to the running binary. parent_path leaves no trailing
    // slash, so one is added to match the stored form that names are appended to.
    const std::string expected = fs::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(get_base_path(), expected);
}

TEST_F(PathUtilsTest, StoredBasePathIsConcatenatedAsGiven) {
    set_base_path("/srv/app/");
    EXPECT_EQ(get_base_path(), "/srv/app/");
    EXPECT_EQ(dataPath("a"), "/srv/app/data/a");

    // no separator is inserted: the caller's base path is taken literally
    set_base_path("/srv/app");
    EXPECT_EQ(dataPath("a"), "/srv/appdata/a");
}

TEST_F(PathUtilsTest, DataPathTable) {
    // The result is the base path, "data/" and the name joined as text: an absolute name replaces
    // all of it, an empty one leaves the bare folder, and ".." is not folded.
    set_base_path("/base/");
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"/tmp/x.png", "/tmp/x.png"},
        {"font.ttf", "/base/data/font.ttf"},
        {"", "/base/data/"},
        {"../x", "/base/data/../x"},
        {"themes/dark.json", "/base/data/themes/dark.json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dataPath(c.name), c.expected) << "name '" << c.name << "'";
        EXPECT_EQ(data_path(c.name), c.expected) << "name '" << c.name << "'";
    }
}

TEST_F(PathUtilsTest, ResolvePathTable) {
    // The same rules as for dataPath but without the "data/" part, so an empty name gives the base
    // path itself.
    set_base_path("/base/");
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"", "/base/"},
        {"/abs/a.png", "/abs/a.png"},
        {"shots/a.png", "/base/shots/a.png"},
        {"./a.png", "/base/./a.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_path(c.name), c.expected) << "name '" << c.name << "'";
}

TEST_F(PathUtilsTest, ResolveSavePathCreatesMissingParentFolders) {
    velumo_test::TempDir dir;
    set_base_path(dir.path().string() + "/");

    EXPECT_EQ(resolve_save_path("shots/deep/a.png"), dir.path().string() + "/shots/deep/a.png");
    EXPECT_TRUE(fs::is_directory(dir / "shots/deep"));
    // Only the parent folders are made; creating the file is left to whoever writes to the path.
    EXPECT_FALSE(fs::exists(dir / "shots/deep/a.png"));

    // an existing folder is fine, and a bare name needs no folder at all
    EXPECT_EQ(resolve_save_path("shots/deep/b.png"), dir.path().string() + "/shots/deep/b.png");
    EXPECT_EQ(resolve_save_path("c.png"), dir.path().string() + "/c.png");
}

TEST_F(PathUtilsTest, ResolveSavePathReturnsThePathWhenTheFolderCannotBeMade) {
    velumo_test::TempDir dir;
    // A regular file holds the name the folder would need, so it cannot be created. The returned
    // path looks like that of a successful call, so it is no proof that the folder exists.
    velumo_test::write_file(dir / "blocker", "a file where a folder should go");
    set_base_path(dir.path().string() + "/");
    EXPECT_EQ(resolve_save_path("blocker/a.png"), dir.path().string() + "/blocker/a.png");
    EXPECT_TRUE(fs::is_regular_file(dir / "blocker"));
}

TEST_F(PathUtilsTest, ExistenceTestsTellFilesFromFolders) {
    velumo_test::TempDir dir;
    velumo_test::write_file(dir / "file.txt", "x");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file.txt", dir / "link-to-file");
    fs::create_symlink(dir / "folder", dir / "link-to-folder");
    // A link may be created without its target. Existence is judged by what a link leads to, so
    // this one counts as neither file nor folder.
    fs::create_symlink(dir / "missing", dir / "broken-link");

    const struct {
        std::string path;
        bool        is_file;
        bool        is_directory;
    } cases[] = {
        {(dir / "file.txt").string(), true, false},
        {(dir / "folder").string(), false, true},
        {(dir / "link-to-file").string(), true, false},
        {(dir / "link-to-folder").string(), false, true},
        {(dir / "broken-link").string(), false, false},
        {(dir / "missing").string(), false, false},
        {(dir / "file.txt/below").string(), false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_exists(c.path), c.is_file) << c.path;
        EXPECT_EQ(directory_exists(c.path), c.is_directory) << c.path;
    }
}

// Changes the working folder for the lifetime of the object. It belongs to the whole process, so
// relative paths used anywhere meanwhile resolve against the new one.
class WorkingFolderFor {
public:
    explicit WorkingFolderFor(const fs::path& path) : old_(fs::current_path()) { fs::current_path(path); }
    ~WorkingFolderFor() { fs::current_path(old_); }

private:
    fs::path old_;
};

// Each spelling, relative to the working folder "home" and absolute, names
// what the kernel reaches by it: "link" leads to a folder elsewhere, so its
// ".." is that folder's parent, where another "b" lives.
TEST_F(PathUtilsTest, KernelNormalPathNamesWhatTheKernelReaches) {
    velumo_test::TempDir dir;
    // Resolved first because the temporary folder may itself be reached through a link, while the
    // answers past a link are expected as fully resolved absolute paths.
    const fs::path       base      = fs::canonical(dir.path());
    const fs::path       home      = base / "home";
    const fs::path       elsewhere = base / "elsewhere" / "deep";
    fs::create_directories(home / "a");
    fs::create_directories(home / "b");
    fs::create_directories(elsewhere / "target" / "sub");
    fs::create_directories(elsewhere / "b");
    // A relative link target is read from the folder holding the link, here home, so this reaches
    // base/elsewhere/deep/target.
    fs::create_directory_symlink("../elsewhere/deep/target", home / "link");
    // A link to a link: "chain/.." has to follow both before stepping up.
    fs::create_directory_symlink("link", home / "chain");
    fs::create_symlink("nowhere", home / "dangling");
    velumo_test::write_file(home / "file", "x");
    // Declared after dir, so it is destroyed first and the process has left the temporary folder
    // by the time dir goes away.
    const WorkingFolderFor in_home(home);

    // For "link/../b" the kernel enters target, steps up to elsewhere/deep and finds this b.
    // Folding the text alone would give home/b, which also exists, so a wrong answer would still
    // name a real folder.
    const std::string far = (elsewhere / "b").string();
    const struct {
        std::string spelling;
        std::string relative; // the answer for the spelling as given
        std::string absolute; // the answer for home + "/" + spelling
    } cases[] = {
        {"b", "b", (home / "b").string()},
        {"./b", "b", (home / "b").string()},
        {"a/../b", "b", (home / "b").string()},
        {"a//.//..//b", "b", (home / "b").string()},
        {"link/../b", far, far},
        {"link/./../b", far, far},
        {"link/../b/", far + "/", far + "/"},
        {"link/sub/../../b", far, far},
        {"chain/../b", far, far},
        {"../home/link/../b", far, far},
        {"a/../link/..", elsewhere.string(), elsewhere.string()},
        // steps the kernel cannot take: a name still to be made is dropped
        // with its "..", the rest kept as given past any other failure
        {"missing/../b", "b", (home / "b").string()},
        {"file/../b", "file/../b", (home / "file/../b").string()},
        {"dangling/../b", "dangling/../b", (home / "dangling/../b").string()},
    };
    for (const auto& c : cases) {
        // The / operator joins without normalising, so the "." and ".." steps reach the function
        // intact.
        const std::string absolute = (home / c.spelling).string();
        EXPECT_EQ(kernel_normal_path(c.spelling), c.relative) << c.spelling;
        EXPECT_EQ(kernel_normal_path(absolute), c.absolute) << absolute;
        std::error_code ec;
        // Checks the table itself against the file system. Rows the kernel cannot walk, such as
        // "file/../b", report false here and are skipped; the error_code overload keeps them from
        // throwing.
        if (fs::exists(c.spelling, ec)) {
            EXPECT_TRUE(fs::equivalent(c.spelling, c.relative)) << c.spelling << ": the table is not the kernel's";
        }
    }
    // without "..": as lexically_normal gives it, links and all
    for (const std::string path : {"link/b", "./link//sub/", "/x/./y/", ".", "", "link"})
        EXPECT_EQ(kernel_normal_path(path), fs::path(path).lexically_normal().string()) << path;
    // The parent of the root is the root itself, a path folded to nothing becomes ".", and leading
    // ".." steps have nothing before them to cancel.
    EXPECT_EQ(kernel_normal_path("/.."), "/");
    EXPECT_EQ(kernel_normal_path("a/.."), ".");
    EXPECT_EQ(kernel_normal_path("../.."), "../..");
}

TEST_F(PathUtilsTest, DataFileExistsLooksInTheDataFolder) {
    velumo_test::TempDir dir;
    fs::create_directory(dir / "data");
    velumo_test::write_file(dir / "data/present.txt", "x");
    velumo_test::write_file(dir / "beside.txt", "x");
    set_base_path(dir.path().string() + "/");

    EXPECT_TRUE(data_file_exists("present.txt"));
    EXPECT_FALSE(data_file_exists("beside.txt"));
    // The same file that was missed by its bare name is found by its absolute path, which bypasses
    // the data folder.
    EXPECT_TRUE(data_file_exists((dir / "beside.txt").string()));
}

} // namespace
