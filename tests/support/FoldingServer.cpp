// The tests' own folding file system (see FoldingServer.h), spoken in the
// kernel's FUSE protocol straight over the connection, one request at a time.
// A node is a backing entry, known by its path below the backing folder as
// that folder spells it: every spelling that reaches an entry gets the one
// node, which the kernel makes one inode.
#include "support/FoldingServer.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace velumo_test {

namespace {

// a composed Latin-1 letter's UTF-8 second byte (after 0xC3) and what it is taken apart into
struct Composed {
    // Held for capitals only: folded() lowers a small letter's byte by 0x20 first, so 0xA9 (é)
    // finds the row of 0x89.
    unsigned char second;
    char          letter;
    const char*   mark; // the combining mark's UTF-8
};
constexpr const char* grave = "\xCC\x80", *acute = "\xCC\x81", *circumflex = "\xCC\x82", *tilde = "\xCC\x83",
                      *diaeresis = "\xCC\x88", *ring = "\xCC\x8A", *cedilla = "\xCC\xA7";
const Composed composed_letters[] = {
    {0x80, 'A', grave}, {0x81, 'A', acute}, {0x82, 'A', circumflex}, {0x83, 'A', tilde}, {0x84, 'A', diaeresis},
    {0x85, 'A', ring},  {0x87, 'C', cedilla}, {0x88, 'E', grave}, {0x89, 'E', acute}, {0x8A, 'E', circumflex},
    {0x8B, 'E', diaeresis}, {0x8C, 'I', grave}, {0x8D, 'I', acute}, {0x8E, 'I', circumflex}, {0x8F, 'I', diaeresis},
    {0x91, 'N', tilde}, {0x92, 'O', grave}, {0x93, 'O', acute}, {0x94, 'O', circumflex}, {0x95, 'O', tilde},
    {0x96, 'O', diaeresis}, {0x99, 'U', grave}, {0x9A, 'U', acute}, {0x9B, 'U', circumflex}, {0x9C, 'U', diaeresis},
    {0x9D, 'Y', acute},
};

// Strips dots and blanks in any mix, so "Mix. ." becomes "Mix". A name made of nothing else is
// kept whole, as an empty name could not be stored. New entries are also stored in this form.
std::string without_trailing_dots_and_blanks(const std::string& name) {
    size_t end = name.size();
    while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' ')) --end;
    return end == 0 ? name : name.substr(0, end);
}

// the name as these folders compare it
std::string folded(const std::string& name) {
    const std::string kept = without_trailing_dots_and_blanks(name);
    std::string       out;
    for (size_t i = 0; i < kept.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(kept[i]);
        // Composed and decomposed spellings end as one key: é as C3 A9 becomes E and CC 81, and e
        // followed by CC 81 gives the same bytes, since toupper leaves bytes above 0x7F alone in
        // the C locale. The length check keeps a lone C3 at the end from being taken for a pair.
        if (c == 0xC3 && i + 1 < kept.size()) {
            // lower-case letters lie 0x20 above their capitals
            const unsigned char second = static_cast<unsigned char>(kept[i + 1]);
            const unsigned char upper  = second >= 0xA0 ? static_cast<unsigned char>(second - 0x20) : second;
            const auto found = std::find_if(std::begin(composed_letters), std::end(composed_letters),
                                            [&](const Composed& l) { return l.second == upper; });
            if (found != std::end(composed_letters)) {
                out += found->letter;
                out += found->mark;
                ++i;
                continue;
            }
        }
        out += static_cast<char>(std::toupper(c));
    }
    return out;
}

bool short_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// whether `name` is an 8.3 name, which needs no alias
bool is_short_name(const std::string& name) {
    // The first dot splits the name, so a second one ends up in ext and is refused there:
    // "TAKE1.WAV" passes, "a.b.wav" and "longname1.wav" (nine before the dot) do not. Lower case
    // passes too.
    const size_t      dot  = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext  = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
    return std::all_of(base.begin(), base.end(), short_character) && std::all_of(ext.begin(), ext.end(), short_character);
}

