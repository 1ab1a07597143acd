// Mounts of a test's own (see PrivateMounts.h).
#include "support/PrivateMounts.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace velumo_test {

void own_mount_namespace() {
    // The static initialiser runs once, however often this is called. A new namespace inherits the
    // propagation of the old mounts, so where "/" is shared a later mount would still spread to
    // the system; MS_PRIVATE stops that, and MS_REC covers the mounts below "/".
    static const bool own = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    (void)own; // without one, the mount is still removed when this goes
}

namespace {

// "major:minor" of /sys/block/<name>/dev
bool block_numbers(const std::string& name, unsigned& major_number, unsigned& minor_number) {
    std::ifstream numbers("/sys/block/" + name + "/dev");
    char          colon = 0;
    // "7:0" gives major 7 and minor 0. A missing file fails the first extraction, so an unknown
    // device gives false.
    return static_cast<bool>(numbers >> major_number >> colon >> minor_number) && colon == ':';
}

} // namespace

int bind_loop_device(const fs::path& image, const fs::path& scratch, fs::path& node, std::string& reason) {
    const fs::path control_node = scratch / "loop-control";
    unsigned       major_number = 0, minor_number = 0;
    // loop0 only shows here that the kernel offers loop devices; its numbers are overwritten by
    // those of the device picked below.
    if (!block_numbers("loop0", major_number, minor_number)) {
        reason = "no loop devices";
        return -1;
    }
    ::unlink(control_node.c_str());
    if (::mknod(control_node.c_str(), S_IFCHR | 0600, ::makedev(10, 237)) != 0) {
        reason = std::string("no loop control node: ") + std::strerror(errno);
        return -1;
    }
    const int control = ::open(control_node.c_str(), O_RDWR | O_CLOEXEC);
    if (control < 0) {
        reason = std::string("no loop control: ") + std::strerror(errno);
        return -1;
    }
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    int       loop    = -1;
    // another process may take the free device first: ask again
    for (int attempt = 0; attempt < 20 && loop < 0 && backing >= 0; ++attempt) {
        // This names a free device without reserving it, so another process can bind it before
        // LOOP_SET_FD does. That call then fails, and the next round asks for a new number, up to
        // 20 times. Any other failure ends the loop at once.
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0 || !block_numbers("loop" + std::to_string(number), major_number, minor_number)) break;
        // Rewritten on each round, so after a failure `node` may still name the last node tried.
        node = scratch / ("loop" + std::to_string(number));
        ::unlink(node.c_str());
        if (::mknod(node.c_str(), S_IFBLK | 0600, ::makedev(major_number, minor_number)) != 0) break;
        loop = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0) break;
        if (::ioctl(loop, LOOP_SET_FD, backing) != 0) {
            ::close(loop);
            loop = -1;
            continue;
        }
        loop_info64 info{};
        // Autoclear makes the kernel drop the binding at the last close, so the caller has only
        // the descriptor to close and nothing to detach.
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        ::ioctl(loop, LOOP_SET_STATUS64, &info);
    }
    if (loop < 0) reason = std::string("no free loop device: ") + std::strerror(errno);
    // The bound device holds its own reference to the image, so this descriptor is no longer
    // needed.
    if (backing >= 0) ::close(backing);
    ::close(control);
    return loop;
}

// Give the folder without a trailing slash: the parent of "a/b/" is "a/b", the same folder, which
// gives false. A bind mount from the same file system shares its device number and is not seen
// either.
bool is_mount_point(const fs::path& folder) {
    struct stat here{}, above{};
    return ::stat(folder.c_str(), &here) == 0 && ::stat(folder.parent_path().c_str(), &above) == 0 &&
           here.st_dev != above.st_dev;
}

} // namespace velumo_test
