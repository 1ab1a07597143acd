// What a process that dies leaves: every hidden temporary the program makes
// carries its process, and the next start removes those whose process is
// gone, in the resource folder and in the project it opens, and never one
// of a process still running. A save that a death cuts short (a signal the
// program does not catch, or SIGKILL) in a child process leaves nothing
// after the next start, and every earlier file as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProjectFolderFixture.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/WithoutRoot.h"
#include "support/WriteFaults.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/FloatWavWriter.h"
#include "tarnwick/project/LeftoverTemporaries.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/RecoveryCopy.h"
#include "tarnwick/project/ResourceFolder.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/TemporaryNames.h"
#include "velumo/data/json/JSONLoad.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;
using velumo_test::read_file;
using velumo_test::TempDir;
using velumo_test::write_file;

namespace {

// the pid of a process that has ended and been reaped
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// every hidden entry below `folder`, relative
std::vector<std::string> hidden_below(const fs::path& folder) {
    std::vector<std::string> hidden;
    std::error_code          ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(folder).string();
        if (it->path().filename().string().rfind('.', 0) == 0) hidden.push_back(relative);
    }
    return hidden;
}

// a hash of each regular file's bytes below `folder`, each folder marked
std::map<std::string, size_t> files_below(const fs::path& folder) {
    std::map<std::string, size_t> files;
    std::error_code                    ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(folder).string();
        files[relative]            = it->is_directory() ? 0 : std::hash<std::string>{}(read_file(it->path()));
    }
    return files;
}

class LeftoverTemporaries : public tarnwick_test::ProjectFolderTest {
public:
    void add_oscillator() {
        MainThreadSceneLock lock;
        root_scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
        root_scene.prepare_caches();
        note_project_change();
    }
    // samplers of the library's samples `names`, which the next save copies into the project
    void add_library_samplers(const std::vector<std::string>& names) {
        MainThreadSceneLock lock;
        for (const std::string& name : names) {
            auto sampler         = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
            sampler->sample_name = name;
            root_scene.generators.push_back(std::move(sampler));
        }
        root_scene.prepare_caches();
        note_project_change();
    }
};

} // namespace

// One row per kind of temporary and per place the program makes it: the
// one whose process has ended goes, one of a running process (pid 1 stands
// for another instance) and one still locked by its maker stay, and so do
// names of any other pattern.
TEST_F(LeftoverTemporaries, EachKindGoesOnlyOnceItsProcessHasEnded) {
    const std::string gone  = std::to_string(ended_process());
    const std::string alive = "1";
    struct Kind {
        const char* what;
        fs::path    folder; // where the program makes it
        std::string prefix; // the name before "<pid>-XXXXXX"
        bool        is_folder;
    };
    const fs::path recovered = resource / recovered_folder_name;
    const Kind     kinds[]   = {
        {"project.json written in place", song, ".project.json.tmp-", false},
        {"app-state.json", resource, ".app-state.json.tmp-", false},
        {"a library sample copied into the project", song / "samples", ".pad.wav.tmp-", false},
        {"a take copied with its project", song / "recordings", ".take.wav.tmp-", false},
        {"the recovery copy's project.json", recovered, ".project.json.tmp-", false},
        {"SAVE AS NEW's folder", projects, new_project_temporary_prefix, true},
        {"the recovery copy's folder", recovered, recovery_temporary_prefix, true},
        {"a take's or render's WAV in the project", song / "recordings", wav_temporary_prefix, false},
        {"a render's WAV in the resource folder", resource, wav_temporary_prefix, false},
        {"a render's name probe in the project's recordings", song / "recordings", name_probe_temporary_prefix, true},
        {"a render's name probe beside the project", song.parent_path(), name_probe_temporary_prefix, true},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        fs::remove_all(dir.path());
        fs::create_directories(kind.folder);
        fs::create_directories(song);
        const auto make = [&](const std::string& pid) {
            const fs::path path = kind.folder / (kind.prefix + "velumo-" + pid + "-Ab12Cd");
            if (kind.is_folder) {
                fs::create_directories(path / "samples");
                write_file(path / "project.json", "{\"half\": ");
            } else {
                write_file(path, "half");
            }
            return path;
        };
        const fs::path dead    = make(gone);
        const fs::path running = make(alive);
        // an ended pid on a temporary someone still holds locked (a process
        // whose pid this process cannot see): kept
        const fs::path locked  = kind.folder / (kind.prefix + "velumo-" + gone + "-Lk12Cd");
        kind.is_folder ? fs::create_directory(locked) : (write_file(locked, "held"), true);
        const int lock = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        const fs::path other = kind.folder / (kind.prefix.substr(1) + "velumo-" + gone + "-Ab12Cd"); // not hidden: not ours
        write_file(other, "mine");

        LogCapture log;
        EXPECT_EQ(remove_leftover_temporaries(resource.string(), song.string()), 1);
        ::close(lock);
        EXPECT_FALSE(fs::exists(dead));
        EXPECT_TRUE(fs::exists(running)) << "another instance's, still at work";
        EXPECT_TRUE(fs::exists(locked));
        EXPECT_EQ(read_file(other), "mine");
        bool said = false;
        for (const std::string& line : log.console()) said = said || line.find("removed 1 unfinished") != std::string::npos;
        EXPECT_TRUE(said);
    }
}

