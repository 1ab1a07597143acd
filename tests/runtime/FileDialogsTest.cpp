// File dialogs with fake helper programs on PATH that record their argument
// vectors: the arguments per kind, delivery on the main thread at the next
// poll, the one-dialog guard, shell metacharacters, a missing helper, quit.
#include "velumo/runtime/FileDialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/core/PathUtils.h"
#include "velumo/runtime/FrameLoop.h"

using namespace velumo;
namespace fs = std::filesystem;

namespace {

struct Delivery {
    int                      calls = 0;
    std::string              path;
    std::vector<std::string> paths;
    std::thread::id          thread;
};
// Shared by all the callbacks below and reset in SetUp. calls counts every delivery, so a test can
// tell an empty answer from no answer at all: path and paths are empty in both cases.
Delivery delivered;

void on_path(const std::string& path) {
    ++delivered.calls;
    delivered.path   = path;
    delivered.thread = std::this_thread::get_id();
}

void on_paths(const std::vector<std::string>& paths) {
    ++delivered.calls;
    delivered.paths  = paths;
    delivered.thread = std::this_thread::get_id();
}

// Runs inside poll_file_dialogs, so its request is accepted only if the guard of the finished
// dialog was released before the callback was called.
void reopen_from_callback(const std::string& path) {
    on_path(path);
    selectFolder("second", on_path);
}

// Single-quoted for sh: the fake helpers are shell scripts written here.
std::string sh_quote(const std::string& text) {
    std::string quoted = "'";
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Points PATH at one folder of its own, so a dialog helper installed on the machine is never found
// and each test decides which ones exist. The fake scripts therefore name /bin/sh in full and use
// only what the shell has built in.
class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        // Only this subfolder is on PATH; the argument record and the FIFO lie beside it.
        fs::create_directory(bin_ / "bin");
        ::setenv("PATH", (bin_ / "bin").c_str(), 1);
        delivered = {};
        // The base path is the location of a dialog opened without one, which the "save" case of
        // the zenity table relies on.
        set_base_path(bin_.path().string() + "/");
    }
    void TearDown() override {
        // Ends a helper that a failed test left waiting and frees the guard, so that the next test
        // starts with no dialog open.
        close_file_dialogs();
        ::setenv("PATH", old_path_.c_str(), 1);
        set_base_path("");
    }

    // A helper that records its arguments (NUL-separated), optionally waits
    // until the test releases it, prints `output` and exits with `status`.
    void install_helper(const std::string& name, const std::string& output, int status, bool wait = false) {
        const fs::path script = bin_ / "bin" / name;
        // NUL ends each argument because some contain newlines themselves, such as the zenity
        // separator and the kdialog filter list. The record is written before any wait and
        // replaced on each run, so it holds the latest call.
        std::string    text   = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > " +
                           sh_quote(argv_file().string()) + "\n";
        if (wait) {
            ::mkfifo(fifo().c_str(), 0600);
            // Opening a FIFO to read blocks until someone opens it to write, so the script stands
            // still here, with its dialog open, until release_helper runs.
            text += "read line < " + sh_quote(fifo().string()) + "\n";
        }
        // The output goes through %s, so backslashes and percent signs in it stay as they are; a
        // final newline has to be part of `output`.
        text += "printf '%s' " + sh_quote(output) + "\nexit " + std::to_string(status) + "\n";
        velumo_test::write_file(script, text);
        ::chmod(script.c_str(), 0755);
    }
    void release_helper() { velumo_test::write_file(fifo(), "go\n"); }

    fs::path argv_file() const { return bin_ / "argv"; }
    fs::path fifo() const { return bin_ / "release"; }

    std::vector<std::string> recorded_arguments() const {
        const std::string        raw = velumo_test::read_file(argv_file());
        std::vector<std::string> args;
        size_t                   start = 0;
        // Text counts as an argument only once its NUL is found: "a\0\0" gives "a" and an empty
        // string, and an empty record gives no arguments.
        for (size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1) {
            args.push_back(raw.substr(start, end - start));
        }
        return args;
    }

