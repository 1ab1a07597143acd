// A pseudo-terminal pair of a test's own (see PrivatePty.h).
#include "support/PrivatePty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/PrivateMounts.h"

namespace fs = std::filesystem;

namespace velumo_test {

// Each step that fails sets the reason and returns with `slave_` still -1, so opened() is false.
// The object is constructed all the same, so the destructor releases whatever was had by then.
PrivatePty::PrivatePty(const fs::path& folder) : folder_(folder) {
    if (::geteuid() != 0) {
        reason_ = "not root";
        return;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Must come before the mount, which otherwise lands in the namespace shared with the system.
    own_mount_namespace();
    const char* own_instance = "newinstance,ptmxmode=0600,mode=0600";
    if (::mount("devpts", folder.c_str(), "devpts", MS_NOSUID | MS_NOEXEC, own_instance) != 0) {
        reason_ = std::string("no devpts instance of its own: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    master_  = ::open((folder / "ptmx").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int number = -1, unlocked = 0;
    // A new pair starts locked, and its slave cannot be opened until TIOCSPTLCK has set the lock
    // to 0. TIOCGPTN then gives the slave's number, which is its file name in the instance: number
    // 0 is `folder`/0.
    if (master_ < 0 || ::ioctl(master_, TIOCSPTLCK, &unlocked) != 0 || ::ioctl(master_, TIOCGPTN, &number) != 0) {
        reason_ = std::string("no pair from the instance's ptmx: ") + std::strerror(errno);
        return;
    }
    const int slave = ::open((folder / std::to_string(number)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    termios   raw{};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
        reason_ = std::string("no slave: ") + std::strerror(errno);
        if (slave >= 0) ::close(slave);
        return;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    // Set last, so opened() is true only once both ends are there.
    slave_ = slave;
}

PrivatePty::~PrivatePty() {
    // Both ends are closed before the unmount; MNT_DETACH lets it succeed even if something still
    // holds a node open.
    for (const int end : {slave_, master_})
        if (end >= 0) ::close(end);
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

// Takes the bytes out of the terminal, so a second call returns only what came since. The slave is
// non-blocking: an empty one ends the loop with an error instead of waiting.
std::string PrivatePty::read_slave() const {
    std::string came;
    char        piece[4096];
    ssize_t     got = 0;
    while (slave_ >= 0 && (got = ::read(slave_, piece, sizeof piece)) > 0) came.append(piece, static_cast<size_t>(got));
    return came;
}

} // namespace velumo_test
