// An exFAT mount of a test's own (see ExfatMount.h).
#include "support/ExfatMount.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace velumo_test {

namespace {

constexpr const char* mkfs_program = "/sbin/mkfs.exfat";
constexpr const char* fuse_program = "/sbin/mount.exfat-fuse";

// once per process: mounts made later are this process's and its children's alone
void own_mount_namespace() {
    static const bool own = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    (void)own; // without one, the mount is still removed when this goes
}

// "major:minor" of /sys/block/<name>/dev
bool block_numbers(const std::string& name, unsigned& major_number, unsigned& minor_number) {
    std::ifstream numbers("/sys/block/" + name + "/dev");
    char          colon = 0;
    return static_cast<bool>(numbers >> major_number >> colon >> minor_number) && colon == ':';
}

// A free loop device bound to `image`, freed by the kernel at its last close:
// its private node's descriptor, or -1 with `reason` set.
int bind_loop_device(const fs::path& image, const fs::path& scratch, fs::path& node, std::string& reason) {
    const fs::path control_node = scratch / "loop-control";
    unsigned       major_number = 0, minor_number = 0;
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
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0 || !block_numbers("loop" + std::to_string(number), major_number, minor_number)) break;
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
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        ::ioctl(loop, LOOP_SET_STATUS64, &info);
    }
    if (loop < 0) reason = std::string("no free loop device: ") + std::strerror(errno);
    if (backing >= 0) ::close(backing);
    ::close(control);
    return loop;
}

// a file system of its own on `folder`: another device than the folder above
bool is_mount_point(const fs::path& folder) {
    struct stat here{}, above{};
    return ::stat(folder.c_str(), &here) == 0 && ::stat(folder.parent_path().c_str(), &above) == 0 &&
           here.st_dev != above.st_dev;
}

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
    if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
    if (fuse_ > 0) {
        // unmounted, it ends of itself; else it is told to
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int        status = 0;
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