// the first six letters or digits and the extension's first three, in upper case
std::string alias_basis(const std::string& name, std::string& ext) {
    // The last dot counts here, and characters that are not short ones are left out: "Long
    // name.wave" gives LONGNA and WAV. Without a dot, min() takes the whole name and ext stays
    // empty.
    const size_t dot = name.rfind('.');
    std::string  basis;
    for (size_t i = 0; i < std::min(dot, name.size()) && basis.size() < 6; ++i)
        if (short_character(name[i])) basis += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    ext.clear();
    for (size_t i = dot == std::string::npos ? name.size() : dot + 1; i < name.size() && ext.size() < 3; ++i)
        if (short_character(name[i])) ext += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return basis;
}

// Gives the names in byte order, or nothing when the folder cannot be opened. Sorting matters, as
// readdir promises no order and entry_for numbers its aliases by position.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The entry of the backing folder `folder` that `name` reaches, as stored.
std::optional<std::string> entry_for(const fs::path& folder, const std::string& name) {
    const std::vector<std::string> names = listing(folder);
    const std::string              key   = folded(name);
    // Real names come first, so a file truly called "LONGNA~1.WAV" wins over another's alias.
    for (const std::string& entry : names)
        if (folded(entry) == key) return entry;
    std::map<std::string, int> taken; // aliases given so far, by basis
    std::string                upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& entry : names) {
        if (is_short_name(entry)) continue;
        std::string       ext;
        const std::string basis = alias_basis(entry, ext);
        // Aliases are counted, not stored. With "Long name 1.wav" and "Long name 2.wav" in the
        // folder, the first gets LONGNA~1.WAV and the second LONGNA~2.WAV; once the first is
        // removed, the second answers to ~1. The extension is part of the key, so "Long name.txt"
        // has a count of its own.
        const std::string alias = basis + "~" + std::to_string(++taken[basis + "." + ext]) + (ext.empty() ? "" : "." + ext);
        if (alias == upper) return entry;
    }
    return std::nullopt;
}

// Answers the kernel's requests on one connection. run() reads a request, and handle() carries it
// out on the backing folder and answers through reply() before the next is read, so nothing here
// needs a lock. The kernel speaks in node ids and handles: nodes_ turns an id into a path, files_
// and folders_ turn a handle into what was opened. Names go through entry_for() first, so a node
// is known by the stored spelling and not by the one asked for.
class Server {
public:
    Server(int fd, const fs::path& backing) : fd_(fd), backing_(backing) { nodes_[FUSE_ROOT_ID] = ""; }

    void run() {
        // The kernel refuses a read whose buffer could not take the largest write, so this must
        // grow with max_write: 131072 for the data and 4096 to spare, plus the two headers.
        std::vector<char> buffer(max_write + 4096 + sizeof(fuse_in_header) + sizeof(fuse_write_in));
        for (;;) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            // ENOENT means that a request was interrupted before it could be read; the connection
            // itself still stands.
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT)) continue;
            if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) return; // ENODEV: the mount went
            const auto* in = reinterpret_cast<const fuse_in_header*>(buffer.data());
            if (!handle(*in, buffer.data() + sizeof(fuse_in_header))) return;
        }
    }

