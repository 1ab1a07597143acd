#pragma once
// What a save may do with the name it was given: the one rule that every
// saver (through write_file_atomically) and the WAV writer follow.
//
// A temporary file renamed over the target may replace only a regular file
// (after following links) or a name that does not exist yet. A FIFO or a
// character device that the user named on purpose (`--out /dev/stdout`, a
// state file linked to /dev/null) is written directly, with no temporary
// file beside it: renaming over a device node would turn it into a plain
// file, and as root that destroys a node the whole system uses. Everything
// else (a folder, a block device, a socket) is refused. A FIFO with no
// reader yet is refused by default, so that a save of the program's own
// state never hangs; an output the user named (`--out`, `--report`) waits
// for its reader instead, as shell tools do, and says so on one line; that
// wait ends at once when a stop arrives (StopSignals.h).
//
// A stream is written without blocking: a reader that stops reading (a
// paused player or pager) leaves the writer waiting in poll, which a stop
// ends. A wait or write that a stop ended fails with EINTR and logs
// nothing: the work that owns it says on one line that it was stopped.
#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

namespace velumo {

enum class WriteTargetKind {
    replace, // a regular file or nothing yet: temporary file beside it, then rename
    stream,  // a FIFO or character device: written directly
    refuse,  // a folder, block device, socket or a link loop
};

struct WriteTarget {
    WriteTargetKind kind = WriteTargetKind::refuse;
    std::string     path;           // `path` with the last component's links followed
    bool            exists = false; // `path` names something now
    mode_t          mode   = 0;     // its st_mode when it exists
    std::string     reason;         // why it is refused
};

// Follows the last component's links, dangling ones too, as open() would;
// nothing after as many hops as the kernel allows (a loop).
std::optional<std::string> follow_links(const std::string& path);

// Decides what a save to `path` may do (see above).
WriteTarget classify_write_target(const std::string& path);

// What a write does with a FIFO no one reads yet.
enum class FifoReader {
    refuse, // fail with ENXIO at once
    wait,   // log that it waits, then wait for the reader
};

// Opens a `stream` target for writing; a FIFO without a reader is refused or
// waited for as `fifo` says. The descriptor is non-blocking (its own open
// file description, shared with no one): write it with `write_fully`. -1
// with errno set when it fails: ENXIO for a FIFO refused, EINTR for a wait
// that a stop ended.
int open_write_stream(const std::string& path, FifoReader fifo = FifoReader::refuse);

// Syncs the folder `folder` names (relative to the folder descriptor `at`,
// or AT_FDCWD), so that the names renamed into it last through a power cut.
// 0, or the errno of the failure; a file system that cannot sync a folder
// (EINVAL) and a folder this process may not read count as done.
int sync_folder(int at, const std::string& folder);

// Writes all `size` bytes, going on after short writes; a non-blocking
// descriptor that is full is waited for in poll. 0 when everything went out,
// else the errno of the failure: EINTR when a stop ended the write (another
// signal's EINTR is retried).
int write_fully(int fd, const void* data, size_t size);

// True when `path` is still what a `replace` decision allowed: a regular
// file or nothing. Checked again just before the rename, so a node that
// appeared meanwhile is not replaced either.
bool may_replace(const std::string& path);

} // namespace velumo
