#pragma once
// An exFAT file system of a test's own, as a user's USB stick would bring
// one: an image in the test's scratch folder, made by mkfs.exfat, mounted
// through a loop device (private device nodes, made here) and FUSE
// (exfat-fuse) on a folder of the test. It folds case ("o.wav" and "O.WAV"
// are one name, each spelling with an inode of its own), makes no file
// without a name (O_TMPFILE) and no hard link.
//
// The mount lies in a mount namespace of this process's own where it can
// have one (unshared once, for the rest of the process), and is unmounted
// when this goes, the loop device freed with it, also when the test fails;
// the FUSE process ends with this process however that ends. Needs root,
// /dev/fuse and the exfat-fuse and exfatprogs packages: `reason` says what
// was missing when it could not mount.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace velumo_test {

class ExfatMount {
public:
    // mounts a new file system of `megabytes` (a sparse image in `scratch`) on `folder`, made if missing
    ExfatMount(const std::filesystem::path& folder, const std::filesystem::path& scratch, int megabytes = 256);
    ~ExfatMount();
    ExfatMount(const ExfatMount&)            = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;

    bool               mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }

private:
    std::filesystem::path folder_;
    pid_t                 fuse_    = 0;
    bool                  mounted_ = false;
    std::string           reason_;
};

} // namespace velumo_test
