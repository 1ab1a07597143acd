#pragma once
// A save counts only when the saved project plays what the session plays:
// each sample it names stands in the saved project (its own "samples", or
// the library it shares) as a file of its own under that very name, as
// large as the file the session plays it from. A folder that does not tell
// upper from lower case holds "kick.wav" and "Kick.wav" as one file, and a
// copy into it may then have lost one of them without a failed step.
//
// Main thread only.
#include <set>
#include <string>

namespace tarnwick {

// Whether every name of `used_names` that the session has a file for (in
// `session_project`'s "samples", "" for none, over the library in
// `library_folder`) stands in `saved_project` whole; a warning naming the
// first that does not, and false, when one does not. `session_project` is
// the project that `saved_project` is or holds a copy of: the samples of
// any other are not the saved project's to hold. The warning names the
// project as `named`, the name its folder keeps (`saved_project` when empty).
bool saved_samples_stand_whole(const std::string& saved_project, const std::string& session_project,
                               const std::string& library_folder, const std::set<std::string>& used_names,
                               const std::string& named = "");

} // namespace tarnwick
