#pragma once
// Every step by which the process puts bytes or names on a disk while a
// WriteFaults lives: this support file defines `write`, `pwrite`,
// `ftruncate`, `rename`, `renameat`, `renameat2` and `linkat` itself, and
// takes the syncs through SyncLog's fault hook, so that every such call in a
// test program that links it (the framework and application code, and the
// libraries they load, included) passes through here on its way to the
// kernel. The steps are counted from 1; the one numbered `fail_at` fails
// with `reason`, as a failing or full disk would, and every other goes
// through. Writes into the standard streams (the console) are no steps.
//
// Without unnamed files it also plays a file system that makes none:
// `openat` with O_TMPFILE fails with EOPNOTSUPP, so writers take their
// named fallback.
//
// A test may also look at each rename just before it is made: `look` gets
// the folder descriptor the name is relative to (AT_FDCWD for a path) and
// the name that is about to go.
//
// One at a time; the calls may come from any thread.
#include <functional>
#include <memory>
#include <string>

namespace velumo_test {

class SyncLog;

using RenameLook = std::function<void(int folder, const char* from)>;

class WriteFaults {
public:
    explicit WriteFaults(int fail_at = 0, int reason = 0, bool unnamed_files = true, RenameLook look = {});
    ~WriteFaults();
    WriteFaults(const WriteFaults&)            = delete;
    WriteFaults& operator=(const WriteFaults&) = delete;

    int         steps() const;  // the steps seen so far
    std::string failed() const; // the call that was made to fail ("pwrite"), empty while none was

private:
    std::unique_ptr<SyncLog> syncs_;
};

} // namespace velumo_test
