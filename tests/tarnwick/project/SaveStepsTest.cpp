// Every step of every save, one at a time: each save operation (SAVE in
// place, SAVE under a typed name for a project never saved, naming an
// untitled project, SAVE under a new name for a named one, SAVE AS NEW, the
// fallback to a new project, the sample copies, RECORD's take) is run with
// one of its steps failing alone (a failing fsync through SyncLog's fault
// hook, a file-size limit standing in for a full disk, a file where a
// folder should be), and what follows is checked: what the screen and the
// log say, the title's unsaved mark, which project the session is in, what
// is left on disk. And every file a save writes is judged where it really
// is: a project whose project.json, samples or recordings lead into the
// shipped demo through a link is the demo's, and nothing is written there.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/SyncLog.h"
#include "support/TestPaths.h"
#include "support/WavFile.h"
#include "support/WithoutRoot.h"
#include "tarnwick/editor/OnScreenText.h"
#include "tarnwick/editor/RecordingCommands.h"
#include "tarnwick/editor/RecordingReport.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppStateFile.h"
#include "tarnwick/project/ProjectContext.h"
#include "tarnwick/project/ProjectNames.h"
#include "tarnwick/project/ProjectOpen.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/project/ProjectSave.h"
#include "tarnwick/project/Recorder.h"
#include "tarnwick/project/ResourcePaths.h"
#include "tarnwick/project/SampleLibrary.h"
#include "tarnwick/project/ShippedProjects.h"
#include "tarnwick/project/UnsavedChanges.h"
#include "tarnwick/scene/CommentBox.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/SceneLock.h"
#include "tarnwick/scene/TransportClock.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using velumo_test::LogCapture;
using velumo_test::SyncCall;
using velumo_test::SyncFault;
using velumo_test::TempDir;
using velumo_test::write_file;

namespace save_steps_test {

namespace {

// the frames of a stereo take whose every frame is (0.25, -0.5); -1 when it
// does not open or holds anything else
int64_t whole_frames(const fs::path& path) {
    SF_INFO  info{};
    SNDFILE* wav = sf_open(path.c_str(), SFM_READ, &info);
    if (wav == nullptr) return -1;
    std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
    const sf_count_t   read = sf_readf_float(wav, frames.data(), info.frames);
    sf_close(wav);
    if (read != info.frames || info.channels != 2) return -1;
    for (size_t i = 0; i < frames.size(); i += 2)
        if (frames[i] != 0.25f || frames[i + 1] != -0.5f) return -1;
    return info.frames;
}

// each entry below `folder`, links not followed: a file's bytes, a link's target
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code                    ec;
    if (!fs::is_directory(folder, ec)) return entries;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        const fs::file_status status = it->symlink_status();
        std::string&          entry  = entries[it->path().lexically_relative(folder).string()];
        if (fs::is_symlink(status)) {
            entry = "link to " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            entry = "folder";
        } else {
            entry = velumo_test::read_file(it->path());
        }
        entry += " mode " + std::to_string(static_cast<int>(status.permissions()));
    }
    return entries;
}

// whether `path`, its links followed (a dangling one too), lies below `folder`
bool leads_into(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    fs::path        place = path;
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(place, ec)); ++hop) {
        const fs::path next = fs::read_symlink(place, ec);
        place               = next.is_absolute() ? next : place.parent_path() / next;
    }
    const fs::path real  = fs::weakly_canonical(place, ec);
    const fs::path below = fs::weakly_canonical(folder, ec);
    const auto [end, _]  = std::mismatch(below.begin(), below.end(), real.begin(), real.end());
    return end == below.end();
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code       ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A fault that fails the syncs `which` picks with EIO: every one, or only
// the `nth` of them (counting from 1).
SyncFault failing(std::function<bool(const SyncCall&)> which, int nth = 0) {
    auto seen = std::make_shared<int>(0);
    return [which, nth, seen](const SyncCall& call) {
        if (!which(call)) return 0;
        ++*seen;
        return nth == 0 || *seen == nth ? EIO : 0;
    };
}

// the fault of `first`, else that of `second`
SyncFault either(SyncFault first, SyncFault second) {
    return [first, second](const SyncCall& call) {
        const int reason = first(call);
        return reason != 0 ? reason : second(call);
    };
}

