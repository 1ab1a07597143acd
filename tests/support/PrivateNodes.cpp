/*
 * Makes special files at a path the caller picks and reads back what lies there. The makers give
 * false when the path is already taken, as none of their calls replaces an entry, and the umask
 * narrows the modes they ask for. The readers use lstat, so a symbolic link is judged itself and
 * not by its target.
 */
#include "support/PrivateNodes.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace velumo_test {

bool make_char_device(const std::filesystem::path& path, unsigned major, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

bool make_block_device(const std::filesystem::path& path, unsigned major, unsigned minor) {
    return ::mknod(path.c_str(), S_IFBLK | 0600, makedev(major, minor)) == 0;
}

bool make_fifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

bool make_socket(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero: with Linux's 108-byte sun_path, 107
    // characters fit and 108 are refused rather than cut to another name.
    if (path.string().size() >= sizeof address.sun_path) return false;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // It is bind that creates the socket file.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd); // the socket file stays
    return bound;
}

mode_t node_type(const std::filesystem::path& path) {
    struct stat entry{};
    return ::lstat(path.c_str(), &entry) == 0 ? (entry.st_mode & S_IFMT) : 0;
}

bool is_char_device(const std::filesystem::path& path, unsigned major_number, unsigned minor_number) {
    struct stat entry{};
    // Type and number are both compared, so a regular file put in the node's place gives false.
    return ::lstat(path.c_str(), &entry) == 0 && S_ISCHR(entry.st_mode) && major(entry.st_rdev) == major_number &&
           minor(entry.st_rdev) == minor_number;
}

} // namespace velumo_test
