#pragma once
// What the process asked the kernel to sync while a SyncLog lives: this
// support file defines `fsync` itself, so every call in a test program that
// links it (the framework and application code included) passes through
// here on its way to the kernel. A test learns which files and folders were
// synced, whether the sync succeeded, and what it saw at that moment; it may
// also make chosen syncs fail, as a failing disk would.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace velumo_test {

struct SyncCall {
    bool        folder = false; // the descriptor was a folder
    dev_t       device = 0;     // what the descriptor names
    ino_t       inode  = 0;
    std::string path;           // what the descriptor names, as the kernel resolves it
    int         result = 0;     // what fsync answered: 0 or -1
    std::string seen;           // what `look` answered before a folder's sync
};

// Before each sync: 0 to let it through, or the errno it fails with instead.
using SyncFault = std::function<int(const SyncCall&)>;

class SyncLog {
public:
    // `look` runs just before every sync of a folder
    explicit SyncLog(std::function<std::string()> look = {}, SyncFault fault = {});
    ~SyncLog();
    SyncLog(const SyncLog&)            = delete;
    SyncLog& operator=(const SyncLog&) = delete;

    std::vector<SyncCall> calls() const;
    // the successful syncs of the folder `path` names
    std::vector<SyncCall> folder_syncs(const std::string& path) const;
};

} // namespace velumo_test