// `path` is `place`, where a name ending in '*' stands for any that begins so
bool same_place(const fs::path& path, const fs::path& place) {
    auto p = path.begin(), q = place.begin();
    for (; p != path.end() && q != place.end(); ++p, ++q) {
        const std::string w = q->string();
        if (!w.empty() && w.back() == '*' ? !starts_with(p->string(), w.substr(0, w.size() - 1)) : *p != *q) return false;
    }
    return p == path.end() && q == place.end();
}

// the sync of the folder `folder`
std::function<bool(const SyncCall&)> folder_sync(const fs::path& folder) {
    return [folder](const SyncCall& call) { return call.folder && same_place(call.path, folder); };
}

// the sync of any folder named `name`
std::function<bool(const SyncCall&)> folder_named(const std::string& name) {
    return [name](const SyncCall& call) { return call.folder && fs::path(call.path).filename() == name; };
}

// the sync of a file whose name starts with `prefix`, inside `folder` or,
// without one, anywhere
std::function<bool(const SyncCall&)> file_sync(const std::string& prefix, const fs::path& folder = {}) {
    return [prefix, folder](const SyncCall& call) {
        const fs::path path = call.path;
        return !call.folder && starts_with(path.filename().string(), prefix) &&
               (folder.empty() || same_place(path.parent_path(), folder));
    };
}

class SaveSteps : public ::testing::Test {
protected:
    TempDir                  dir;
    fs::path                 resource = dir / "resource";
    fs::path                 projects = resource / "projects";
    fs::path                 library  = resource / "samples";
    std::vector<std::string> screen;
    std::string              resources_before;

    void SetUp() override {
        project_context                       = ProjectContext{};
        project_context.projects_folder       = [this] { return projects.string(); };
        project_context.device_sample_rate    = [] { return 48000.0f; };
        project_context.osd_message           = [this](const std::string& t) { screen.push_back(t); };
        sample_library_context                = SampleLibraryContext{};
        sample_library_context.library_folder = [this] { return library.string(); };
        resources_before                      = resource_folder;
        resource_folder                       = resource.string();
        velumo_test::write_wav(library / "kick.wav", std::vector<float>(480, 0.25f));
        // past the file-size limits below, where the state file is not
        velumo_test::write_wav(library / "pad.wav", std::vector<float>(48000, 0.25f));
        quietly([] { new_project(); });
    }
    void TearDown() override {
        quietly([] {
            stop_recording();
            new_project();
        });
        free_samples(sample_list);
        project_context        = ProjectContext{};
        sample_library_context = SampleLibraryContext{};
        project_name_text.text.clear();
        global_settings() = TarnwickGlobalSettings{};
        resource_folder   = resources_before;
        osd_lines.clear();
    }

    template <class F>
    static void quietly(F f) {
        LogCapture log;
        f();
    }

    void add_sampler(const char* sample) {
        MainThreadSceneLock lock;
        auto                sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
        sampler->install_player(find_sample(sample));
        root_scene.generators.push_back(std::move(sampler));
        root_scene.prepare_caches();
    }

    void build_scene() {
        {
            MainThreadSceneLock lock;
            root_scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
            root_scene.comments.push_back(std::make_unique<TarnwickCommentBox>());
            root_scene.prepare_caches();
        }
        add_sampler("kick");
    }

    // the state file grows past a 16 KiB limit
    void grow_the_state() {
        MainThreadSceneLock lock;
        for (int i = 0; i < 200; ++i) root_scene.comments.push_back(std::make_unique<TarnwickCommentBox>());
    }

    // every temporary file left anywhere below `folder`
    std::vector<std::string> temporaries(const fs::path& folder) {
        std::vector<std::string> found;
        std::error_code          ec;
        if (!fs::is_directory(folder, ec)) return found;
        for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
            const std::string name = it->path().filename().string();
            if (name.find(".tmp-") != std::string::npos || starts_with(name, ".wav-write-"))
                found.push_back(it->path());
        }
        return found;
    }
};

enum class Operation {
    in_place,          // SAVE (CTRL+s) of a named project under its own name
    never_saved_typed, // SAVE under a typed name of a project never saved
    name_untitled,     // SAVE under a typed name of an untitled project: its folder is renamed
    named_copy,        // SAVE under a new name of a named project: its folder is copied
    save_as_new,       // SAVE AS NEW of a named project
    never_saved_new,   // SAVE AS NEW of a project never saved, the projects folder not made yet
};

// where the session is after the command
enum class Ends {
    where_it_was,  // the project it was in (an untitled session stays untitled)
    new_untitled,  // a new untitled folder in the projects folder, which holds all of the old one
};

