#pragma once
// A FUSE file system of the tests' own whose folders fold names more than by
// case, as the kernel's own folding file systems do, served from a plain
// folder (the backing folder) that holds each entry under the spelling it was
// made with. One name here reaches an entry whose name it matches after
//
//   - trailing dots and blanks are dropped ("lib0.wav." and "lib0.wav " are
//     "lib0.wav"), as FAT does; a new entry is made without them;
//   - a composed Latin-1 letter is taken apart into its letter and its
//     combining mark ("é" is "e" U+0301), as a normalising file system does;
//   - ASCII letters are put in upper case;
//
// or, for an entry whose name is no 8.3 name, its short alias: the first six
// letters or digits of its name, "~", its number among the entries (in name
// order) that share those six, and up to three letters of its extension
// ("longname-sample.wav" is "LONGNA~1.WAV"), as FAT's aliases are made.
//
// Every spelling of an entry leads to one inode (the backing file's number),
// as on the kernel's file systems. No hard link, no symbolic link, no device
// node and no file without a name can be made here, as on FAT. Locks are the
// kernel's own. Attributes and lookups are never cached: each spelling is
// asked anew.
#include <filesystem>

namespace velumo_test {

// Serves the FUSE connection `fuse_fd` (a mount's, opened on /dev/fuse)
// from `backing` until the mount goes. For a process of its own.
void serve_folding_folder(int fuse_fd, const std::filesystem::path& backing);

} // namespace velumo_test
