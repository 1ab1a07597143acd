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
// else (a folder, a block device, a socket) is refused. A FIFO is opened
// without waiting: with no reader it is refused rather than hanging the save.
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

// Opens a `stream` target for writing without waiting for a FIFO's reader;
// the descriptor is blocking afterwards. -1 with errno set when it fails.
int open_write_stream(const std::string& path);

// Writes all `size` bytes, going on after short writes and EINTR: 0 when
// everything went out, else the errno of the failure.
int write_fully(int fd, const void* data, size_t size);

// True when `path` is still what a `replace` decision allowed: a regular
// file or nothing. Checked again just before the rename, so a node that
// appeared meanwhile is not replaced either.
bool may_replace(const std::string& path);

} // namespace velumo