struct SaveRow {
    const char*              step;
    Operation                operation;
    SyncFault                fault;
    rlim_t                   limit = RLIM_INFINITY;
    std::vector<std::string> screen; // every on-screen line of the command
    Ends                     ends;
    int                      cause;
    // the project folder it was in is byte for byte as it was (false where
    // the failing save had written into it by design)
    bool                  start_intact = true;
    std::function<void()> prepare      = {};
    const char*           also_logged  = nullptr;
};

} // namespace

TEST_F(SaveSteps, EachStepOfEachSaveFailingAloneFailsThatSave) {
    const fs::path song     = projects / "song.tarnwick";
    const fs::path named    = projects / "named.tarnwick";
    const auto     long_take = [&] { write_file(song / "recordings" / "long.wav", std::string(64 * 1024, 'r')); };
    const auto     no_projects_folder = [&] { fs::remove_all(projects); };
    const fs::path building = projects / ".save-new-*"; // a new project's folder, built under a hidden name
    const std::string failed = "SAVE FAILED", saved = "SAVED";

    const SaveRow rows[] = {
        // SAVE in place; where it fails, the fallback continues in a new project
        {"in place: project.json's temporary file cannot be synced", Operation::in_place,
         failing(file_sync(".project.json.tmp-", song)), RLIM_INFINITY, {failed, saved}, Ends::new_untitled, EIO},
        {"in place: the project folder cannot be synced after project.json's rename", Operation::in_place,
         failing(folder_sync(song)), RLIM_INFINITY, {failed, saved}, Ends::new_untitled, EIO, false, {},
         "the previous file is replaced"},
        {"in place: the projects folder cannot be synced", Operation::in_place, failing(folder_sync(projects)),
         RLIM_INFINITY, {failed, failed}, Ends::where_it_was, EIO, false},
        {"in place: a library sample's temporary copy cannot be synced", Operation::in_place,
         failing(file_sync(".pad.wav.tmp-")), RLIM_INFINITY, {failed, failed}, Ends::where_it_was, EIO, false},
        {"in place: the samples folder cannot be synced after the copy", Operation::in_place,
         failing(folder_named("samples")), RLIM_INFINITY, {failed, failed}, Ends::where_it_was, EIO, false},
        {"in place: a full disk stops a library sample's copy", Operation::in_place, {}, 48 * 1024, {failed, failed},
         Ends::where_it_was, EFBIG, false},
        {"in place: a full disk stops project.json", Operation::in_place, {}, 16 * 1024, {failed, failed},
         Ends::where_it_was, EFBIG, true, [&] { grow_the_state(); }},
        // the fallback's own steps, once the save in place has failed
        {"fallback: its copy of a recording cannot be synced", Operation::in_place,
         either(failing(file_sync(".project.json.tmp-", song)), failing(file_sync(".take.wav.tmp-"))), RLIM_INFINITY,
         {failed, failed}, Ends::where_it_was, EIO},
        {"fallback: the new folder cannot be synced", Operation::in_place,
         either(failing(file_sync(".project.json.tmp-", song)), failing(folder_sync(building))), RLIM_INFINITY,
         {failed, failed}, Ends::where_it_was, EIO},

        // SAVE under a typed name of a project never saved: the new folder goes with a failure
        {"never saved: the projects folder cannot be synced when the named folder is made",
         Operation::never_saved_typed, failing(folder_sync(projects)), RLIM_INFINITY, {failed, failed},
         Ends::where_it_was, EIO},
        {"never saved: the resource folder cannot be synced when the projects folder is made",
         Operation::never_saved_typed, failing(folder_sync(resource)), RLIM_INFINITY, {failed, failed},
         Ends::where_it_was, EIO, true, no_projects_folder},
        {"never saved: project.json's temporary file cannot be synced", Operation::never_saved_typed,
         failing(file_sync(".project.json.tmp-", building), 1), RLIM_INFINITY, {failed, saved}, Ends::new_untitled, EIO},
        {"never saved: the named folder cannot be synced after project.json's rename", Operation::never_saved_typed,
         failing(folder_sync(building), 1), RLIM_INFINITY, {failed, saved}, Ends::new_untitled, EIO},
        {"never saved: the named folder cannot be synced when its samples folder is made", Operation::never_saved_typed,
         failing(folder_sync(building), 2), RLIM_INFINITY, {failed, saved}, Ends::new_untitled, EIO},
        {"never saved: a library sample's temporary copy cannot be synced", Operation::never_saved_typed,
         failing(file_sync(".kick.wav.tmp-", building / "samples"), 1), RLIM_INFINITY, {failed, saved}, Ends::new_untitled,
         EIO},
        {"never saved: a full disk stops a library sample's copy", Operation::never_saved_typed, {}, 48 * 1024,
         {failed, failed}, Ends::where_it_was, EFBIG},

        // naming an untitled project moves its folder: a move that cannot be made to last is undone
        {"naming: the projects folder cannot be synced after the rename, once", Operation::name_untitled,
         failing(folder_sync(projects), 1), RLIM_INFINITY, {failed, saved}, Ends::new_untitled, EIO},
        {"naming: the projects folder cannot be synced", Operation::name_untitled, failing(folder_sync(projects)),
         RLIM_INFINITY, {failed, failed}, Ends::where_it_was, EIO},
        {"naming: project.json's temporary file in the renamed folder cannot be synced", Operation::name_untitled,
         failing(file_sync(".project.json.tmp-", named)), RLIM_INFINITY, {failed, saved}, Ends::new_untitled, EIO},
        {"naming: a library sample's copy into the renamed folder cannot be synced", Operation::name_untitled,
         failing(file_sync(".pad.wav.tmp-", named / "samples")), RLIM_INFINITY, {failed, saved}, Ends::new_untitled,
         EIO},

        // SAVE under a new name of a named project copies its folder
        {"new name: the copy of a recording cannot be synced", Operation::named_copy,
         failing(file_sync(".take.wav.tmp-")), RLIM_INFINITY, {failed, failed}, Ends::where_it_was, EIO},
        {"new name: the copy's recordings folder cannot be synced", Operation::named_copy,
         failing(folder_named("recordings")), RLIM_INFINITY, {failed, failed}, Ends::where_it_was, EIO},
        {"new name: the projects folder cannot be synced", Operation::named_copy, failing(folder_sync(projects)),
         RLIM_INFINITY, {failed, failed}, Ends::where_it_was, EIO},
        {"new name: project.json's temporary file in the copy cannot be synced", Operation::named_copy,
         failing(file_sync(".project.json.tmp-", building), 2), RLIM_INFINITY, {failed, saved}, Ends::new_untitled, EIO},
        {"new name: a full disk stops the copy", Operation::named_copy, {}, 48 * 1024, {failed, failed}, Ends::where_it_was,
         EFBIG, true, long_take},

        // SAVE AS NEW
        {"as new: the copy of a sample cannot be synced", Operation::save_as_new, failing(file_sync(".kick.wav.tmp-")),
         RLIM_INFINITY, {failed}, Ends::where_it_was, EIO},
        {"as new: the new folder cannot be synced", Operation::save_as_new, failing(folder_sync(building)), RLIM_INFINITY,
         {failed}, Ends::where_it_was, EIO},
        {"as new: the copy's recordings folder cannot be synced", Operation::save_as_new,
         failing(folder_named("recordings")), RLIM_INFINITY, {failed}, Ends::where_it_was, EIO},
        {"as new: a full disk stops the copy", Operation::save_as_new, {}, 48 * 1024, {failed}, Ends::where_it_was,
         EFBIG, true, long_take},
        {"as new: project.json's temporary file in the new folder cannot be synced", Operation::save_as_new,
         failing(file_sync(".project.json.tmp-", building), 2),
         RLIM_INFINITY, {failed}, Ends::where_it_was, EIO},
        {"as new, never saved: the resource folder cannot be synced when the projects folder is made",
         Operation::never_saved_new, failing(folder_sync(resource)), RLIM_INFINITY, {failed}, Ends::where_it_was, EIO,
         true, no_projects_folder},
    };

    for (const SaveRow& row : rows) {
        SCOPED_TRACE(row.step);
        fs::remove_all(projects);
        fs::create_directories(projects);
        quietly([] { new_project(); });
        build_scene();
        const bool named_start = row.operation == Operation::in_place || row.operation == Operation::named_copy ||
                                 row.operation == Operation::save_as_new;
        if (named_start) {
            ASSERT_TRUE([&] { LogCapture log; return save_project(song.string()); }());
        } else if (row.operation == Operation::name_untitled) {
            quietly([] { save_as_new_project(); });
            ASSERT_TRUE(is_untitled_project(project_path) && !project_path.empty());
        }
        if (!project_path.empty()) {
            fs::create_directories(fs::path(project_path) / "recordings");
            write_file(fs::path(project_path) / "recordings" / "take.wav", "take");
        }
        add_sampler("pad"); // the next save copies it from the library
        project_name_text.text = row.operation == Operation::in_place            ? "song"
                                 : row.operation == Operation::never_saved_typed ? "fresh"
                                 : row.operation == Operation::name_untitled     ? "named"
                                 : row.operation == Operation::named_copy        ? "other"
                                                                                 : "";
        if (row.prepare) row.prepare();
        note_project_change();
        const std::string start        = project_path;
        const auto        start_holds  = contents(start);
        const auto        listed       = names_in(projects);
        screen.clear();

        LogCapture log;
        {
            velumo_test::SyncLog faults({}, row.fault);
            velumo_test::under_file_size_limit(row.limit, [&] {
                if (row.operation == Operation::save_as_new || row.operation == Operation::never_saved_new) {
                    save_as_new_project();
                } else {
                    rename_project();
                }
            });
        }
        const bool ok = row.screen.back() == saved;

        // what the screen, the log and the title say
        EXPECT_EQ(screen, row.screen);
        EXPECT_TRUE(log.contains(std::strerror(row.cause))) << ::testing::PrintToString(log.problems());
        if (row.also_logged != nullptr) {
            EXPECT_TRUE(log.contains(row.also_logged)) << ::testing::PrintToString(log.problems());
        }
        std::vector<std::string> saved_lines;
        for (const std::string& line : log.console())
            if (line.find("saved project '") != std::string::npos) saved_lines.push_back(line);
        if (ok) {
            EXPECT_EQ(saved_lines.size(), 1u) << ::testing::PrintToString(saved_lines);
            EXPECT_TRUE(saved_lines.size() == 1 &&
                        saved_lines[0].find("saved project '" + project_path + "'") != std::string::npos)
                << project_path;
        } else {
            EXPECT_TRUE(saved_lines.empty()) << ::testing::PrintToString(saved_lines);
        }
        EXPECT_EQ(has_unsaved_changes(), !ok);
        const std::string title = window_title_text();
        EXPECT_EQ(title.size() >= 2 && title.compare(title.size() - 2, 2, " *") == 0, !ok) << title;

        // the folder a rename moved stays the user's, under its new name (and
        // a new untitled folder may take the name it left)
        std::set<std::string> expected = listed;
        const bool            moved    = row.operation == Operation::name_untitled && fs::exists(named);
        if (moved) {
            expected.erase(fs::path(start).filename().string());
            expected.insert(named.filename().string());
        }
        // which project the session is in, and what it holds
        if (row.ends == Ends::where_it_was) {
            EXPECT_EQ(project_path, start);
        } else {
            EXPECT_TRUE(moved || project_path != start) << project_path;
            EXPECT_EQ(fs::path(project_path).parent_path(), projects);
            EXPECT_TRUE(starts_with(fs::path(project_path).filename().string(), "untitled-")) << project_path;
            EXPECT_TRUE(fs::is_regular_file(fs::path(project_path) / "project.json"));
            for (const char* sample : {"kick.wav", "pad.wav"}) {
                EXPECT_TRUE(fs::is_regular_file(fs::path(project_path) / "samples" / sample)) << sample;
            }
            if (!start.empty()) {
                EXPECT_EQ(velumo_test::read_file(fs::path(project_path) / "recordings" / "take.wav"), "take");
            }
            expected.insert(fs::path(project_path).filename().string());
        }

        // what is left on disk: no folder the failed save made, the old project as it was
        EXPECT_EQ(names_in(projects), expected);
        if (!start.empty() && row.start_intact && !moved && fs::exists(start)) {
            EXPECT_EQ(contents(start), start_holds);
        }
        EXPECT_TRUE(temporaries(projects).empty()) << ::testing::PrintToString(temporaries(projects));
    }
}

