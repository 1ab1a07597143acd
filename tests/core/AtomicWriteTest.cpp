#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/PrivateNodes.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/TemporaryNames.h"

using namespace velumo;
namespace fs = std::filesystem;

TEST(AtomicWrite, ReplacesContentAndLeavesNoTemporaryFile) {
    velumo_test::TempDir dir;
    const auto           file = dir / "state.json";
    velumo_test::write_file(file, "old");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(write_file_atomically(file.string(), "new content"));
    EXPECT_EQ(velumo_test::read_file(file), "new content");
    struct stat st{};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    velumo_test::TempDir dir;
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    const auto folder = dir / "locked";
    fs::create_directory(folder);
    const auto file = folder / "keep.json";
    velumo_test::write_file(file, "precious");
    ::chmod(file.c_str(), 0444);  // a writable file would be written in place
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto written = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        return write_file_atomically(file.string(), "replacement") ||
               !log.contains("Failed to write to file: " + file.string());
    });
    ASSERT_TRUE(written.has_value()) << "could not give up root";
    EXPECT_FALSE(*written) << "the write claimed success or logged nothing";
    EXPECT_EQ(velumo_test::read_file(file), "precious");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1); // no temporary file left behind
}

TEST(AtomicWrite, MissingFolderFails) {
    velumo_test::LogCapture log;
    EXPECT_FALSE(write_file_atomically("/nonexistent-folder/x.json", "data"));
    EXPECT_TRUE(log.contains("Failed to write to file: /nonexistent-folder/x.json ('save' :: could not create a temporary file: "));
}

TEST(AtomicWrite, FolderThatIsAFileFailsAndKeepsIt) {
    velumo_test::TempDir dir;
    const auto           not_a_folder = dir / "plain";
    velumo_test::write_file(not_a_folder, "x");
    velumo_test::LogCapture log;
    EXPECT_FALSE(write_file_atomically((not_a_folder / "child.json").string(), "data"));
    EXPECT_EQ(velumo_test::read_file(not_a_folder), "x");
}

namespace {

int entries_in(const fs::path& folder) {
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
    return entries;
}

ino_t inode_of(const fs::path& file) {
    struct stat st{};
    ::stat(file.c_str(), &st);
    return st.st_ino;
}

mode_t mode_of(const fs::path& file) {
    struct stat st{};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

// Replacing needs only the folder's permission; the file's own must count too.
TEST(AtomicWrite, ReadOnlyFileInAWritableFolderIsRefusedAndKept) {
    velumo_test::TempDir dir;
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    const auto folder = dir / "shared";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    const auto file = folder / "locked.json";
    velumo_test::write_file(file, "precious");
    ::chmod(file.c_str(), 0444);
    const auto refused = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        const bool              written  = write_file_atomically(file.string(), "replacement");
        const auto              problems = log.problems();
        return !written && !problems.empty() &&
               problems.front().find("Failed to write to file: " + file.string() + " ('save' :: could not write: ") !=
                   std::string::npos;
    });
    ASSERT_TRUE(refused.has_value()) << "could not give up root";
    EXPECT_TRUE(*refused) << "the write succeeded or did not log the failure first";
    EXPECT_EQ(velumo_test::read_file(file), "precious");
    EXPECT_EQ(mode_of(file), 0444u);
    EXPECT_EQ(entries_in(folder), 1);
}

// Root is not bound by permission bits: the save goes through and the file
// keeps its read-only mode.
TEST(AtomicWrite, RootSavesOverAReadOnlyFileAndKeepsItReadOnly) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    velumo_test::TempDir dir;
    const auto           file = dir / "locked.json";
    velumo_test::write_file(file, "old");
    ::chmod(file.c_str(), 0444);
    EXPECT_TRUE(write_file_atomically(file.string(), "new"));
    EXPECT_EQ(velumo_test::read_file(file), "new");
    EXPECT_EQ(mode_of(file), 0444u);
}

