#pragma once
// A file that has no name until it is whole, so that nothing a process
// leaves when it dies (SIGKILL, a CPU-time limit, any signal it does not
// catch) lies beside the file it was replacing.
//
// On Linux the file is made with O_TMPFILE in the target's folder: it is
// on the right file system from the start, and the kernel frees it with its
// last descriptor. `give_name` then links it in: straight to the target's
// name when nothing is there (never replacing what appeared meanwhile), else
// to a temporary name that a rename puts over the target at once, so only
// the instant between the link and the rename can leave a name behind.
// Where the file system cannot make such a file (O_TMPFILE refused with
// EOPNOTSUPP, EISDIR or EINVAL, or no /proc to link it through), the caller
// falls back to a named temporary file as before.
#include <string>
#include <sys/types.h>

namespace velumo {

// Opens a new file without a name in the folder `folder_fd` (a descriptor
// of the folder, O_PATH is enough), for reading and writing, with `mode`
// (before the umask). The descriptor, or -1 with errno set; see
// `cannot_be_unnamed` for the errors that ask for the named fallback.
int open_unnamed_file(int folder_fd, mode_t mode);

// Whether the errno of a failed `open_unnamed_file` means that this file
// system (or this system) makes no file without a name.
bool cannot_be_unnamed(int reason);

// Creates a new file named `prefix` followed by six random characters in the
// folder `folder_fd`, as mkstemp does (0600, exclusive), and locks it
// (flock) for as long as the descriptor stays open; its name goes to
// `name`. The descriptor, or -1 with errno set. `prefix` is a name made by
// TemporaryNames.h.
int open_named_temporary(int folder_fd, const std::string& prefix, std::string& name);

// Links the unnamed file `fd` into the folder `folder_fd` as `target`: to
// that name when it is free, else to `prefix` followed by six random
// characters, renamed over `target` at once (the file is locked while that
// name stands). 0, or the errno of the failure (nothing is then left under
// a new name).
int give_name(int fd, int folder_fd, const std::string& target, const std::string& prefix);

} // namespace velumo