namespace {

// what is left of a take after RECORD with one step failing
enum class Take {
    none,      // no recording ran, or nothing of it is left: the folder holds nothing
    whole,     // all of it, under its name
    shortened, // the whole frames that reached the disk, under its name
};

struct RecordRow {
    const char*           step;
    SyncFault             fault;
    rlim_t                limit;
    std::function<void()> prepare;
    Take                  take;
    int                   cause;
    const char*           screen; // the last on-screen line; "" when it names how much is kept
    const char*           kept;   // what follows the duration in "RECORD FAILED ( <duration> <kept> )"
};

} // namespace

// RECORD's take, step by step: the recordings folder is made and synced
// into the project folder, the file is reserved and written under its
// name, synced, and its folder synced. Each
// step failing alone says RECORD FAILED with the cause, and names what is
// left of the take where it is.
TEST_F(SaveSteps, EachStepOfRecordFailingAloneNamesWhatIsLeftOfTheTake) {
    const fs::path song       = projects / "song.tarnwick";
    const fs::path recordings = song / "recordings";
    const RecordRow rows[] = {
        {"the project folder cannot be synced after the recordings folder is made", failing(folder_sync(song)),
         RLIM_INFINITY, {}, Take::none, EIO, "RECORD FAILED", nullptr},
        {"a file stands where the recordings folder should be", {}, RLIM_INFINITY,
         [&] { write_file(recordings, "not a folder"); }, Take::none, ENOTDIR, "RECORD FAILED", nullptr},
        {"the take cannot be synced", failing(file_sync("", recordings)), RLIM_INFINITY, {}, Take::none, EIO,
         "RECORD FAILED", nullptr},
        {"the recordings folder cannot be synced after the take", failing(folder_sync(recordings)),
         RLIM_INFINITY, {}, Take::whole, EIO, "", "kept, its folder not synced"},
        {"a full disk stops the take's writes", {}, 64 * 1024, {}, Take::shortened, EFBIG, "", "kept"},
    };
    for (const RecordRow& row : rows) {
        SCOPED_TRACE(row.step);
        fs::remove_all(projects);
        quietly([] { new_project(); });
        build_scene();
        ASSERT_TRUE([&] { LogCapture log; return save_project(song.string()); }());
        if (row.prepare) row.prepare();
        const auto before = contents(song);
        osd_lines.clear();
        LogCapture  log;
        std::string take;
        {
            velumo_test::SyncLog faults({}, row.fault);
            velumo_test::under_file_size_limit(row.limit, [&] {
                start_recording_at(48000, std::time(nullptr));
                if (!recorder.is_recording()) return;
                std::vector<float> left(4800, 0.25f), right(4800, -0.5f);
                for (int i = 0; i < 10; ++i) recorder.write(left.data(), right.data(), 4800);
                take = recorder.file_path_now();
                stop_recording();
                take = recorder.path;
            });
        }
        EXPECT_FALSE(recorder.is_recording());
        EXPECT_TRUE(log.contains(std::strerror(row.cause))) << ::testing::PrintToString(log.problems());
        if (osd_lines.empty()) {
            ADD_FAILURE() << "nothing on screen";
            continue;
        }
        switch (row.take) {
            case Take::none:
                EXPECT_EQ(osd_lines.back(), row.screen);
                if (fs::is_directory(recordings)) {
                    EXPECT_TRUE(names_in(recordings).empty()) << ::testing::PrintToString(names_in(recordings));
                } else if (row.cause != ENOTDIR) {
                    // the folder it made goes again with the failure
                    EXPECT_EQ(contents(song), before);
                }
                break;
            case Take::whole:
            case Take::shortened: {
                EXPECT_FALSE(take.empty()) << "no take";
                EXPECT_EQ(fs::path(take).parent_path(), recordings);
                const int64_t frames = whole_frames(take);
                if (row.take == Take::whole) {
                    EXPECT_EQ(frames, 48000);
                } else {
                    EXPECT_GT(frames, 0);
                    EXPECT_LT(frames, 48000);
                }
                const std::string kept = recording_duration_text(static_cast<uint64_t>(frames), 48000);
                EXPECT_EQ(osd_lines.back(), "RECORD FAILED ( " + kept + " " + row.kept + " )");
                // the log names the file, how much it holds and what failed
                bool named = false;
                for (const std::string& line : log.warnings())
                    named = named || (line.find("'" + take + "'") != std::string::npos &&
                                      line.find(std::to_string(frames) + " frames") != std::string::npos);
                EXPECT_TRUE(named) << ::testing::PrintToString(log.warnings());
                EXPECT_EQ(names_in(recordings), std::set<std::string>{fs::path(take).filename().string()});
                break;
            }
        }
        EXPECT_FALSE(log.contains("could not be written") && row.take != Take::none)
            << ::testing::PrintToString(log.problems());
        EXPECT_TRUE(temporaries(song).empty()) << ::testing::PrintToString(temporaries(song));
    }
}