struct LinkCase {
    const char* name;
    // from the link's name to what it holds; "@" stands for the scratch folder
    std::vector<std::pair<std::string, std::string>> links;
    std::string                                      target;  // the file the first link leads to
    bool                                             target_exists;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class AtomicWriteThroughLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(AtomicWriteThroughLink, WritesTheTargetAndKeepsTheLink) {
    const LinkCase&      c = GetParam();
    velumo_test::TempDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    const auto expand = [&](const std::string& text) {
        return text.rfind('@', 0) == 0 ? (dir.path() / text.substr(2)).string() : text;
    };
    const fs::path target = dir / c.target;
    if (c.target_exists) {
        velumo_test::write_file(target, "old");
        ::chmod(target.c_str(), 0640);
    }
    for (const auto& [name, holds] : c.links) fs::create_symlink(expand(holds), dir / name);
    const fs::path link = dir / c.links.front().first;

    velumo_test::LogCapture log;
    ASSERT_TRUE(write_file_atomically(link.string(), "new")) << ::testing::PrintToString(log.problems());
    for (const auto& [name, holds] : c.links) {
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(dir / name))) << name;
        EXPECT_EQ(fs::read_symlink(dir / name).string(), expand(holds));
    }
    EXPECT_EQ(velumo_test::read_file(target), "new");
    if (c.target_exists) {
        EXPECT_EQ(mode_of(target), 0640u);
    }
    // the links and the target, no temporary file beside either
    EXPECT_EQ(entries_in(dir / "a") + entries_in(dir / "b"), static_cast<int>(c.links.size()) + 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, AtomicWriteThroughLink, ::testing::Values(
    LinkCase{"relative_link_beside", {{"a/link.json", "real.json"}}, "a/real.json", true},
    LinkCase{"absolute_link_into_another_folder", {{"a/link.json", "@/b/real.json"}}, "b/real.json", true},
    LinkCase{"relative_link_into_another_folder", {{"a/link.json", "../b/real.json"}}, "b/real.json", true},
    LinkCase{"chain_of_links", {{"a/first.json", "second.json"}, {"a/second.json", "../b/real.json"}},
             "b/real.json", true},
    LinkCase{"dangling_link_creates_its_target", {{"a/link.json", "../b/made.json"}}, "b/made.json", false}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A save lasts through a power cut only when the folder that holds the new
// name is synced after the rename: the sync must succeed, reach the folder
// the file lies in (where a link leads, not where the link is) and come after
// the rename, when the name already holds the new content.
TEST(AtomicWrite, SyncsTheFolderOfTheFileAfterTheRename) {
    struct Case {
        const char* what;
        const char* name;   // what the save is given, in the scratch folder
        const char* target; // the file it writes
        bool        exists;
    };
    const Case cases[] = {
        {"a new file", "a/new.json", "a/new.json", false},
        {"a file replaced", "a/old.json", "a/old.json", true},
        {"a link into another folder", "a/link.json", "b/real.json", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velumo_test::TempDir dir;
        fs::create_directory(dir / "a");
        fs::create_directory(dir / "b");
        const fs::path target = dir / c.target;
        if (c.exists) velumo_test::write_file(target, "old");
        if (std::string(c.name) != c.target) fs::create_symlink(fs::path("..") / c.target, dir / c.name);

        velumo_test::SyncLog synced([&] {
            std::error_code ec;
            return fs::exists(target, ec) ? velumo_test::read_file(target) : std::string("(none)");
        });
        ASSERT_TRUE(write_file_atomically((dir / c.name).string(), "new"));
        const std::vector<velumo_test::SyncCall> folder = synced.folder_syncs(target.parent_path().string());
        ASSERT_FALSE(folder.empty()) << "the folder was not synced";
        EXPECT_EQ(folder.back().seen, "new") << "synced before the rename";
        for (const velumo_test::SyncCall& call : synced.calls()) EXPECT_EQ(call.result, 0) << "a sync failed";
    }
}

TEST(AtomicWrite, LinkLoopFails) {
    velumo_test::TempDir dir;
    fs::create_symlink("two", dir / "one");
    fs::create_symlink("one", dir / "two");
    velumo_test::LogCapture log;
    EXPECT_FALSE(write_file_atomically((dir / "one").string(), "data"));
    ASSERT_FALSE(log.problems().empty());
    EXPECT_NE(log.problems().front().find("Failed to write to file: " + (dir / "one").string()), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "one")));
    EXPECT_EQ(entries_in(dir.path()), 2);
}

// A folder that refuses new files cannot take the temporary file, but the
// file itself may still be written.
TEST(AtomicWrite, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
    velumo_test::TempDir dir;
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    const auto folder = dir / "locked";
    fs::create_directory(folder);
    const auto file = folder / "open.json";
    velumo_test::write_file(file, "a longer old content");
    ::chmod(file.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    const ino_t inode   = inode_of(file);
    const auto  written = velumo_test::run_without_root([&] {
        velumo_test::LogCapture log;
        return write_file_atomically(file.string(), "new") && log.problems().empty();
    });
    ASSERT_TRUE(written.has_value()) << "could not give up root";
    EXPECT_TRUE(*written) << "the write failed or logged a problem";
    EXPECT_EQ(velumo_test::read_file(file), "new");
    EXPECT_EQ(inode_of(file), inode);
    EXPECT_EQ(mode_of(file), 0666u);
    EXPECT_EQ(entries_in(folder), 1);
}

// A save never replaces what is not a regular file: a temporary file renamed
// over a device node would turn the node into a plain file (as root, over
// /dev/null, for the whole system). Private nodes only, made in the test's
// folder.
struct NodeCase {
    const char* name;
    // makes the node at the path; false when it cannot be made here
    bool (*make)(const fs::path&);
    bool        through_link; // saved through a symbolic link to the node
    bool        written;      // the save succeeds (written directly)
    std::string reason;       // what the failure line says
};

void PrintTo(const NodeCase& c, std::ostream* out) { *out << c.name; }

class AtomicWriteToANode : public ::testing::TestWithParam<NodeCase> {};

TEST_P(AtomicWriteToANode, IsWrittenDirectlyOrRefusedAndNeverReplaced) {
    const NodeCase&      c = GetParam();
    velumo_test::TempDir dir;
    const fs::path       node = dir / "node";
    if (!c.make(node)) GTEST_SKIP() << "cannot make the node here (needs root)";
    const mode_t type = velumo_test::node_type(node);
    fs::path     path = node;
    if (c.through_link) {
        path = dir / "state.json";
        fs::create_symlink("node", path);
    }

    velumo_test::LogCapture log;
    EXPECT_EQ(write_file_atomically(path.string(), "{\"a\": 1}\n"), c.written);
    if (c.written) {
        EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());
    } else {
        ASSERT_EQ(log.problems().size(), 1u);
        EXPECT_NE(log.problems()[0].find("Failed to write to file: " + path.string() + " ('save' :: " + c.reason),
                  std::string::npos)
            << log.problems()[0];
    }
    EXPECT_EQ(velumo_test::node_type(node), type) << "the node was replaced";
    if (c.through_link) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    }
    EXPECT_EQ(entries_in(dir.path()), c.through_link ? 2 : 1) << "a temporary file was left or made";
}

