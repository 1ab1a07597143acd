// An exFAT mount of a test's own (see ExfatMount.h).
#include "support/ExfatMount.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/PrivateMounts.h"

namespace fs = std::filesystem;

namespace velumo_test {

namespace {

// Makes a throwaway exFAT disk for one test and ties its life to an object. The constructor checks
// that the machine can do it, formats a sparse image, binds a loop device to it and forks the FUSE
// program, then polls until the folder is a mount point. A step that fails leaves mounted_ false,
// with reason_ there to say why, so a test asks mounted() first. The destructor unmounts before it
// waits for the child, since the unmount is what lets the child end.
constexpr const char* mkfs_program = "/sbin/mkfs.exfat";
constexpr const char* fuse_program = "/sbin/mount.exfat-fuse";

} // namespace

ExfatMount::ExfatMount(const fs::path& folder, const fs::path& scratch, int megabytes) : folder_(folder) {
    if (::geteuid() != 0) {
        reason_ = "not root";
        return;
    }
    if (::access(mkfs_program, X_OK) != 0 || ::access(fuse_program, X_OK) != 0) {
        reason_ = "no mkfs.exfat or mount.exfat-fuse (packages exfatprogs, exfat-fuse)";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        reason_ = "no /dev/fuse";
        return;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path image = scratch / "exfat.img";
    const fs::path log   = scratch / "exfat.log";
    {
        std::ofstream sparse(image, std::ios::binary);
    }
    // The cast comes before the shift, as an int would overflow from 2048 megabytes on; the
    // default 256 gives 268435456 bytes, which take no room until written.
    fs::resize_file(image, static_cast<std::uintmax_t>(megabytes) << 20, ec);
    const std::string make = std::string(mkfs_program) + " '" + image.string() + "' >'" + log.string() + "' 2>&1";
    if (ec || std::system(make.c_str()) != 0) {
        reason_ = "mkfs.exfat failed";
        return;
    }
    own_mount_namespace();
    fs::path  node;
    const int loop = bind_loop_device(image, scratch, node, reason_);
    if (loop < 0) return;
    // in the foreground (-d), a child of this process that ends with it
    const pid_t parent = ::getpid();
    fuse_              = ::fork();
    if (fuse_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect would send no signal; a changed parent id
        // shows that case.
        if (::getppid() != parent) ::_exit(127);
        const int out = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::execl(fuse_program, fuse_program, "-d", node.c_str(), folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // a bound on the wait for a broken FUSE, not a measure: it mounts in a moment
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fuse_ > 0 && !is_mount_point(folder) && std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(fuse_, &status, WNOHANG) == fuse_) {
            // Reaped here, so the destructor must not wait for this pid again.
            fuse_ = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(loop); // the FUSE process holds the device now: freed when it lets go
    ::unlink(node.c_str());
    mounted_ = fuse_ > 0 && is_mount_point(folder);
    if (!mounted_) reason_ = "mount.exfat-fuse did not mount ( see " + log.string() + " )";
}

ExfatMount::~ExfatMount() {
    // A plain unmount fails while something still holds a file open; detaching takes the folder
    // out of the tree all the same.
    if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
    if (fuse_ > 0) {
        // unmounted, it ends of itself; else it is told to
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int        status = 0;
        // Zero means still running; an ended child or an error leaves the loop.
        while (::waitpid(fuse_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(fuse_, SIGTERM);
                ::waitpid(fuse_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

} // namespace velumo_test
