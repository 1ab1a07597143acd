// How a folder compares names (see FolderCase.h).
#include "velumo/core/FolderCase.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <wctype.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "velumo/core/TemporaryNames.h"
#include "velumo/core/UnnamedFile.h"

namespace fs = std::filesystem;

namespace velumo {

namespace {

constexpr long msdos_magic = 0x4d44;     // FAT
constexpr long exfat_magic = 0x2011BAB0; // the kernel's exFAT

// the names in `folder`, but "." and ".."; nothing when it cannot be read
std::optional<std::vector<std::string>> names_in(const std::string& folder) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// `name` with the case of each ASCII letter turned: enough to ask a folder
// whether it tells the two apart
std::string case_turned(const std::string& name) {
    std::string turned = name;
    for (char& c : turned) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return turned;
}

bool found_at(const std::string& folder, const std::string& name) {
    struct stat entry{};
    return ::lstat((fs::path(folder) / name).c_str(), &entry) == 0;
}

// Asks the folder itself: an entry whose name with its case turned is no
// other entry, looked up under that turned name. Nothing when the folder
// cannot be read or holds no such entry.
std::optional<bool> folds_by_its_entries(const std::string& folder) {
    const std::optional<std::vector<std::string>> names = names_in(folder);
    if (!names) return std::nullopt;
    const std::unordered_set<std::string> all(names->begin(), names->end());
    for (const std::string& name : *names) {
        const std::string turned = case_turned(name);
        if (turned != name && all.count(turned) == 0) return found_at(folder, turned);
    }
    return std::nullopt;
}

// Asks with a marked temporary of its own, removed at once (a death
// meanwhile leaves it to the sweep of temporaries). Nothing when the folder
// takes no new file.
std::optional<bool> folds_by_a_probe(const std::string& folder) {
    const int folder_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return std::nullopt;
    std::string name;
    const int   fd = open_named_temporary(folder_fd, temporary_name_start(replacement_prefix("case-probe")), name);
    std::optional<bool> folds;
    if (fd >= 0) {
        struct stat entry{};
        folds = ::fstatat(folder_fd, case_turned(name).c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
        ::unlinkat(folder_fd, name.c_str(), 0);
        ::close(fd);
    }
    ::close(folder_fd);
    return folds;
}

// a name of one entry: no path, no "." or ".."
bool is_entry_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Asks the folder with a marked temporary folder of its own, which
// inherits the folder's way of comparing names (a casefolded folder marks
// the folders made in it). Nothing when the folder or the name `a` takes
// no new entry.
std::optional<bool> one_by_a_probe(const std::string& folder, const std::string& a, const std::string& b) {
    std::string made = (fs::path(folder) / temporary_name_start(".name-probe-")).string() + "XXXXXX";
    if (::mkdtemp(made.data()) == nullptr) return std::nullopt;
    std::optional<bool> one;
    const int           probe = ::open(made.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (probe >= 0) {
        const int entry = ::openat(probe, a.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (entry >= 0) {
            struct stat other{};
            one = ::fstatat(probe, b.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0;
            ::close(entry);
            ::unlinkat(probe, a.c_str(), 0); // `a` reaches the entry however the folder stored it
        }
        ::close(probe);
    }
    if (::rmdir(made.c_str()) != 0) {
        // what `a` did not reach, by the names the folder gave it
        if (const std::optional<std::vector<std::string>> inside = names_in(made))
            for (const std::string& name : *inside) ::unlink((fs::path(made) / name).c_str());
        ::rmdir(made.c_str());
    }
    return one;
}

bool on_fat(const std::string& folder) {
    struct statfs about{};
    return ::statfs(folder.c_str(), &about) == 0 && (about.f_type == msdos_magic || about.f_type == exfat_magic);
}

// One answer per folder for the process's life. A device number is given
// anew to the next mount once one is gone, so the file system's type is
// part of the folder's key: a tmpfs never takes an exFAT folder's answer.
using FolderKey = std::tuple<dev_t, ino_t, long>;
std::mutex                learned_lock;
std::map<FolderKey, bool> learned;

// Unicode's simple upper-case mapping, where the C library has a UTF-8 locale
locale_t unicode_locale() {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// the code point that starts at `at` and the bytes it takes; 0 bytes for
// what is no UTF-8
std::pair<char32_t, size_t> decode_at(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead   = byte(at);
    const size_t        length = lead < 0x80           ? 1
                                 : (lead >> 5) == 0x6  ? 2
                                 : (lead >> 4) == 0xE  ? 3
                                 : (lead >> 3) == 0x1E ? 4
                                                       : 0;
    if (length == 0 || at + length > text.size()) return {0, 0};
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    return {point, length};
}

void encode(char32_t point, std::string& into) {
    if (point < 0x80) {
        into += static_cast<char>(point);
    } else if (point < 0x800) {
        into += static_cast<char>(0xC0 | (point >> 6));
        into += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        into += static_cast<char>(0xE0 | (point >> 12));
        into += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        into += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        into += static_cast<char>(0xF0 | (point >> 18));
        into += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        into += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        into += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

bool folds_case(const std::string& folder) {
    const std::string named = folder.empty() ? "." : folder;
    struct stat       about{};
    if (::stat(named.c_str(), &about) != 0 || !S_ISDIR(about.st_mode)) return false;
    struct statfs     kind{};
    if (::statfs(named.c_str(), &kind) != 0) return false;
    const FolderKey key{about.st_dev, about.st_ino, static_cast<long>(kind.f_type)};
    {
        std::lock_guard<std::mutex> hold(learned_lock);
        if (const auto known = learned.find(key); known != learned.end()) return known->second;
    }
    std::optional<bool> folds = folds_by_its_entries(named);
    if (!folds) folds = folds_by_a_probe(named);
    if (!folds) return on_fat(named); // asked nothing: not kept, a later question may get an answer
    std::lock_guard<std::mutex> hold(learned_lock);
    learned[key] = *folds;
    return *folds;
}

std::string case_folded(const std::string& name) {
    const locale_t unicode = unicode_locale();
    std::string    folded;
    folded.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const auto [point, length] = decode_at(name, at);
        if (length == 0) { // no UTF-8: the byte as it is
            folded += name[at++];
            continue;
        }
        char32_t upper = point;
        if (point >= 'a' && point <= 'z') {
            upper = point - 'a' + 'A';
        } else if (point >= 0x80 && unicode != static_cast<locale_t>(nullptr)) {
            upper = static_cast<char32_t>(::towupper_l(static_cast<wint_t>(point), unicode));
        }
        encode(upper, folded);
        at += length;
    }
    return folded;
}

bool same_name_in(const std::string& folder, const std::string& a, const std::string& b) {
    return a == b || (folds_case(folder) && case_folded(a) == case_folded(b));
}

bool one_name_in(const std::string& folder, const std::string& a, const std::string& b) {
    if (same_name_in(folder, a, b)) return true;
    if (!is_entry_name(a) || !is_entry_name(b)) return false;
    return one_by_a_probe(folder.empty() ? "." : folder, a, b).value_or(false);
}

std::optional<std::string> other_spelling_in(const std::string& folder, const std::string& name) {
    if (!folds_case(folder) || !found_at(folder, name)) return std::nullopt;
    const std::optional<std::vector<std::string>> names = names_in(folder);
    if (!names) return std::nullopt;
    const std::string          folded = case_folded(name);
    std::optional<std::string> other;
    for (const std::string& entry : *names) {
        if (entry == name) return std::nullopt;
        if (!other && case_folded(entry) == folded) other = entry;
    }
    return other;
}

std::string stored_spelling(const std::string& path) {
    const fs::path given = path;
    fs::path       spelled;
    for (const fs::path& part : given) {
        const std::string name = part.string();
        if (spelled.empty() && given.has_root_directory()) {
            spelled = part; // the root
            continue;
        }
        if (name.empty() || name == "." || name == "..") {
            spelled /= part;
            continue;
        }
        const std::string folder = spelled.empty() ? std::string(".") : spelled.string();
        const std::optional<std::string> stored = other_spelling_in(folder, name);
        spelled /= stored ? fs::path(*stored) : part;
    }
    return spelled.string();
}

} // namespace velumo