bool make_null(const fs::path& p) { return velumo_test::make_char_device(p, 1, velumo_test::kNullMinor); }
bool make_zero(const fs::path& p) { return velumo_test::make_char_device(p, 1, velumo_test::kZeroMinor); }
bool make_full(const fs::path& p) { return velumo_test::make_char_device(p, 1, velumo_test::kFullMinor); }
bool make_no_disk(const fs::path& p) { return velumo_test::make_block_device(p, 7, 255); } // a loop number left unused
bool make_folder(const fs::path& p) { return fs::create_directory(p); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, AtomicWriteToANode, ::testing::Values(
    NodeCase{"null_device", make_null, false, true, ""},
    NodeCase{"link_to_a_zero_device", make_zero, true, true, ""},
    NodeCase{"full_device", make_full, false, false, "could not write: No space left on device"},
    NodeCase{"link_to_a_full_device", make_full, true, false, "could not write: No space left on device"},
    NodeCase{"fifo_no_one_reads", velumo_test::make_fifo, false, false, "no one reads the FIFO"},
    NodeCase{"link_to_a_fifo_no_one_reads", velumo_test::make_fifo, true, false, "no one reads the FIFO"},
    NodeCase{"block_device", make_no_disk, false, false, "it is a block device"},
    NodeCase{"socket", velumo_test::make_socket, false, false, "it is not a file"},
    NodeCase{"folder", make_folder, false, false, "it is a folder"},
    NodeCase{"link_to_a_folder", make_folder, true, false, "it is a folder"}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A FIFO someone reads gets the content directly, and stays a FIFO.
TEST(AtomicWrite, FifoWithAReaderIsWrittenDirectly) {
    velumo_test::TempDir dir;
    const fs::path       fifo = dir / "pipe";
    ASSERT_TRUE(velumo_test::make_fifo(fifo));
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(write_file_atomically(fifo.string(), "through the pipe"));
    char       buffer[64] = {};
    const auto got        = ::read(reader, buffer, sizeof buffer - 1);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "through the pipe");
    EXPECT_EQ(velumo_test::node_type(fifo), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(entries_in(dir.path()), 1);
}

// Stale temporary files of killed saves go; a fresh one, one a save is
// writing (locked), an unmarked look-alike and names of any other pattern
// stay. Pid 1 stands for a process that is still running.
TEST(AtomicWrite, RemovesOnlyItsOwnStaleUnlockedTemporaries) {
    velumo_test::TempDir dir;
    const fs::path       target = dir / "project.json";
    velumo_test::write_file(target, "{}");
    const auto make = [&](const std::string& name, bool old) {
        velumo_test::write_file(dir / name, "part");
        if (!old) return;
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
    };
    make(".project.json.tmp-velumo-1-aB3dE9", true);   // killed: goes
    make(".project.json.tmp-velumo-1-Zz0000", false);  // just written: stays
    make(".project.json.tmp-velumo-1-lockd1", true);   // being written: stays
    make(".project.json.tmp-1-aB3dE9", true);          // without the mark: another program's
    make(".project.json.tmp-velumo-1-short", true);    // not mkstemp's six characters
    make(".other.json.tmp-velumo-1-aB3dE9", true);     // another file's
    make("project.json.tmp-velumo-1-aB3dE9", true);    // not hidden
    fs::create_directory(dir / ".project.json.tmp-velumo-1-folder"); // not a regular file
    const int lock = ::open((dir / ".project.json.tmp-velumo-1-lockd1").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    EXPECT_EQ(remove_stale_temporaries(target.string()), 1);
    ::close(lock);
    EXPECT_FALSE(fs::exists(dir / ".project.json.tmp-velumo-1-aB3dE9"));
    for (const char* kept : {".project.json.tmp-velumo-1-Zz0000", ".project.json.tmp-velumo-1-lockd1",
                             ".project.json.tmp-1-aB3dE9", ".project.json.tmp-velumo-1-short",
                             ".other.json.tmp-velumo-1-aB3dE9", "project.json.tmp-velumo-1-aB3dE9",
                             ".project.json.tmp-velumo-1-folder", "project.json"}) {
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    }
}

// A temporary file carries the process that writes it: one whose process has
// ended goes however fresh, one of a running process (pid 1 stands for
// another instance) only once it is stale and unlocked.
TEST(AtomicWrite, ATemporaryWhoseProcessHasEndedGoesAtOnce) {
    velumo_test::TempDir dir;
    const fs::path       target = dir / "project.json";
    velumo_test::write_file(target, "{}");
    const pid_t child = ::fork();
    if (child == 0) {
        // the child's temporary is left as a kill would leave it
        const fs::path leftover = dir / (".project.json.tmp-velumo-" + std::to_string(::getpid()) + "-aB3dE9");
        velumo_test::write_file(leftover, "part");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const fs::path ended   = dir / (".project.json.tmp-velumo-" + std::to_string(child) + "-aB3dE9");
    const fs::path running = dir / ".project.json.tmp-velumo-1-aB3dE9";
    ASSERT_TRUE(fs::exists(ended));
    velumo_test::write_file(running, "part");

    EXPECT_EQ(remove_stale_temporaries(target.string()), 1);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_EQ(velumo_test::read_file(target), "{}");
}

// A copy takes its name only whole and synced: the bytes and permissions of
// the source, synced; never over an existing entry;
// no temporary file left; and when the disk refuses (a file-size limit) the
// kernel's own reason comes back with nothing left behind.
TEST(AtomicWrite, ACopyTakesItsNameOnlyWholeAndSynced) {
    velumo_test::TempDir dir;
    const fs::path       from = dir / "kick.wav";
    velumo_test::write_file(from, std::string(200 * 1024, 'k'));
    ::chmod(from.c_str(), 0640);
    const fs::path to = dir / "copy" / "kick.wav";
    fs::create_directory(dir / "copy");
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "copy")) names.push_back(e.path().filename().string());
        return names;
    };
    {
        velumo_test::SyncLog synced;
        ASSERT_EQ(copy_file_atomically(from.string(), to.string()), 0);
        struct stat copy{};
        ::stat(to.c_str(), &copy);
        bool file_synced = false;
        for (const velumo_test::SyncCall& call : synced.calls())
            file_synced = file_synced || (!call.folder && call.inode == copy.st_ino && call.result == 0);
        EXPECT_TRUE(file_synced);
        EXPECT_EQ(copy.st_mode & 0777, 0640u);
        EXPECT_EQ(velumo_test::read_file(to), velumo_test::read_file(from));
        EXPECT_EQ(entries(), std::vector<std::string>{"kick.wav"});
    }
    velumo_test::write_file(dir / "copy" / "taken.wav", "mine");
    EXPECT_EQ(copy_file_atomically(from.string(), (dir / "copy" / "taken.wav").string()), EEXIST);
    EXPECT_EQ(velumo_test::read_file(dir / "copy" / "taken.wav"), "mine");
    EXPECT_EQ(copy_file_atomically((dir / "missing.wav").string(), (dir / "copy" / "new.wav").string()), ENOENT);

    int refused = 0;
    velumo_test::under_file_size_limit(64 * 1024, [&] {
        refused = copy_file_atomically(from.string(), (dir / "copy" / "big.wav").string());
    });
    EXPECT_EQ(refused, EFBIG);
    std::vector<std::string> left = entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"kick.wav", "taken.wav"}));
}

