// Folders of a test's own that fold names (see FoldingMount.h).
#include "support/FoldingMount.h"

#include <fcntl.h>
#include <linux/fs.h>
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

#include "support/FoldingServer.h"
#include "support/PrivateMounts.h"

namespace fs = std::filesystem;

namespace velumo_test {

namespace {

// Puts a name-folding file system on a test's folder and takes it away again. The constructor
// picks one of three mount methods by kind; each sets mounted_ on success, and after a failure the
// constructor clears up a half-made mount and puts the kind's name before the text in reason_. A
// test reads mounted() first and then works in folder(), which lies one level below the mount
// point for tmpfs. Only the served kind has a child process, which the destructor waits for after
// unmounting.
constexpr const char* mkfs_vfat = "/sbin/mkfs.vfat";

// Reads errno, so it has to run before a later call can change it.
std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

} // namespace

const char* folding_kind_name(FoldingKind kind) {
    switch (kind) {
    case FoldingKind::vfat: return "vfat";
    case FoldingKind::casefolded_tmpfs: return "casefolded tmpfs";
    case FoldingKind::served: return "the tests' FUSE folder";
    }
    return "?";
}

FoldingMount::FoldingMount(FoldingKind kind, const fs::path& mount_point, const fs::path& scratch)
    : mount_point_(mount_point), folder_(mount_point) {
    if (::geteuid() != 0) {
        reason_ = "not root";
        return;
    }
    std::error_code ec;
    fs::create_directories(mount_point, ec);
    own_mount_namespace();
    switch (kind) {
    case FoldingKind::vfat: mount_vfat(scratch); break;
    case FoldingKind::casefolded_tmpfs: mount_casefolded_tmpfs(); break;
    case FoldingKind::served: mount_served(scratch); break;
    }
    if (mounted_) return;
    // A method can fail with its file system already mounted, as tmpfs does when the folder does
    // not take the mark. The destructor unmounts only when mounted_ is set, so it is undone here.
    if (is_mount_point(mount_point_)) ::umount2(mount_point_.c_str(), MNT_DETACH);
    reason_ = std::string(folding_kind_name(kind)) + ": " + reason_;
}

void FoldingMount::mount_vfat(const fs::path& scratch) {
    if (::access(mkfs_vfat, X_OK) != 0) {
        reason_ = "no mkfs.vfat (package dosfstools)";
        return;
    }
    const fs::path image = scratch / "vfat.img";
    std::error_code ec;
    {
        // resize_file needs a file that is there, so an empty one is made and closed first.
        std::ofstream sparse(image, std::ios::binary);
    }
    fs::resize_file(image, 64u << 20, ec);
    const std::string make = std::string(mkfs_vfat) + " '" + image.string() + "' >'" +
                             (scratch / "vfat.log").string() + "' 2>&1";
    if (ec || std::system(make.c_str()) != 0) {
        reason_ = "mkfs.vfat failed";
        return;
    }
    fs::path  node;
    const int loop = bind_loop_device(image, scratch, node, reason_);
    if (loop < 0) return;
    // long names in UTF-8, each spelled as it was made
    if (::mount(node.c_str(), mount_point_.c_str(), "vfat", 0, "utf8,shortname=mixed") != 0) {
        reason_ = errno == ENODEV ? std::string("the kernel has no vfat") : failed("mount");
    } else {
        mounted_ = true;
    }
    ::close(loop); // the mount holds the device now: freed when it goes
    ::unlink(node.c_str());
}

void FoldingMount::mount_casefolded_tmpfs() {
    if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "casefold,size=64m") != 0) {
        reason_ = errno == EINVAL ? std::string("the kernel folds no names in tmpfs (no CONFIG_UNICODE)")
                                  : failed("mount");
        return;
    }
    // only a folder marked to fold does, and only an empty one takes the mark
    folder_ = mount_point_ / "folding";
    long      flags = 0;
    // A failed mkdir leaves fd at -1, which skips both ioctls and goes straight to the reason.
    const int fd    = ::mkdir(folder_.c_str(), 0755) == 0 ? ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        // The flags are read and written back whole, so the folder keeps the ones it had.
        flags |= FS_CASEFOLD_FL;
        mounted_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!mounted_) reason_ = failed("chattr +F");
    if (fd >= 0) ::close(fd);
}

void FoldingMount::mount_served(const fs::path& scratch) {
    const fs::path backing = scratch / "folding-backing";
    const fs::path node    = scratch / "fuse";
    std::error_code ec;
    fs::create_directories(backing, ec);
    ::unlink(node.c_str());
    if (::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(10, 229)) != 0) {
        reason_ = failed("no FUSE node");
        return;
    }
    // The node is needed for this one open; the descriptor outlives the name, which is unlinked at
    // once.
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    ::unlink(node.c_str());
    if (fd < 0) {
        reason_ = failed("no FUSE device");
        return;
    }
    // The kernel ties the mount to the connection behind this descriptor; rootmode is octal, the
    // mode bits of a directory.
    const std::string options = "fd=" + std::to_string(fd) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
    if (::mount("folding", mount_point_.c_str(), "fuse.folding", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        reason_ = failed("mount");
        ::close(fd);
        return;
    }
    // a child that serves until the mount goes, and ends with this process however that ends
    const pid_t parent = ::getpid();
    // The mount stands before there is a server: the kernel queues its requests until the child
    // reads them. The parent then closes its copy of fd, as a connection left open there would
    // outlast a dead server and let callers hang.
    server_            = ::fork();
    if (server_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        serve_folding_folder(fd, backing);
        ::_exit(0);
    }
    ::close(fd);
    mounted_ = server_ > 0;
    if (!mounted_) reason_ = failed("fork");
}

FoldingMount::~FoldingMount() {
    if (mounted_ && ::umount2(mount_point_.c_str(), 0) != 0) ::umount2(mount_point_.c_str(), MNT_DETACH);
    // Stays 0 for the two kinds that the kernel serves itself.
    if (server_ > 0) {
        // unmounted, it ends of itself; else it is told to
        const auto until  = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int        status = 0;
        while (::waitpid(server_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(server_, SIGTERM);
                ::waitpid(server_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

} // namespace velumo_test
