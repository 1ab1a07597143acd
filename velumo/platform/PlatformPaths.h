#pragma once
// Folders the platform knows: the program's own folder and the user's
// standard folders.
//
// User folders follow the XDG rules: $XDG_CONFIG_HOME/user-dirs.dirs (or
// ~/.config/user-dirs.dirs) names them as XDG_<NAME>_DIR="$HOME/...";
// without an entry the usual default under $HOME is used. Results end in '/'.
#include <string>

namespace velumo::platform {

// The folder of the running program with a trailing '/', or "" when the
// platform cannot tell. SDL2 hands its text to the caller, who frees it: the
// adapter does that here.
std::string get_base_path();

enum class UserFolder { Home, Desktop, Documents, Downloads, Music, Pictures, Videos };

// "" when neither the entry nor $HOME is available.
std::string get_user_folder(UserFolder folder);

// Reads one XDG_<key>_DIR entry out of the text of a user-dirs.dirs file,
// with "$HOME" replaced by home. "" when the key is absent or malformed.
std::string parse_user_dirs_entry(const std::string& file_text, const std::string& key,
                                  const std::string& home);

} // namespace velumo::platform