// New folders last through a power cut: each is synced into the folder that
// holds it, after it was made; what existed stays and is not reported.
TEST(AtomicWrite, NewFoldersAreSyncedIntoTheFolderThatHoldsThem) {
    velumo_test::TempDir dir;
    const fs::path       deep = dir / "a" / "b" / "c";
    std::vector<std::string> made;
    {
        velumo_test::SyncLog synced;
        ASSERT_EQ(create_folders_synced(deep.string() + "/", &made), 0);
        EXPECT_EQ(made, (std::vector<std::string>{(dir / "a").string(), (dir / "a" / "b").string(),
                                                  (dir / "a" / "b" / "c").string()}));
        for (const fs::path& holder : {dir.path(), dir / "a", dir / "a" / "b"})
            EXPECT_FALSE(synced.folder_syncs(holder.string()).empty()) << holder;
    }
    made.clear();
    EXPECT_EQ(create_folders_synced(deep.string(), &made), 0);
    EXPECT_TRUE(made.empty());
    velumo_test::write_file(dir / "file", "x");
    EXPECT_EQ(create_folders_synced((dir / "file" / "sub").string()), ENOTDIR);
}

namespace {

// A file name of exactly `bytes` bytes: `ending` repeated to the end, ASCII before it.
std::string name_of(size_t bytes, const std::string& ending) {
    std::string tail;
    while (tail.size() + ending.size() <= bytes) tail += ending;
    return std::string(bytes - tail.size(), 's') + tail;
}

} // namespace

