#pragma once
// A pseudo-terminal pair of a test's own, from a devpts instance mounted
// privately on a folder of the test (`newinstance`): the pair's nodes, its
// ptmx among them, are that instance's, never the system's /dev/ptmx nor
// /dev/pts. The mount lies in a mount namespace of this process's own where
// it can have one, and is unmounted when this goes. Needs root: `reason`
// says what was missing when it could not be had.
#include <filesystem>
#include <string>

namespace velumo_test {

class PrivatePty {
public:
    // mounts the instance on `folder`, made if missing, and opens a pair in
    // it; the slave in raw mode (what is written into the master comes out
    // of it as it was written), both ends close-on-exec, the slave's read
    // without waits
    explicit PrivatePty(const std::filesystem::path& folder);
    ~PrivatePty();
    PrivatePty(const PrivatePty&)            = delete;
    PrivatePty& operator=(const PrivatePty&) = delete;

    bool               opened() const { return slave_ >= 0; }
    const std::string& reason() const { return reason_; }
    int                master() const { return master_; }
    // what has come out of the slave so far
    std::string read_slave() const;

private:
    std::filesystem::path folder_;
    bool                  mounted_ = false;
    int                   master_  = -1;
    int                   slave_   = -1;
    std::string           reason_;
};

} // namespace velumo_test