namespace {

// how a project of the user's leads into the shipped demo
struct LinkRow {
    const char* what;
    // makes the project folder `mine` from a copy of `demo`; the session opens
    // `opened` (the folder, or the link to it) before or after the links are made
    std::function<void(const fs::path& mine, const fs::path& demo)> link;
    bool                                                            open_first;
};

enum class Command { save, save_as_new, record };

} // namespace

// Nothing a save writes goes into a shipped project, however the files get
// there: each file and folder a save or RECORD writes is judged where it
// really is (the links of the file and of its folders followed), so a
// project whose project.json, samples or recordings lead into the demo, or
// whose folder is a link to it, is saved as a copy in the projects folder
// (a copy that holds the files, not the links) and records into the
// resource folder. The shipped folder hashes the same before and after.
TEST_F(SaveSteps, WhatASaveWritesIsJudgedWhereItReallyIs) {
    const fs::path data = dir / "other-checkout" / "data";
    const fs::path demo = data / "demo.tarnwick";
    build_scene();
    quietly([&] { save_project(demo.string()); });
    write_file(data / shipped_marker_name, "ships");
    const auto     shipped  = contents(data);
    const fs::path pristine = dir / "pristine-data";
    fs::copy(data, pristine, fs::copy_options::recursive);
    const fs::path mine = projects / "mine.tarnwick";

    const LinkRow rows[] = {
        {"project.json is a link to the demo's",
         [](const fs::path& m, const fs::path& d) {
             fs::remove(m / "project.json");
             fs::create_symlink(d / "project.json", m / "project.json");
         },
         false},
        {"project.json is a link to a name in the demo's folder that is not there yet",
         [](const fs::path& m, const fs::path& d) {
             fs::remove(m / "project.json");
             fs::create_symlink(d / "later.json", m / "project.json");
         },
         true},
        {"samples is a link to the demo's",
         [](const fs::path& m, const fs::path& d) {
             fs::remove_all(m / "samples");
             fs::create_directory_symlink(d / "samples", m / "samples");
         },
         false},
        {"recordings is a link to the demo's folder",
         [](const fs::path& m, const fs::path& d) { fs::create_directory_symlink(d, m / "recordings"); }, false},
        {"the project folder is a link to the demo",
         [](const fs::path& m, const fs::path& d) {
             fs::remove_all(m);
             fs::create_directory_symlink(d, m);
         },
         false},
    };
    for (const LinkRow& row : rows) {
        for (const Command command : {Command::save, Command::save_as_new, Command::record}) {
            SCOPED_TRACE(std::string(row.what) + (command == Command::save          ? ": SAVE"
                                                  : command == Command::save_as_new ? ": SAVE AS NEW"
                                                                                    : ": RECORD"));
            fs::remove_all(projects);
            fs::remove_all(resource / "recordings");
            fs::create_directories(projects);
            if (contents(data) != shipped) { // what an earlier row wrote into it
                fs::remove_all(data);
                fs::copy(pristine, data, fs::copy_options::recursive);
            }
            fs::copy(demo, mine, fs::copy_options::recursive);
            if (!row.open_first) row.link(mine, demo);
            ASSERT_TRUE([&] { LogCapture log; return open_project(mine.string()); }());
            if (row.open_first) row.link(mine, demo);
            add_sampler("pad"); // the demo has no copy of it: a save copies it into the project's samples
            note_project_change();
            screen.clear();
            osd_lines.clear();
            LogCapture log;
            if (command == Command::record) {
                start_recording_at(48000, std::time(nullptr));
                if (!recorder.is_recording()) {
                    ADD_FAILURE() << "no recording: " << ::testing::PrintToString(log.problems());
                    continue;
                }
                std::vector<float> left(4800, 0.25f), right(4800, -0.5f);
                recorder.write(left.data(), right.data(), 4800);
                stop_recording();
                EXPECT_EQ(fs::path(recorder.path).parent_path(), resource / "recordings");
                EXPECT_EQ(whole_frames(recorder.path), 4800);
            } else {
                if (command == Command::save) {
                    project_name_text.text = "mine";
                    rename_project();
                } else {
                    save_as_new_project();
                }
                if (screen.empty()) {
                    ADD_FAILURE() << "nothing on screen";
                    continue;
                }
                EXPECT_EQ(std::count(screen.begin(), screen.end(), "SAVE FAILED"), 0)
                    << ::testing::PrintToString(screen) << ::testing::PrintToString(log.problems());
                EXPECT_EQ(screen.back(), command == Command::save ? "NOW EDITING THE COPY: " + project_path : "SAVED");
                // the copy is the user's own: real files, no link that leads into the demo
                EXPECT_EQ(fs::path(project_path).parent_path(), projects);
                EXPECT_NE(project_path, mine.string());
                EXPECT_FALSE(is_shipped_project(project_path)) << project_path;
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(project_path) / "project.json")));
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(project_path) / "samples" / "pad.wav")));
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(project_path) / "samples" / "kick.wav")));
                for (fs::recursive_directory_iterator it(project_path), end; it != end; ++it)
                    EXPECT_FALSE(leads_into(it->path(), data)) << it->path();
            }
            EXPECT_EQ(contents(data), shipped);
        }
    }

    // the state file, written at quit, leads into the shipped folder too
    fs::create_directories(resource);
    fs::create_symlink(data / "app-state.json", resource / "app-state.json");
    LogCapture log;
    EXPECT_FALSE(save_app_state());
    EXPECT_TRUE(log.contains("could not save app state to '" + (resource / "app-state.json").string() + "'"));
    EXPECT_EQ(contents(data), shipped);
}