// Any name the file system accepts can be replaced and copied into, up to
// NAME_MAX: the temporary's name gives way, cut at a character's start when
// a multi-byte one stands at the cut, and still reads as this program's own
// temporary of that file, so a sweep takes it when its process has ended.
TEST(AtomicWrite, AFileOfAnyLegalNameIsReplacedAndCopied) {
    struct Row {
        size_t      bytes;
        const char* ending;
    };
    const Row rows[] = {
        {1, "s"},
        {200, "s"},
        {228, "s"},
        {236, "s"},
        {255, "s"},
        {228, "\xC3\xA9"},         // é, the whole name kept
        {236, "\xE2\x82\xAC"},     // €, one across the cut
        {255, "\xC3\xA9"},         // é, one across the cut
        {255, "\xF0\x9D\x84\x9E"}, // a four-byte character across the cut
    };
    for (const Row& row : rows) {
        const std::string name = name_of(row.bytes, row.ending);
        SCOPED_TRACE(std::to_string(row.bytes) + " bytes ending in '" + row.ending + "'");
        ASSERT_EQ(name.size(), row.bytes);
        velumo_test::TempDir dir;
        const fs::path       file = dir / name;
        ASSERT_TRUE(write_file_atomically(file.string(), "first"));
        ASSERT_TRUE(write_file_atomically(file.string(), "second")); // over it: through a temporary
        EXPECT_EQ(velumo_test::read_file(file), "second");
        fs::create_directory(dir / "copy");
        EXPECT_EQ(copy_file_atomically(file.string(), (dir / "copy" / name).string()), 0);
        EXPECT_EQ(velumo_test::read_file(dir / "copy" / name), "second");
        EXPECT_EQ(entries_in(dir / "copy"), 1);

        const std::string prefix    = replacement_prefix(name);
        const std::string temporary = temporary_name_start(prefix) + "aB3dE9";
        EXPECT_LE(temporary.size(), static_cast<size_t>(NAME_MAX));
        const std::string kept = prefix.substr(1, prefix.size() - 6); // between '.' and ".tmp-"
        EXPECT_EQ(name.compare(0, kept.size(), kept), 0);
        if (row.bytes <= 228) {
            EXPECT_EQ(kept, name); // a name whose temporary fits keeps all of it
        } else {
            // the next byte starts a character: the kept part ends in a whole one
            ASSERT_LT(kept.size(), name.size());
            EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80);
        }
        const std::optional<TemporaryName> read = read_temporary_name(temporary);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->prefix, prefix);
        EXPECT_TRUE(is_replacement_prefix(read->prefix));

        // a leftover of an ended process under that name goes at the next sweep
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        const std::string leftover = prefix + "velumo-" + std::to_string(child) + "-aB3dE9";
        ASSERT_LE(leftover.size(), static_cast<size_t>(NAME_MAX));
        velumo_test::write_file(dir / leftover, "part");
        ASSERT_TRUE(fs::exists(dir / leftover));
        EXPECT_EQ(remove_stale_temporaries(file.string()), 1);
        EXPECT_FALSE(fs::exists(dir / leftover));
        EXPECT_EQ(velumo_test::read_file(file), "second");
    }
}