    // waits for the helper to finish; the outcome is not delivered before a poll
    static bool wait_for_pending(size_t count) {
        // Gives up after 2000 turns of 5 ms, about ten seconds, so a helper that hangs fails the
        // test instead of blocking it.
        for (int i = 0; i < 2000 && pending_file_dialog_results() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return pending_file_dialog_results() >= count;
    }

    velumo_test::TempDir bin_;
    std::string          old_path_;
};

} // namespace

TEST_F(FileDialogsTest, ZenityArgumentsPerKind) {
    const std::string folder = bin_.path().string();
    const std::vector<FileDialogFilter> filters{{"Images", "png;jpg"}, {"All", "*"}};
    // The locations cover each treatment: an existing folder gains a slash, one that has it keeps
    // just that one, a path that does not exist passes unchanged, and none at all becomes the base
    // path. In the filters "png;jpg" turns into "*.png *.jpg", while "*" stays bare.
    const struct {
        const char*              what;
        std::function<void()>    open;
        std::vector<std::string> expected;
    } cases[] = {
        {"folder", [&] { selectFolder("Pick", on_path, folder); },
         {"--file-selection", "--title=Pick", "--filename=" + folder + "/", "--directory"}},
        {"file", [&] { selectFile("Open", on_path, filters, "/nonexistent/x.png"); },
         {"--file-selection", "--title=Open", "--filename=/nonexistent/x.png", "--file-filter=Images | *.png *.jpg",
          "--file-filter=All | *"}},
        {"files", [&] { selectFiles("Many", on_paths, {}, folder + "/"); },
         {"--file-selection", "--title=Many", "--filename=" + folder + "/", "--multiple", "--separator=\n"}},
        {"save", [&] { selectSaveFile("Save", on_path, {{"Text", "txt"}}); },
         {"--file-selection", "--title=Save", "--filename=" + folder + "/", "--save", "--file-filter=Text | *.txt"}},
    };
    // Status 1 without output still counts as an outcome: the callback runs once for every case.
    install_helper("zenity", "", 1);
    for (const auto& c : cases) {
        delivered = {};
        c.open();
        ASSERT_TRUE(wait_for_pending(1)) << c.what;
        poll_file_dialogs();
        EXPECT_EQ(recorded_arguments(), c.expected) << c.what;
        EXPECT_EQ(delivered.calls, 1) << c.what;
        EXPECT_FALSE(is_file_dialog_open()) << c.what;
    }
}

TEST_F(FileDialogsTest, KdialogWhenZenityIsMissing) {
    // With no zenity on PATH the search goes on to kdialog. The final newline of the output must
    // not yield a third, empty path.
    install_helper("kdialog", "/a/one\n/a/two\n", 0);
    selectFiles("Many", on_paths, {{"Sound", "wav;mp3"}, {"All", "*"}}, "/srv/");
    ASSERT_TRUE(wait_for_pending(1));
    poll_file_dialogs();
    EXPECT_EQ(recorded_arguments(),
              (std::vector<std::string>{"--title", "Many", "--getopenfilename", "/srv/", "*.wav *.mp3|Sound\n*|All",
                                        "--multiple", "--separate-output"}));
    EXPECT_EQ(delivered.paths, (std::vector<std::string>{"/a/one", "/a/two"}));
}

TEST_F(FileDialogsTest, KdialogNeverTakesTheLocationForAnOption) {
    install_helper("kdialog", "", 1);
    // A location that starts with a dash would be read as an option, so it is passed with "./" in
    // front.
    selectFolder("Pick", on_path, "--help");
    ASSERT_TRUE(wait_for_pending(1));
    poll_file_dialogs();
    EXPECT_EQ(recorded_arguments(),
              (std::vector<std::string>{"--title", "Pick", "--getexistingdirectory", "./--help"}));
}