// A project kept in a folder of the user's, beside other programs' files:
// opening it sweeps that folder, the project's own folders and, at
// start-up, the resource folder, and removes only what is unmistakably
// this program's (its mark in the name) and left by an ended process that
// holds no lock. A look-alike name (old or another program's) is the
// user's there, and so it is in the resource folder, which a user may point
// at a folder of their own. Nothing is swept through a link, wherever in
// the path it stands, nor a marked name of a kind the program does not make.
TEST_F(LeftoverTemporaries, TheSweepRemovesOnlyMarkedLeftoversOfEndedProcesses) {
    const std::string dead  = std::to_string(ended_process());
    const std::string alive = "1"; // stands for another instance at work
    const fs::path    user  = dir / "home";
    const fs::path    mine  = user / "song.tarnwick";     // opened by its own name
    const fs::path    real  = user / "real" / "linked.tarnwick";
    const fs::path    via   = user / "via.tarnwick";      // opened through this link to `real`
    const fs::path    shelf = user / "shelf";
    const fs::path    along = user / "ln" / "mid.tarnwick"; // opened through the link "ln" to `shelf`
    const fs::path    far   = dir / "far" / "resource";     // a resource folder named through the link "near"
    quietly([&] {
        return save_project(mine.string()) && save_project(real.string()) && save_project((shelf / "mid.tarnwick").string());
    });
    fs::create_symlink(real, via);
    fs::create_directory_symlink(shelf, user / "ln");
    fs::create_directories(shelf / "mid.tarnwick" / "samples");
    fs::create_directories(far / "projects");
    fs::create_directory_symlink(dir / "far", dir / "near");
    fs::create_directories(user / "takes");
    fs::create_directories(mine / "samples");
    fs::create_directory_symlink(user / "takes", mine / "recordings");
    fs::create_directories(real / "samples");
    fs::create_directories(user / "kept");
    write_file(user / "kept" / "thesis.txt", "years");
    fs::create_directories(projects);
    fs::create_directories(resource / recovered_folder_name);

    enum Entry { file, folder, link_to_folder };
    struct Row {
        const char* what;
        fs::path    path;
        Entry       entry;
        bool        removed;
    };
    const Row rows[] = {
        {"another program's file beside the project", user / (".bashrc.tmp-" + dead + "-abcdef"), file, false},
        {"a user's folder of a look-alike name", user / (".save-new-" + dead + "-abcdef"), folder, false},
        {"a look-alike of the render's temporary", user / (".wav-write-" + dead + "-abcdef"), file, false},
        {"a look-alike of the recovery copy's folder", user / (".recovery-" + dead + "-abcdef"), folder, false},
        {"a look-alike of a render's name probe", user / (".name-probe-" + dead + "-Ab12Cd"), folder, false},
        {"an unmarked name in the project", mine / "samples" / (".pad.wav.tmp-" + dead + "-Ab12Cd"), file, false},
        {"marked, of a running process", user / (".save-new-velumo-" + alive + "-Ab12Cd"), folder, false},
        {"marked, of an ended process, locked", user / (".save-new-velumo-" + dead + "-Lk12Cd"), folder, false},
        {"marked, of an ended process: SAVE AS NEW's folder", user / (".save-new-velumo-" + dead + "-Ab12Cd"), folder,
         true},
        {"marked, of an ended process: a report beside the project", user / (".notes.txt.tmp-velumo-" + dead + "-Ab12Cd"),
         file, true},
        {"marked, a link to a user's folder", user / (".save-new-velumo-" + dead + "-Ln12Cd"), link_to_folder, false},
        {"marked, in the project", mine / (".project.json.tmp-velumo-" + dead + "-Ab12Cd"), file, true},
        {"marked, in the project's samples", mine / "samples" / (".pad.wav.tmp-velumo-" + dead + "-Ab12Cd"), file, true},
        {"marked, in the project's samples, of a sample whose name is as long as a name may be",
         mine / "samples" / (velumo::replacement_prefix(std::string(251, 's') + ".wav") + "velumo-" + dead + "-Ab12Cd"),
         file, true},
        {"marked, a render into the project", mine / (".wav-write-velumo-" + dead + "-Ab12Cd"), file, true},
        {"marked, behind the project's linked recordings", user / "takes" / (".wav-write-velumo-" + dead + "-Ab12Cd"),
         file, false},
        {"marked, in a project opened through a link", real / (".project.json.tmp-velumo-" + dead + "-Ab12Cd"), file,
         false},
        {"marked, in the samples of a project opened through a link",
         real / "samples" / (".pad.wav.tmp-velumo-" + dead + "-Ab12Cd"), file, false},
        {"marked, of a kind the program does not make", user / (".sample-copy-velumo-" + dead + "-Ab12Cd"), file, false},
        {"marked, of another kind, a folder", user / (".foo-velumo-" + dead + "-Ab12Cd"), folder, false},
        {"marked, in a project opened through a linked folder above it",
         shelf / "mid.tarnwick" / (".project.json.tmp-velumo-" + dead + "-Ab12Cd"), file, false},
        {"marked, in the samples of a project opened through a linked folder above it",
         shelf / "mid.tarnwick" / "samples" / (".pad.wav.tmp-velumo-" + dead + "-Ab12Cd"), file, false},
        {"marked, beside a project opened through a linked folder",
         shelf / (".save-new-velumo-" + dead + "-Ab12Cd"), folder, false},
        {"marked, in a resource folder named through a linked folder above it",
         far / (".app-state.json.tmp-velumo-" + dead + "-Ab12Cd"), file, false},
        {"marked, in the projects of a resource folder named through a linked folder",
         far / "projects" / (".save-new-velumo-" + dead + "-Ab12Cd"), folder, false},
        {"a look-alike in the resource folder", resource / (".app-state.json.tmp-" + dead + "-Ab12Cd"), file, false},
        {"a look-alike folder in its projects", projects / (".save-new-" + dead + "-Ab12Cd"), folder, false},
        {"marked, of an ended process, in the resource folder", resource / (".app-state.json.tmp-velumo-" + dead + "-Ab12Cd"),
         file, true},
        {"marked, of an ended process, in its recovered folder",
         resource / recovered_folder_name / (".recovery-velumo-" + dead + "-Ab12Cd"), folder, true},
        // each kind made with the type the program never makes it as, or out of its place
        {"a user's folder of a file's temporary name", user / (".thesis.tmp-velumo-" + dead + "-Ty12Pe"), folder, false},
        {"a user's folder of the render's temporary name", mine / "samples" / (".wav-write-velumo-" + dead + "-Ty12Pe"),
         folder, false},
        {"a file of SAVE AS NEW's folder name", user / (".save-new-velumo-" + dead + "-Ty12Pe"), file, false},
        {"a file of a render's name probe's name", user / (".name-probe-velumo-" + dead + "-Ty12Pe"), file, false},
        {"a file of the recovery copy's folder name", resource / recovered_folder_name /
                                                          (".recovery-velumo-" + dead + "-Ty12Pe"), file, false},
        {"a recovery copy's folder beside the project", user / (".recovery-velumo-" + dead + "-Ty12Pe"), folder, false},
        {"a recovery copy's folder in the projects", projects / (".recovery-velumo-" + dead + "-Ty12Pe"), folder,
         false},
    };
    std::vector<int> locks;
    for (const Row& row : rows) {
        if (row.entry == link_to_folder) {
            fs::create_directory_symlink(user / "kept", row.path);
        } else if (row.entry == folder) {
            fs::create_directories(row.path / "samples");
            write_file(row.path / "thesis.txt", "years");
        } else {
            write_file(row.path, "half");
        }
        ASSERT_TRUE(fs::exists(fs::symlink_status(row.path))) << row.what;
        if (row.path.filename().string().find("-Lk12Cd") != std::string::npos) {
            locks.push_back(::open(row.path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }

    quietly([&] {
        remove_leftover_temporaries(resource.string(), "");
        remove_leftover_temporaries((dir / "near" / "resource").string(), "");
        EXPECT_TRUE(open_project(mine.string()));
        EXPECT_TRUE(open_project(via.string()));
        EXPECT_TRUE(open_project(along.string()));
    });
    for (const int lock : locks) ::close(lock);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::error_code ec;
        EXPECT_EQ(!fs::exists(fs::symlink_status(row.path, ec)), row.removed) << row.path;
        if (!row.removed && row.entry != file) {
            EXPECT_EQ(read_file(row.path / "thesis.txt"), "years");
        }
    }
    EXPECT_EQ(read_file(user / "kept" / "thesis.txt"), "years");
}

// The project and the resource folder a "link/.." names are those the
// kernel reaches (real/, where "link" leads to real/sub): their leftovers
// go, and those of the folders of the same names beside the link stay.
// Each spelling relative to the working folder "user" and absolute.
TEST_F(LeftoverTemporaries, APathThroughALinksParentSweepsTheFolderTheKernelReaches) {
    const std::string dead = std::to_string(ended_process());
    const fs::path    base = fs::canonical(dir.path());
    const fs::path    user = base / "user";
    const fs::path    real = base / "real";
    const std::string left = ".project.json.tmp-velumo-" + dead + "-Ab12Cd";
    fs::create_directories(real / "sub");
    fs::create_directories(user);
    fs::create_directory_symlink("../real/sub", user / "link");
    const fs::path old_working_folder = fs::current_path();
    fs::current_path(user);
    const std::string spellings[] = {"link/../", "link/./../", (user / "link/../").string()};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        for (const fs::path& holder : {user, real}) {
            fs::create_directories(holder / "proj.tarnwick");
            write_file(holder / "proj.tarnwick" / "project.json", "{}");
            fs::create_directories(holder / "res" / "projects");
            write_file(holder / "proj.tarnwick" / left, "half");
            write_file(holder / "res" / "projects" / left, "half");
        }
        quietly([&] {
            resource_folder = spelling + "res";
            make_resource_folder_absolute();
            remove_leftover_temporaries(resource_folder, "");
            return open_project(spelling + "proj.tarnwick");
        });
        EXPECT_EQ(project_path, (real / "proj.tarnwick").string());
        EXPECT_FALSE(fs::exists(real / "proj.tarnwick" / left));
        EXPECT_FALSE(fs::exists(real / "res" / "projects" / left));
        EXPECT_TRUE(fs::exists(user / "proj.tarnwick" / left));
        EXPECT_TRUE(fs::exists(user / "res" / "projects" / left));
    }
    fs::current_path(old_working_folder);
}

// A leftover folder holds what another file system or a mount brought in
// (a tmpfs mounted inside, a user's folder or file bound there): the sweep
// removes nothing of it, says it could not remove the folder, and leaves
// the folder, which still holds the mount. In a mount namespace of a child's
// own.
TEST_F(LeftoverTemporaries, TheSweepStaysOnItsOwnFileSystem) {
    enum Result { kept, no_namespace, not_mounted, folder_gone, mount_emptied, no_line };
    enum Mount { tmpfs, bound_folder, bound_file };
    struct Row {
        const char* what;
        Mount       mount;
    };
    const Row rows[] = {
        {"a tmpfs mounted inside", tmpfs},
        {"a user's folder bound inside", bound_folder},
        {"a user's file bound over one inside", bound_file},
    };
    const fs::path user = dir / "home";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(user);
        fs::create_directories(user / "kept");
        write_file(user / "kept" / "thesis.txt", "years");
        write_file(user / "notes.txt", "months");
        const fs::path leftover = resource / recovered_folder_name / (".recovery-velumo-" + std::to_string(ended_process()) + "-Ab12Cd");
        fs::create_directories(leftover / "inner");
        write_file(leftover / "project.json", "{}");
        write_file(leftover / "inner" / "notes.txt", "half");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(no_namespace);
            const fs::path inside = leftover / "inner";
            bool           mounted = false;
            fs::path       precious; // what must outlast the sweep, seen through the mount
            if (row.mount == tmpfs) {
                mounted  = ::mount("tmpfs", inside.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
                precious = inside / "thesis.txt";
                if (mounted) write_file(precious, "years");
            } else if (row.mount == bound_folder) {
                mounted  = ::mount((user / "kept").c_str(), inside.c_str(), nullptr, MS_BIND, nullptr) == 0;
                precious = inside / "thesis.txt";
            } else {
                precious = inside / "notes.txt";
                mounted  = ::mount((user / "notes.txt").c_str(), precious.c_str(), nullptr, MS_BIND, nullptr) == 0;
            }
            if (!mounted) ::_exit(not_mounted);
            const std::string before = read_file(precious);
            LogCapture        log;
            remove_leftover_temporaries(resource.string(), "");
            if (!fs::is_directory(leftover)) ::_exit(folder_gone);
            if (read_file(precious) != before || before.empty()) ::_exit(mount_emptied);
            ::_exit(log.contains("could not remove '" + leftover.string() + "'") ? kept : no_line);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == no_namespace) GTEST_SKIP() << "no mount namespace of its own for the child";
        EXPECT_EQ(WEXITSTATUS(status), kept);
        EXPECT_EQ(read_file(user / "kept" / "thesis.txt"), "years");
        EXPECT_EQ(read_file(user / "notes.txt"), "months");
        // the mount gone with the child, a later sweep takes the folder whole
        quietly([&] { return remove_leftover_temporaries(resource.string(), ""); });
        EXPECT_FALSE(fs::exists(leftover));
    }
}

