#pragma once
// The one way the framework replaces a file: write a temporary file in the
// same folder, check every write and the close, then rename it over the
// target and sync the folder, so that the new name survives a power cut. A
// failure at any step before the rename logs, removes the temporary file and
// leaves the old file untouched (a folder that then fails to sync is
// reported as a failure too, the new content in place). Every saver (JSON, tables, strings, projects, the
// application state) goes through here so no failed save can lose data.
//
// A save behaves as writing into the file would, not as replacing it:
// - An existing file this process may not write is refused and kept, even
//   where the folder would allow replacing it. "May not write" is what the
//   kernel would say to opening it for writing: for root, whom permission
//   bits do not bind, only a read-only file system or an immutable file
//   refuses, so root saves over a 0444 file (which stays 0444).
// - A symbolic link is followed to its target, a dangling one too; the
//   temporary file goes beside the target and the link stays a link.
// - Only a regular file (or a name not yet taken) is ever replaced: a FIFO or
//   a character device is written directly, a folder, block device or socket
//   is refused (see WriteTarget.h).
// - Where the folder refuses a temporary file but the file may be written,
//   the file is written in place (truncated, written, synced): the only way
//   such a save can happen, though a failure part-way then leaves it partly
//   written.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

#include "velumo/core/WriteTarget.h"

namespace velumo {

// Returns true when `path` now holds exactly `content`, synced with the
// folder that names it. `caller` names the public function in the log line
// ("'caller' :: ..."). A FIFO no one reads yet is refused unless `fifo` says
// to wait for its reader (see WriteTarget.h). A wait or stream write that a
// stop ended (StopSignals.h) fails without a line: its owner says so.
bool write_file_atomically(const std::string& path, std::string_view content, const char* caller = "save",
                           FifoReader fifo = FifoReader::refuse);

// The same without a line: a failure leaves what went wrong in `failure`
// ("could not write: File too large"; empty when a stop ended it), for a
// caller whose own line names the file as its user will find it (a file
// written into a folder that takes another name once it is whole).
bool write_file_atomically_quietly(const std::string& path, std::string_view content, std::string& failure);

// Every temporary file of this writer is named after the file it becomes
// and the process that writes it, with this framework's mark
// (".<name>.tmp-velumo-<pid>-XXXXXX", TemporaryNames.h), and that process
// holds a lock (flock) on it until it is renamed or removed, so that what a
// killed process left is known as its own and removed only once that
// process is gone.

// The same for an output the user named (`--report`): a FIFO is waited for,
// and the new content has no name until it is whole (UnnamedFile.h), so that
// a process killed while it writes leaves nothing beside `path`; where the
// folder cannot hold such a file, the temporary file above is used.
bool write_output_file(const std::string& path, std::string_view content, const char* caller = "save");

// The savers' one line for a failure, whichever saver failed: "Failed to
// write to file: <path> ('<caller>' :: <what>)", the path as quoted_name
// shows it.
void report_write_failure(const char* caller, const std::string& path, const std::string& what);

// Removes the temporary files that saves of `path` left behind when they were
// killed before their rename: only marked names of this writer for the
// (link-followed) target, beside it, only regular files whose process is
// gone or that are unchanged for `older_than`, and never one a save is
// writing now (it holds a lock on it). Returns how many were removed.
int remove_stale_temporaries(const std::string& path, std::chrono::seconds older_than = std::chrono::seconds(60));

// Whether the process `pid` has ended (kill(pid, 0) fails with ESRCH); never
// true for this process or a live one of another user.
bool process_gone(pid_t pid);

// Removes the regular file or the folder (with all it holds) `path`, never
// a link, unless someone holds a lock (flock) on it: the process that makes
// a temporary holds one until it is done. The lock is taken before the
// removal, so a maker that opened it meanwhile keeps it. A folder's removal
// stays on the folder's own mount: what another file system or a bind
// mount brought below it (another device, the root of another mount) is
// left with all it holds, and the folder with it. True when it is gone;
// `ec` holds the reason a folder could not be removed (EBUSY for a mount).
bool remove_unless_locked(const std::filesystem::path& path, std::error_code& ec);

// Copies the file `from` (links followed) to the new name `to` the same way:
// the content goes into a temporary file beside `to` (the pattern above, so a
// killed copy's leftover is recognised), is synced with the permissions of
// `from`, and only then takes the name, which it never takes from an
// existing entry (EEXIST). A failure removes the temporary file. The folder
// is not synced here: a caller that copies many files into one folder syncs
// it once (sync_folder) before the copies count. 0, or the errno of the first
// failure as the kernel gave it (a file-size limit is EFBIG); EINTR when a
// stop (StopSignals.h) ended it, which it asks for before every block.
int copy_file_atomically(const std::string& from, const std::string& to);

// Creates `folder` with every missing parent and syncs the folder that holds
// each new one, so the new names last through a power cut. An existing folder
// is no error. 0, or the errno of the failure; `made` (when given) receives
// the folders this call created, outermost first, also when a later step failed.
int create_folders_synced(const std::string& folder, std::vector<std::string>* made = nullptr);

// Renames `from` to `to` unless something exists at `to` (EEXIST): a plain
// rename would replace a file, or an empty folder of that name. Where the
// file system cannot refuse atomically, the name is checked just before.
// 0 or the errno of the failure.
int rename_without_replacing(const std::string& from, const std::string& to);

} // namespace velumo