TEST_F(FileDialogsTest, OutcomeReachesTheCallbackOnTheMainThreadAtTheNextPoll) {
    install_helper("zenity", "/chosen/folder\n", 0);
    selectFolder("Project", on_path);
    ASSERT_TRUE(wait_for_pending(1));
    EXPECT_EQ(delivered.calls, 0); // finished, but not yet handed over
    velumo_test::LogCapture log;
    poll_file_dialogs();
    EXPECT_EQ(delivered.calls, 1);
    EXPECT_EQ(delivered.path, "/chosen/folder");
    EXPECT_EQ(delivered.thread, std::this_thread::get_id());
    EXPECT_TRUE(log.problems().empty());
    // An outcome is handed over once; a further poll finds nothing left.
    poll_file_dialogs();
    EXPECT_EQ(delivered.calls, 1);
}

TEST_F(FileDialogsTest, SecondRequestWhileOneIsOpenGetsAnEmptyAnswer) {
    install_helper("zenity", "/first\n", 0, true);
    selectFolder("first", on_path);
    EXPECT_TRUE(is_file_dialog_open());
    // The refusal is queued like any other outcome, so the one pending result awaited below is
    // this empty answer; the first helper is still blocked on its FIFO.
    selectFile("second", on_path);
    // The capture starts after the refused request, so the message checked below is logged later
    // than the request itself.
    velumo_test::LogCapture log;
    ASSERT_TRUE(wait_for_pending(1));
    poll_file_dialogs();
    EXPECT_EQ(delivered.calls, 1);
    EXPECT_EQ(delivered.path, "");
    EXPECT_TRUE(log.contains("file dialog :: dialog already open"));
    EXPECT_TRUE(is_file_dialog_open()); // the open dialog kept the guard
    // The blocking form also gives up at once while the guard is held. Waiting for it would hang
    // the test, as the helper is released only further down.
    EXPECT_EQ(selectFileAndWait("blocking"), "");

    release_helper();
    // The earlier poll emptied the queue, so one pending result now means the first dialog's own.
    ASSERT_TRUE(wait_for_pending(1));
    poll_file_dialogs();
    EXPECT_EQ(delivered.calls, 2);
    EXPECT_EQ(delivered.path, "/first");
    EXPECT_FALSE(is_file_dialog_open());
}

TEST_F(FileDialogsTest, CallbackMayOpenTheNextDialog) {
    install_helper("zenity", "/x\n", 0);
    selectFolder("first", reopen_from_callback);
    ASSERT_TRUE(wait_for_pending(1));
    poll_file_dialogs();
    // This result belongs to the dialog that the callback opened during the poll above.
    ASSERT_TRUE(wait_for_pending(1));
    velumo_test::LogCapture log;
    poll_file_dialogs();
    EXPECT_EQ(delivered.calls, 2);
    // Index 0 is --file-selection, so the title is at 1; the second run has replaced the first
    // one's record.
    EXPECT_EQ(recorded_arguments().at(1), "--title=second");
    EXPECT_TRUE(log.problems().empty());
}