// Where the file system makes no file without a name (here: no /proc to
// name one through, hidden in a mount namespace of the child's own), a
// render writes under a hidden name beside its target: that name is one the
// sweep reads as this process's, and the file is locked while it is
// written, so no other start takes it for a leftover.
TEST_F(LeftoverTemporaries, ARendersNamedFallbackIsMarkedAndLocked) {
    enum Result { fine, no_namespace, not_opened, not_one_entry, not_recognised, not_locked };
    const fs::path out   = dir / "out" / "o.wav";
    fs::create_directories(out.parent_path());
    const pid_t    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(no_namespace);
        LogCapture     log;
        FloatWavWriter wav;
        if (!wav.open(out.string(), 2, 48000)) ::_exit(not_opened);
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(out.parent_path())) entries.push_back(entry.path());
        if (entries.size() != 1) ::_exit(not_one_entry);
        if (temporary_owner(entries[0].string(), TemporaryPlace::elsewhere) != ::getpid()) ::_exit(not_recognised);
        const int  other  = ::open(entries[0].c_str(), O_RDONLY | O_CLOEXEC);
        const bool locked = ::flock(other, LOCK_EX | LOCK_NB) != 0;
        ::_exit(locked ? fine : not_locked);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == no_namespace) GTEST_SKIP() << "no mount namespace of its own for the child";
    EXPECT_EQ(WEXITSTATUS(status), fine);
}

