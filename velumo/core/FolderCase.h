#pragma once
// How a folder compares the names in it. Most Linux file systems compare
// names byte for byte, but FAT, exFAT and a folder marked to fold case
// (ext4, tmpfs) take "o.wav" and "O.WAV" for one name, and through FUSE
// each spelling of one file may even come with an inode of its own. A name
// is therefore compared the way the folder it lies in compares names, and
// a file is known by the spelling its folder stores it under.
//
// Whether a folder folds case is learned once per folder (by device and
// inode) from the folder itself: an entry's name with its case turned is
// looked up, and where the folder holds no entry with a letter in its name,
// a marked temporary (TemporaryNames.h, removed at once) stands in for one.
// A folder that can be neither read nor written is asked nothing more: it
// is taken to fold case when its file system is FAT or exFAT.
//
// Folders fold more than case (Unicode normalisation on a casefolded ext4,
// trailing dots and blanks and 8.3 aliases on FAT), and no list of foldings
// made here would hold every one. So whether two names that no entry has
// yet are one is asked of the folder itself, each time: a marked temporary
// folder of its own is given an entry under the one name and asked for the
// other. A name that reaches an existing entry needs no such question: the
// entry it reaches is the answer (OutputIdentity.h looks at it).
//
// File-system queries only; any thread.
#include <optional>
#include <string>

namespace velumo {

// Whether the existing folder `folder` takes names that differ only in
// case for one name. False for what is not a folder.
bool folds_case(const std::string& folder);

// `name` as a folder that folds case compares it: every letter in upper
// case (Unicode's simple mapping). Bytes that are no UTF-8 stay as they are.
std::string case_folded(const std::string& name);

// Whether `a` and `b` are one name in the folder `folder`, as far as case goes.
bool same_name_in(const std::string& folder, const std::string& a, const std::string& b);

// Whether the existing folder `folder` takes `a` and `b`, names of no entry
// of it yet, for one name, by any folding it does: asked with a marked
// temporary folder in it (".name-probe-", TemporaryNames.h) that holds a
// new entry `a` while `b` is looked up, removed at once with it. Where the
// folder takes no new entry (read-only, full, or a name it refuses), as
// `same_name_in` answers.
bool one_name_in(const std::string& folder, const std::string& a, const std::string& b);

// The entry of `folder` that the folder takes `name` for when that entry is
// spelled otherwise ("Kick.wav" for "kick.wav" where case is folded);
// nothing when the name is free or spelled as given.
std::optional<std::string> other_spelling_in(const std::string& folder, const std::string& name);

// `path` with every name of it that lies in a folder that folds case
// spelled as that folder stores it; the names that are not there yet, and
// every name in a folder that compares bytes, as given.
std::string stored_spelling(const std::string& path);

} // namespace velumo