private:
    static constexpr uint32_t max_write = 128 * 1024;

    int                                 fd_;
    fs::path                            backing_;
    std::map<uint64_t, std::string>     nodes_; // node id -> path below the backing folder
    // The inverse of nodes_, so that a path met again gets the id it had. moved() has to change
    // both.
    std::map<std::string, uint64_t>     ids_;
    uint64_t                            next_id_ = FUSE_ROOT_ID + 1;
    // A descriptor is owned here from OPEN or CREATE until RELEASE closes it.
    std::map<uint64_t, int>             files_;   // open handle -> descriptor
    std::map<uint64_t, std::vector<std::string>> folders_; // open folder handle -> its listing
    uint64_t                            next_handle_ = 1;
    // The id of the request in hand; the kernel matches an answer to its request by it.
    uint64_t                            unique_      = 0;

    // An unknown node gives an empty path, on which the system calls fail with ENOENT; the root
    // gives the backing folder itself.
    fs::path backing_of(uint64_t node) const {
        const auto found = nodes_.find(node);
        return found == nodes_.end() ? fs::path() : (found->second.empty() ? backing_ : backing_ / found->second);
    }
    std::string relative_of(uint64_t node) const {
        const auto found = nodes_.find(node);
        return found == nodes_.end() ? std::string() : found->second;
    }
    // Hands out an id the first time a path is seen and the same one after that, which is what
    // makes "o.wav" and "O.WAV" one inode: both reach here as the stored name.
    uint64_t node_of(const std::string& relative) {
        if (relative.empty()) return FUSE_ROOT_ID;
        const auto found = ids_.find(relative);
        if (found != ids_.end()) return found->second;
        nodes_[next_id_] = relative;
        ids_[relative]   = next_id_;
        return next_id_++;
    }
    static std::string joined(const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder + "/" + name;
    }

    // Header and body go out in one writev, as the kernel takes each write for one whole answer
    // and checks len against its size. An error goes out negated and with no body: 16 bytes for
    // ENOENT, with error -2. The second piece is for CREATE, whose answer is two structures in a
    // row, the entry and then the open handle.
    void reply(int error, const void* data = nullptr, size_t size = 0, const void* more = nullptr, size_t more_size = 0) {
        fuse_out_header out{};
        out.len    = static_cast<uint32_t>(sizeof out + (error == 0 ? size + more_size : 0));
        out.error  = -error;
        out.unique = unique_;
        iovec parts[3] = {{&out, sizeof out}, {const_cast<void*>(data), size}, {const_cast<void*>(more), more_size}};
        ::writev(fd_, parts, error == 0 ? 3 : 1);
    }

    // a reply of `error` alone, for a request that is answered
    bool answer(int error) {
        reply(error);
        return true;
    }

    // uid, gid and rdev stay zero, so entries show as root's, whoever owns them in the backing
    // folder.
    static fuse_attr attr_of(const struct stat& s) {
        fuse_attr a{};
        a.ino       = s.st_ino;
        a.size      = static_cast<uint64_t>(s.st_size);
        a.blocks    = static_cast<uint64_t>(s.st_blocks);
        a.atime     = static_cast<uint64_t>(s.st_atim.tv_sec);
        a.mtime     = static_cast<uint64_t>(s.st_mtim.tv_sec);
        a.ctime     = static_cast<uint64_t>(s.st_ctim.tv_sec);
        a.atimensec = static_cast<uint32_t>(s.st_atim.tv_nsec);
        a.mtimensec = static_cast<uint32_t>(s.st_mtim.tv_nsec);
        a.ctimensec = static_cast<uint32_t>(s.st_ctim.tv_nsec);
        a.mode      = s.st_mode;
        a.nlink     = static_cast<uint32_t>(s.st_nlink);
        a.blksize   = static_cast<uint32_t>(s.st_blksize);
        return a;
    }

    // the entry of the node `relative`, or its errno
    void reply_entry(const std::string& relative, const void* more = nullptr, size_t more_size = 0) {
        struct stat s{};
        if (::lstat((backing_ / relative).c_str(), &s) != 0) return reply(errno);
        // The valid times stay zero, so the kernel trusts neither the name nor the attributes for
        // long and asks again. A cached name could outlive a rename or removal made through
        // another spelling.
        fuse_entry_out entry{};
        entry.nodeid = node_of(relative);
        entry.attr   = attr_of(s);
        reply(0, &entry, sizeof entry, more, more_size);
    }

    void reply_attr(const fs::path& path) {
        struct stat s{};
        if (path.empty() || ::lstat(path.c_str(), &s) != 0) return reply(path.empty() ? ENOENT : errno);
        fuse_attr_out out{};
        out.attr = attr_of(s);
        reply(0, &out, sizeof out);
    }

    // A rename moves every node below its entry with it.
    void moved(const std::string& from, const std::string& to) {
        // ids_ is rebuilt since its keys change. After "a" becomes "c", the node of "a/b" is at
        // "c/b", while "ab" stays: the slash in the prefix keeps it out.
        std::map<std::string, uint64_t> kept;
        for (const auto& [relative, id] : ids_) {
            if (relative == from || relative.rfind(from + "/", 0) == 0) {
                const std::string now = to + relative.substr(from.size());
                nodes_[id]            = now;
                kept[now]             = id;
            } else if (kept.count(relative) == 0) {
                // When the rename replaced an entry, two ids claim one path; the moved one wins
                // whichever comes first, by the assignment above or by this check.
                kept[relative] = id;
            }
        }
        ids_ = std::move(kept);
    }

    // Returns false when the loop in run() is to end. The layout of the body depends on the
    // opcode: a structure, a name ending in a null byte, or one after the other.
    bool handle(const fuse_in_header& in, const char* body) {
        unique_ = in.unique;
        switch (in.opcode) {
        case FUSE_INIT: {
            const auto&   init = *reinterpret_cast<const fuse_init_in*>(body);
            fuse_init_out out{};
            out.major         = FUSE_KERNEL_VERSION;
            out.minor         = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init.max_readahead;
            out.flags         = FUSE_BIG_WRITES;
            out.max_write     = max_write;
            out.max_pages     = max_write / 4096;
            reply(0, &out, sizeof out);
            return true;
        }
        case FUSE_DESTROY: reply(0); return false;
        // An answer would match no waiting request. An interrupt comes too late to matter, as each
        // request is finished before the next is read.
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT: return true; // no answer: nodes live as long as the server
        case FUSE_LOOKUP: {
            const std::string                folder = relative_of(in.nodeid);
            const std::optional<std::string> entry  = entry_for(backing_of(in.nodeid), body);
            if (!entry) reply(ENOENT);
            else reply_entry(joined(folder, *entry));
            return true;
        }
        case FUSE_GETATTR: reply_attr(backing_of(in.nodeid)); return true;
        case FUSE_SETATTR: {
            const auto&    set  = *reinterpret_cast<const fuse_setattr_in*>(body);
            const fs::path path = backing_of(in.nodeid);
            // Each change asked for is tried even if one before it failed; the last errno is
            // reported and those that worked stay.
            int            failed = 0;
            if ((set.valid & FATTR_MODE) && ::chmod(path.c_str(), set.mode & 07777) != 0) failed = errno;
            if ((set.valid & FATTR_SIZE) && ::truncate(path.c_str(), static_cast<off_t>(set.size)) != 0) failed = errno;
            if (set.valid & (FATTR_ATIME | FATTR_MTIME)) {
                // UTIME_OMIT leaves a time as it is, so setting only mtime does not touch atime.
                timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
                if (set.valid & FATTR_ATIME)
                    times[0] = (set.valid & FATTR_ATIME_NOW) ? timespec{0, UTIME_NOW}
                                                             : timespec{static_cast<time_t>(set.atime), set.atimensec};
                if (set.valid & FATTR_MTIME)
                    times[1] = (set.valid & FATTR_MTIME_NOW) ? timespec{0, UTIME_NOW}
                                                             : timespec{static_cast<time_t>(set.mtime), set.mtimensec};
                if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) failed = errno;
            }
            if (failed != 0) reply(failed);
            else reply_attr(path);
            return true;
        }
        case FUSE_OPEN: {
            const auto& open = *reinterpret_cast<const fuse_open_in*>(body);
            // the kernel gives every write its offset, an append's too
            const int   fd   = ::open(backing_of(in.nodeid).c_str(),
                                      (static_cast<int>(open.flags) & ~(O_CREAT | O_EXCL | O_NOCTTY | O_APPEND)) | O_CLOEXEC);
            if (fd < 0) return answer(errno);
            fuse_open_out out{};
            out.fh         = next_handle_++;
            files_[out.fh] = fd;
            reply(0, &out, sizeof out);
            return true;
        }
        case FUSE_CREATE: {
            const auto&       create = *reinterpret_cast<const fuse_create_in*>(body);
            const std::string name   = body + sizeof(fuse_create_in);
            const std::string folder = relative_of(in.nodeid);
            // The backing folder itself may tell "o.wav" from "O.WAV", so the check for a taken
            // name is made here. An existing entry is opened under its stored spelling, and O_EXCL
            // refuses it in any spelling that reaches it.
            const std::optional<std::string> there = entry_for(backing_of(in.nodeid), name);
            if (there && (create.flags & O_EXCL)) return answer(EEXIST);
            const std::string relative = joined(folder, there ? *there : without_trailing_dots_and_blanks(name));
            const int fd = ::open((backing_ / relative).c_str(),
                                  ((static_cast<int>(create.flags) | O_CREAT) & ~(O_NOCTTY | O_APPEND)) | O_CLOEXEC, create.mode & 07777);
            if (fd < 0) return answer(errno);
            fuse_open_out out{};
            out.fh         = next_handle_++;
            files_[out.fh] = fd;
            reply_entry(relative, &out, sizeof out);
            return true;
        }
        case FUSE_READ: {
            const auto&       read = *reinterpret_cast<const fuse_read_in*>(body);
            std::vector<char> data(read.size);
            // count() comes first, as files_[...] on an unknown handle would add descriptor 0;
            // with -1 the call fails with EBADF.
            const ssize_t     got = ::pread(files_.count(read.fh) ? files_[read.fh] : -1, data.data(), data.size(),
                                            static_cast<off_t>(read.offset));
            if (got < 0) reply(errno);
            else reply(0, data.data(), static_cast<size_t>(got));
            return true;
        }
        case FUSE_WRITE: {
            const auto&   write = *reinterpret_cast<const fuse_write_in*>(body);
            // pwrite on an O_APPEND descriptor ignores its offset on Linux, which is why OPEN and
            // CREATE take that flag off.
            const ssize_t put   = ::pwrite(files_.count(write.fh) ? files_[write.fh] : -1, body + sizeof(fuse_write_in),
                                           write.size, static_cast<off_t>(write.offset));
            if (put < 0) return answer(errno);
            fuse_write_out out{};
            out.size = static_cast<uint32_t>(put);
            reply(0, &out, sizeof out);
            return true;
        }
        case FUSE_FLUSH: reply(0); return true;
        case FUSE_FSYNC: {
            const auto& sync = *reinterpret_cast<const fuse_fsync_in*>(body);
            reply(files_.count(sync.fh) && ::fsync(files_[sync.fh]) != 0 ? errno : 0);
            return true;
        }
        case FUSE_RELEASE: {
            const auto& release = *reinterpret_cast<const fuse_release_in*>(body);
            if (files_.count(release.fh)) {
                ::close(files_[release.fh]);
                files_.erase(release.fh);
            }
            reply(0);
            return true;
        }
        case FUSE_OPENDIR: {
            fuse_open_out out{};
            out.fh           = next_handle_++;
            // The listing is taken once here and offsets count into it, so entries made or removed
            // meanwhile do not shift the rest.
            folders_[out.fh] = listing(backing_of(in.nodeid));
            reply(0, &out, sizeof out);
            return true;
        }
        case FUSE_READDIR: {
            const auto&                     read  = *reinterpret_cast<const fuse_read_in*>(body);
            const std::vector<std::string>& names = folders_[read.fh];
            std::vector<char>               out;
            const fs::path                  folder = backing_of(in.nodeid);
            // offset is the off of the last entry the kernel took. With three names and room for
            // two, the first answer carries off 1 and 2, and the next request comes with 2 and
            // gets the third. An empty answer ends the listing.
            for (size_t i = read.offset; i < names.size(); ++i) {
                struct stat s{};
                if (::lstat((folder / names[i]).c_str(), &s) != 0) continue;
                // Records are padded to 8 bytes: a 5-byte name after the 24-byte head takes 32,
                // and the zeroed vector fills the gap.
                const size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + names[i].size());
                if (out.size() + size > read.size) break;
                std::vector<char> record(size, 0);
                auto*             entry = reinterpret_cast<fuse_dirent*>(record.data());
                entry->ino              = s.st_ino;
                entry->off              = i + 1;
                entry->namelen          = static_cast<uint32_t>(names[i].size());
                // The file type bits moved down are the DT_ values: 0100000 gives 8 (DT_REG),
                // 0040000 gives 4 (DT_DIR).
                entry->type             = (s.st_mode & S_IFMT) >> 12;
                std::memcpy(record.data() + FUSE_NAME_OFFSET, names[i].data(), names[i].size());
                out.insert(out.end(), record.begin(), record.end());
            }
            reply(0, out.data(), out.size());
            return true;
        }
        case FUSE_RELEASEDIR: {
            folders_.erase(reinterpret_cast<const fuse_release_in*>(body)->fh);
            reply(0);
            return true;
        }
        case FUSE_FSYNCDIR: reply(0); return true;
        case FUSE_MKDIR: {
            const auto&       make = *reinterpret_cast<const fuse_mkdir_in*>(body);
            const std::string name = body + sizeof(fuse_mkdir_in);
            if (entry_for(backing_of(in.nodeid), name)) return answer(EEXIST);
            const std::string relative = joined(relative_of(in.nodeid), without_trailing_dots_and_blanks(name));
            if (::mkdir((backing_ / relative).c_str(), make.mode & 07777) != 0) return answer(errno);
            reply_entry(relative);
            return true;
        }
        case FUSE_UNLINK:
        case FUSE_RMDIR: {
            const std::optional<std::string> entry = entry_for(backing_of(in.nodeid), body);
            if (!entry) return answer(ENOENT);
            const fs::path path = backing_of(in.nodeid) / *entry;
            reply(::unlinkat(AT_FDCWD, path.c_str(), in.opcode == FUSE_RMDIR ? AT_REMOVEDIR : 0) != 0 ? errno : 0);
            return true;
        }
        case FUSE_RENAME:
        case FUSE_RENAME2: {
            const bool        two       = in.opcode == FUSE_RENAME2;
            const uint64_t    new_dir   = two ? reinterpret_cast<const fuse_rename2_in*>(body)->newdir
                                              : reinterpret_cast<const fuse_rename_in*>(body)->newdir;
            const unsigned    flags     = two ? reinterpret_cast<const fuse_rename2_in*>(body)->flags : 0;
            // The two requests differ in their fixed part alone; both names follow it, each closed
            // by a null byte. With "a.wav" as the old name, the new one starts 6 bytes on.
            const char*       names     = body + (two ? sizeof(fuse_rename2_in) : sizeof(fuse_rename_in));
            const std::string old_name  = names;
            const std::string new_name  = names + old_name.size() + 1;
            const std::optional<std::string> from = entry_for(backing_of(in.nodeid), old_name);
            if (!from) return answer(ENOENT);
            const std::string from_relative = joined(relative_of(in.nodeid), *from);
            const std::optional<std::string> onto = entry_for(backing_of(new_dir), new_name);
            // A different entry that the new name reaches is replaced under its own spelling. If
            // the name reaches the entry being renamed, as from "o.wav" to "O.wav", the new
            // spelling is used; the stored one would make the rename do nothing.
            const std::string to_relative =
                joined(relative_of(new_dir), onto && joined(relative_of(new_dir), *onto) != from_relative
                                                 ? *onto
                                                 : without_trailing_dots_and_blanks(new_name));
            if (::renameat2(AT_FDCWD, (backing_ / from_relative).c_str(), AT_FDCWD, (backing_ / to_relative).c_str(),
                            flags) != 0)
                return answer(errno);
            // Only after the rename has succeeded, or the nodes would point at paths that are not
            // there.
            moved(from_relative, to_relative);
            reply(0);
            return true;
        }
        case FUSE_STATFS: {
            struct statvfs  s{};
            fuse_statfs_out out{};
            if (::statvfs(backing_.c_str(), &s) != 0) return answer(errno);
            out.st.blocks  = s.f_blocks;
            out.st.bfree   = s.f_bfree;
            out.st.bavail  = s.f_bavail;
            out.st.files   = s.f_files;
            out.st.ffree   = s.f_ffree;
            out.st.bsize   = static_cast<uint32_t>(s.f_bsize);
            out.st.namelen = 255;
            out.st.frsize  = static_cast<uint32_t>(s.f_frsize);
            reply(0, &out, sizeof out);
            return true;
        }
        case FUSE_ACCESS: reply(0); return true;
        case FUSE_LINK:
        case FUSE_SYMLINK:
        case FUSE_MKNOD: reply(EPERM); return true;
        // ENOSYS says that there is no such operation here; for some, such as xattrs, the kernel
        // then stops asking.
        default: reply(ENOSYS); return true; // xattrs, locks, a file without a name, ...
        }
    }
};

} // namespace

// Blocks until the mount goes, which is why FoldingMount calls it in a child process. The
// descriptor is not closed here.
void serve_folding_folder(int fuse_fd, const fs::path& backing) {
    Server server(fuse_fd, backing);
    server.run();
}

} // namespace velumo_test