// A render opening its output takes what ended renders left beside it, as
// the sweep at a start would, and only that: not another kind's temporary,
// nor an unmarked or locked one, one of a running process, a folder or a link.
TEST_F(LeftoverTemporaries, ARenderTakesOnlyTheFilesEndedRendersLeftBesideItsOutput) {
    const std::string gone = std::to_string(ended_process());
    const fs::path    out  = dir / "out" / "o.wav";
    fs::create_directories(out.parent_path());
    struct Row {
        std::string name;
        bool        taken;
    };
    const Row rows[] = {
        {".wav-write-velumo-" + gone + "-Ab12Cd", true},
        {".wav-write-velumo-" + gone + "-Lock12", false}, // locked below
        {".wav-write-velumo-1-Ab12Cd", false},            // a running process's
        {".wav-write-" + gone + "-Ab12Cd", false},        // unmarked
        {".o.wav.tmp-velumo-" + gone + "-Ab12Cd", false}, // another kind, the start's to take
        {".wav-write-velumo-" + gone + "-Folder", false}, // a folder
        {".wav-write-velumo-" + gone + "-Link12", false}, // a link
    };
    for (const Row& row : rows) {
        const fs::path entry = out.parent_path() / row.name;
        if (row.name.find("Folder") != std::string::npos) {
            fs::create_directory(entry);
        } else if (row.name.find("Link12") != std::string::npos) {
            fs::create_symlink("o.wav", entry);
        } else {
            write_file(entry, "half");
        }
    }
    const int lock = ::open((out.parent_path() / rows[1].name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    {
        FloatWavWriter wav;
        ASSERT_TRUE(quietly([&] { return wav.open(out.string(), 2, 48000); }));
    }
    ::close(lock);
    for (const Row& row : rows) {
        EXPECT_EQ(fs::exists(fs::symlink_status(out.parent_path() / row.name)), !row.taken) << row.name;
    }
}

// Another instance that cannot see this process (another pid namespace)
// takes its temporaries for an ended process's, and leaves only the locked
// ones alone: so every writer holds its temporary locked up to the rename
// that gives it its name, here looked at at that very moment from another
// open file. Without unnamed files, as some file systems are, every writer
// takes a named temporary.
TEST_F(LeftoverTemporaries, EveryWriterHoldsItsTemporaryLockedAtItsRename) {
    struct Writer {
        const char*           what;
        bool                  unnamed_files;
        std::function<bool()> write;
    };
    const fs::path out = dir / "out";
    const Writer writers[] = {
        {"a saved file", true, [&] { return velumo::write_file_atomically((out / "state.json").string(), "{}"); }},
        {"a report", false, [&] { return velumo::write_output_file((out / "report.txt").string(), "r"); }},
        {"a report over an earlier one", true,
         [&] {
             write_file(out / "report.txt", "old");
             return velumo::write_output_file((out / "report.txt").string(), "r");
         }},
        {"a copied file", true,
         [&] {
             write_file(out / "from.wav", "pcm");
             return velumo::copy_file_atomically((out / "from.wav").string(), (out / "to.wav").string()) == 0;
         }},
        {"a render", false,
         [&] {
             FloatWavWriter wav;
             const float    frame[2] = {0.0f, 0.0f};
             return wav.open((out / "o.wav").string(), 2, 48000) && wav.write(frame, 1) && wav.finish();
         }},
        {"SAVE, copying library samples into the project", true,
         [&] {
             write_file(library / "pad.wav", "pcm");
             add_library_samplers({"pad"});
             project_name_text.text = "song";
             rename_project();
             return fs::exists(song / "samples" / "pad.wav");
         }},
        {"SAVE AS NEW, copying the project's folder", true,
         [&] {
             write_file(song / "recordings" / "take.wav", "pcm");
             project_name_text.text = "song";
             save_as_new_project();
             return fs::path(project_path) != song && fs::exists(fs::path(project_path) / "recordings" / "take.wav");
         }},
        {"the recovery copy", true,
         [&] {
             std::string why, missing;
             return !write_recovery_copy(why, missing).empty();
         }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.what);
        quietly([] { new_project(); });
        fs::remove_all(dir.path());
        fs::create_directories(out);
        fs::create_directories(library);
        add_oscillator();
        ASSERT_TRUE(quietly([&] { return save_project(song.string()); }));
        fs::create_directories(song / "recordings");

        std::vector<std::string> renamed, unlocked;
        const auto look = [&](int folder, const char* from) {
            const std::string name = fs::path(from).filename().string();
            // the entry where it is, for its type and its place
            const fs::path at = folder == AT_FDCWD || fs::path(from).is_absolute()
                                    ? fs::absolute(from)
                                    : fs::read_symlink("/proc/self/fd/" + std::to_string(folder)) / from;
            const TemporaryPlace place = at.parent_path().filename() == recovered_folder_name
                                             ? TemporaryPlace::recovered
                                             : TemporaryPlace::elsewhere;
            if (temporary_owner(at.string(), place) != ::getpid()) return;
            renamed.push_back(name);
            const int other = ::openat(folder, from, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (other < 0 || ::flock(other, LOCK_EX | LOCK_NB) == 0) unlocked.push_back(name);
            if (other >= 0) ::close(other);
        };
        bool written = false;
        {
            velumo_test::WriteFaults watch(0, 0, writer.unnamed_files, look);
            written = quietly(writer.write);
        }
        EXPECT_TRUE(written);
        EXPECT_FALSE(renamed.empty()) << "no temporary of this process was renamed";
        EXPECT_EQ(unlocked, std::vector<std::string>{});
    }
}

// A folder under way is locked from the moment it has a name, whatever the
// umask: one that denies the owner reading (0400) would leave it unlocked
// were the lock taken once the folder has its permissions, and unlockable
// were it taken with mkdtemp's own.
TEST_F(LeftoverTemporaries, AFolderUnderWayIsLockedFromItsCreation) {
    const fs::path parent = dir / "projects of nobody";
    fs::create_directories(parent);
    velumo_test::open_folder_to_everyone(dir.path().c_str());
    fs::permissions(parent, fs::perms::all);
    const std::optional<bool> locked = velumo_test::run_without_root([&] {
        const mode_t    earlier = ::umask(0400);
        TemporaryFolder building(parent.string(), new_project_temporary_prefix);
        ::umask(earlier);
        if (building.path().empty()) return false;
        ::chmod(building.path().c_str(), 0700); // for the look below
        const int  other  = ::open(building.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool held   = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0;
        if (other >= 0) ::close(other);
        return held;
    });
    if (!locked) GTEST_SKIP() << "root could not be given up";
    EXPECT_TRUE(*locked);
}

// The deaths no handler sees (a terminal's CTRL+\\ before it became a stop,
// SIGUSR1, a timer, a CPU-time limit, SIGKILL) cut a save short in a child
// process while it copies: what it left is hidden and carries the child,
// and the next start (the cleanup, then OPEN of the project) leaves nothing
// hidden, no half-filled project, and every earlier file as it was.
TEST_F(LeftoverTemporaries, ASaveCutShortByADeathLeavesNothingAfterTheNextStart) {
    // many files, each synced: a save long enough to be caught under way
    constexpr int    files = 24;
    const std::string bytes(256 * 1024, 's');
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i) names.push_back(std::string("s") + std::to_string(100 + i));
    struct Save {
        const char*           what;
        std::function<void()> command;
        fs::path              under_way; // where a hidden entry shows the copying has begun
    };
    const Save saves[] = {
        {"save in place, copying library samples", [] { rename_project(); }, song / "samples"},
        {"SAVE AS NEW, copying the project's folder", [] { save_as_new_project(); }, projects},
    };
    int caught_with_leftovers = 0;
    for (const int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGKILL}) {
        for (const Save& save : saves) {
            SCOPED_TRACE(std::string(save.what) + ", signal " + std::to_string(signal));
            // On a loaded machine the save can end before this process sees it
            // under way; that says nothing of a death, so the row runs again.
            for (int attempt = 1;; ++attempt) {
                quietly([] { new_project(); });
                fs::remove_all(dir.path());
                add_oscillator();
                ASSERT_TRUE(quietly([&] { return save_project(song.string()); }));
                fs::create_directories(song / "recordings");
                fs::create_directories(library);
                for (const std::string& name : names) {
                    write_file(song / "recordings" / (name + ".wav"), bytes);
                    write_file(library / (name + ".wav"), bytes);
                }
                add_library_samplers(names);
                project_name_text.text = "song";
                const auto before      = files_below(song);

                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    // the death as the program meets it: no handler, no core file
                    for (const int s : {SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU}) std::signal(s, SIG_DFL);
                    const rlimit no_core{0, 0};
                    ::setrlimit(RLIMIT_CORE, &no_core);
                    LogCapture log;
                    save.command();
                    ::_exit(0);
                }
                // killed as soon as its copying is seen under way
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (hidden_below(save.under_way).empty() && std::chrono::steady_clock::now() < deadline) {
                }
                ::kill(child, signal);
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && attempt < 8) continue;
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "the save ended before its death";
                if (!hidden_below(resource).empty()) ++caught_with_leftovers;

                // the next start
                quietly([&] {
                    remove_leftover_temporaries(resource.string(), "");
                    EXPECT_TRUE(open_project(song.string()));
                });
                EXPECT_EQ(hidden_below(resource), std::vector<std::string>{});
                std::vector<std::string> listed;
                for (const auto& entry : fs::directory_iterator(projects)) listed.push_back(entry.path().filename().string());
                EXPECT_EQ(listed, std::vector<std::string>{"song.tarnwick"}) << "no half-filled project";
                // every earlier file as it was; project.json, replaced whole, is
                // the old or the new one; a sample copied in has its every byte
                EXPECT_NE(velumo::loadJSONObject((song / "project.json").string()), nullptr);
                auto after = files_below(song);
                for (auto it = after.begin(); it != after.end();) {
                    const bool copied_in = it->first.rfind("samples", 0) == 0;
                    if (copied_in && it->first != "samples") {
                        EXPECT_EQ(read_file(song / it->first), bytes) << it->first;
                    }
                    it = copied_in || it->first == "project.json" ? after.erase(it) : std::next(it);
                }
                auto earlier = before;
                earlier.erase("project.json");
                EXPECT_TRUE(after == earlier) << "an earlier file changed";
                break;
            }
        }
    }
    EXPECT_GT(caught_with_leftovers, 0) << "no death came while a temporary was under way";
}