TEST_F(FileDialogsTest, ShellMetacharactersInTheTitleAreOneArgumentAndRunNothing) {
    install_helper("zenity", "", 1);
    const std::string marker = (bin_ / "ran").string();
    // The leading quote would end a single-quoted string, and what follows tries command lists,
    // both forms of substitution, a pipe, a redirection and a glob.
    const std::string title  = "a'; touch " + marker + "; echo \"$(touch " + marker + ")\" `touch " + marker +
                              "` | & > " + marker + " *";
    selectFile(title, on_path);
    ASSERT_TRUE(wait_for_pending(1));
    poll_file_dialogs();
    const std::vector<std::string> args = recorded_arguments();
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[1], "--title=" + title);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(FileDialogsTest, HelperFailureAndMissingHelperAreLoggedBeforeTheCallback) {
    install_helper("zenity", "", 5);
    velumo_test::LogCapture log;
    selectFile("t", on_path);
    ASSERT_TRUE(wait_for_pending(1));
    poll_file_dialogs();
    EXPECT_TRUE(log.contains("file dialog :: zenity exited with status 5 ( install zenity or xdg-desktop-portal )"));
    EXPECT_EQ(delivered.calls, 1);
    EXPECT_EQ(delivered.path, "");

    // zenity without a display exits as if cancelled; its complaint tells them apart
    const fs::path script = bin_ / "bin" / "zenity";
    velumo_test::write_file(script, "#!/bin/sh\necho '(zenity:1): Gtk-WARNING **: cannot open display: ' >&2\nexit 1\n");
    log.clear();
    selectFile("t", on_path);
    ASSERT_TRUE(wait_for_pending(1));
    poll_file_dialogs();
    // The complaint is quoted after the status with its trailing blank and newline reduced to a
    // single space before the hint.
    EXPECT_TRUE(log.contains("file dialog :: zenity exited with status 1: (zenity:1): Gtk-WARNING **: cannot open "
                             "display: ( install zenity or xdg-desktop-portal )"));
    EXPECT_EQ(delivered.calls, 2);

    fs::remove(script);
    log.clear();
    selectFiles("t", on_paths);
    // No wait is needed here: without a helper to run, the empty answer is ready for the very next
    // poll.
    poll_file_dialogs();
    EXPECT_TRUE(log.contains("file dialog :: no file dialog helper (zenity or kdialog) found on PATH ( install zenity "
                             "or xdg-desktop-portal )"));
    EXPECT_EQ(delivered.calls, 3);
    EXPECT_TRUE(delivered.paths.empty());
    EXPECT_FALSE(is_file_dialog_open());
}

TEST_F(FileDialogsTest, BlockingFormReturnsTheChoice) {
    install_helper("zenity", "/picked/file.txt\n", 0);
    EXPECT_EQ(selectFileAndWait("Open"), "/picked/file.txt");
    EXPECT_EQ(recorded_arguments().at(1), "--title=Open");
    EXPECT_FALSE(is_file_dialog_open());
    // The choice comes back as the return value, so nothing may stay queued for a later poll to
    // deliver again.
    EXPECT_EQ(pending_file_dialog_results(), 0u);
}

TEST_F(FileDialogsTest, QuitStopsAnOpenHelperAndDropsItsOutcome) {
    install_helper("zenity", "/never\n", 0, true);
    selectFolder("left open", on_path);
    EXPECT_TRUE(is_file_dialog_open());
    // The helper is never released in this test, so closing has to end it while it is still
    // blocked.
    close_file_dialogs();
    EXPECT_FALSE(is_file_dialog_open());
    EXPECT_EQ(pending_file_dialog_results(), 0u);
    poll_file_dialogs();
    EXPECT_EQ(delivered.calls, 0);
}

// Runs without the fixture, so it sets the base path itself and clears it at the end. A slash is
// added only to a folder that exists; files, missing paths and a path ending in a backslash stay
// as given.
TEST(FileDialogLocation, NormalisationTable) {
    velumo_test::TempDir dir;
    velumo_test::write_file(dir / "file.txt", "x");
    set_base_path("/base/");
    const std::string folder = dir.path().string();
    EXPECT_EQ(normalize_dialog_location(""), "/base/");
    EXPECT_EQ(normalize_dialog_location(folder), folder + "/");
    EXPECT_EQ(normalize_dialog_location(folder + "/"), folder + "/");
    EXPECT_EQ(normalize_dialog_location("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(normalize_dialog_location(folder + "/file.txt"), folder + "/file.txt");
    EXPECT_EQ(normalize_dialog_location("/does/not/exist"), "/does/not/exist");
    set_base_path("");
}

TEST(FileDialogGuard, AcquireAndRelease) {
    EXPECT_TRUE(try_acquire_file_dialog());
    EXPECT_FALSE(try_acquire_file_dialog());
    EXPECT_TRUE(is_file_dialog_open());
    // Release tells whether the guard was held, so a second one returns false. The test must end
    // with it free, or later dialogs in this process would be refused.
    EXPECT_TRUE(release_file_dialog());
    EXPECT_FALSE(release_file_dialog());
    EXPECT_FALSE(is_file_dialog_open());
}
