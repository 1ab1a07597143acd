#pragma once
// The names of the hidden temporaries a program writes before a rename puts
// them in their place, and the one reading of such a name. Each is named
//
//     <prefix> "velumo-" <pid> "-" <six letters or digits>
//
// <prefix> says its kind: ".<file>.tmp-" for a file being replaced or
// copied (AtomicWrite.h), or one of the application's own (".save-new-").
// "velumo-" marks it as made here: a start-up that removes what an ended
// process left may take nothing of another program's for its own, however
// alike the rest of its name (".bashrc.tmp-4321-abcdef"). <pid> is the
// process that made it, which holds a lock (flock) on it until it is
// renamed or removed. Earlier versions wrote the same names without the
// mark: those are read as no temporary at all, like another program's, and
// stay where they are.
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace velumo {

inline constexpr std::string_view temporary_mark = "velumo-";

// The name of a temporary of this process up to its six random characters:
// `prefix`, the mark and this process's id ("<prefix>velumo-<pid>-").
std::string temporary_name_start(std::string_view prefix);

// ".<file>.tmp-": the prefix of a temporary that will replace or become `file`;
// a file name too long for a whole temporary's name to fit in NAME_MAX is
// cut (at a UTF-8 character's start) until it fits.
std::string replacement_prefix(std::string_view file);

// Whether `prefix` is of the form above, for any file.
bool is_replacement_prefix(std::string_view prefix);

struct TemporaryName {
    std::string prefix; // up to the mark
    pid_t       owner = 0;
};

// `name` read as "<prefix>velumo-<pid>-XXXXXX" with a hidden prefix ending
// in '-'; nothing for any other name, an unmarked one too.
std::optional<TemporaryName> read_temporary_name(std::string_view name);

} // namespace velumo
