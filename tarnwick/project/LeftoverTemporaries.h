#pragma once
// The hidden temporaries the program makes, and their removal at start-up.
// Each carries the program's mark, the process that makes it and six
// random letters ("<prefix>velumo-<pid>-XXXXXX", velumo/core/TemporaryNames.h)
// and is locked (flock) by that process while it is under way, so that what
// a process left when it died (SIGKILL, or a signal that ends it uncaught)
// is known as its own and removed by the next start, and never one another
// running instance makes, nor anything of another program's:
//
// - ".<file>.tmp-": a file being replaced or copied (AtomicWrite.h):
//   project.json, app-state.json, each library sample a save copies into a
//   project, each file of a project folder's copy, the recovery copy's
//   project.json and its copied samples, a report;
// - ".save-new-": the folder SAVE AS NEW (and SAVE under a new name) builds
//   in the folder that will hold the new project, renamed into place whole;
// - ".recovery-": the recovery copy under way, a folder, in "recovered" only;
// - ".wav-write-": a render's output or a take where the file system cannot
//   write a file without a name;
// - ".name-probe-": the empty folder a render makes in its output's folder
//   to ask whether the folder takes its output's and its report's names for
//   one (velumo/core/FolderCase.h), removed at once. It is never locked: the
//   sweep takes one whose process has ended.
//
// A kind is made as a regular file or as a folder, never the other, so an
// entry of the other type (a link among them) is no temporary of the
// program's, whatever its name: a user's folder ".thesis.tmp-velumo-..." is
// the user's.
//
// Main thread only.
#include <string>

#include <sys/types.h>

namespace tarnwick {

inline constexpr const char* new_project_temporary_prefix = ".save-new-";
inline constexpr const char* recovery_temporary_prefix    = ".recovery-";
inline constexpr const char* wav_temporary_prefix         = ".wav-write-";
inline constexpr const char* name_probe_temporary_prefix  = ".name-probe-"; // FolderCase.cpp makes it

// Where an entry lies, as the kinds tell places apart.
enum class TemporaryPlace {
    recovered, // the resource folder's "recovered"
    elsewhere,
};

// The process that made the entry `path` (lying in `place`), a temporary of
// one of the kinds above: its name is the kind's, it is of the type the
// program makes that kind as, and it lies where the kind is made. 0 for any
// other entry, and for a name without the program's mark: a look-alike is
// another program's (or an earlier version's, left alone).
pid_t temporary_owner(const std::string& path, TemporaryPlace place);

// A hidden folder "<parent>/<prefix>velumo-<pid>-XXXXXX" this process builds,
// locked until `place` renames it to its name (the folder is then the new
// name's) or, failing that, removed with what it holds when this goes.
class TemporaryFolder {
public:
    TemporaryFolder(const std::string& parent, const char* prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&)            = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // the folder, or empty when it could not be made (`reason` says why)
    const std::string& path() const { return path_; }
    int                reason() const { return reason_; }

    // Renames the folder to `target` unless something is there: 0, or the
    // errno of the failure (EEXIST for a taken name).
    int place(const std::string& target);

private:
    std::string path_;
    int         reason_ = 0;
    int         lock_   = -1;
};

// Removes every temporary of the kinds above whose process is gone and
// that no one holds a lock on, in the folders the program writes them into:
// the resource folder (its top, "projects", "recovered" and "samples"),
// and `project_folder` (its
// top, "samples" and "recordings", and the folder that holds it unless that
// ships with the program; none when empty). A folder whose path passes
// through a link anywhere (the last name or a folder above it) is left
// alone, and so is every link in a folder. One line when it removed any; the count.
int remove_leftover_temporaries(const std::string& resource_folder, const std::string& project_folder);

// The same removal in `folder` alone, for the kind `prefix` (one of the
// prefixes above) alone: what a killed render left beside its output, a
// place no start-up looks at, goes with the next render there. The count;
// no line.
int remove_leftover_temporaries_of_kind(const std::string& folder, const char* prefix);

} // namespace tarnwick