// A folder this process may not write fails the step that writes into it
// (as root, the command runs as `nobody`, whom permissions bind): RECORD
// into a read-only recordings folder, SAVE AS NEW into a read-only projects
// folder, SAVE in a read-only project folder (which falls back to a new
// project that holds all of it).
TEST_F(SaveSteps, AReadOnlyFolderFailsTheStepThatWritesIntoIt) {
    const fs::path song = projects / "song.tarnwick";
    build_scene();
    ASSERT_TRUE([&] { LogCapture log; return save_project(song.string()); }());
    fs::create_directories(song / "recordings");
    write_file(song / "recordings" / "take.wav", "take");
    add_sampler("pad");
    project_name_text.text = "song";
    note_project_change();
    for (const fs::path& p : {dir.path(), resource, projects, library, song, song / "samples", song / "recordings"})
        fs::permissions(p, fs::perms::all);

    struct Case {
        const char*              what;
        fs::path                 locked;
        std::function<void()>    command;
        std::vector<std::string> screen; // what the screen (or RECORD's line) shows, in order
        bool                     new_project;
    };
    const Case cases[] = {
        {"RECORD: the recordings folder is read-only", song / "recordings",
         [] { start_recording_at(48000, std::time(nullptr)); }, {"RECORD FAILED"}, false},
        {"SAVE AS NEW: the projects folder is read-only", projects, [] { save_as_new_project(); }, {"SAVE FAILED"},
         false},
        {"SAVE: the project folder is read-only", song, [] { rename_project(); }, {"SAVE FAILED", "SAVED"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = contents(song);
        fs::permissions(c.locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        // only the answer crosses back from the child: what is wrong, on its error stream
        const auto whole = velumo_test::run_without_root([&] {
            LogCapture log;
            screen.clear();
            osd_lines.clear();
            c.command();
            std::vector<std::string> shown = screen;
            shown.insert(shown.end(), osd_lines.begin(), osd_lines.end());
            std::string wrong;
            if (shown != c.screen) wrong += "shown: " + ::testing::PrintToString(shown) + "\n";
            if (!log.contains(std::strerror(EACCES)))
                wrong += "no cause: " + ::testing::PrintToString(log.problems()) + "\n";
            if (recorder.is_recording()) wrong += "a recording runs\n";
            const bool moved = project_path != song.string();
            if (moved != c.new_project) wrong += "the session is in " + project_path + "\n";
            if (c.new_project && !fs::is_regular_file(fs::path(project_path) / "recordings" / "take.wav"))
                wrong += "the new project lacks the take\n";
            if (names_in(projects).size() != (c.new_project ? 2u : 1u))
                wrong += "in the projects folder: " + ::testing::PrintToString(names_in(projects)) + "\n";
            if (!wrong.empty()) std::fprintf(stderr, "%s", wrong.c_str());
            return wrong.empty();
        });
        fs::permissions(c.locked, fs::perms::all);
        if (!whole) GTEST_SKIP() << "cannot give up root";
        EXPECT_TRUE(*whole);
        EXPECT_EQ(contents(song), before);
        for (const std::string& name : names_in(projects))
            if (name != song.filename().string()) fs::remove_all(projects / name);
    }
}

} // namespace save_steps_test
