#pragma once
// The recovery copies a start finds (RecoveryCopy.h), named on one line.
// A copy is named on the last line of the run that kept it, which the user
// may never read; so every start of the program names the copies of the
// project it opens (an untitled start's are those of untitled projects),
// oldest first, up to three (with more, it counts them and names the newest
// three: the line stays one line however many pile up), or, with none of
// them, names the copies of other projects the same way, and says how to
// open one (`--project`): the folder and a copy's name make the path to
// type. The copy the run has open is no copy waiting for it. A copy
// is a project folder of `recovered/` named as a copy is named: a project's
// name, "-", the local time stamp and perhaps "-n"; anything else there is
// none. Main thread.
#include <string>

namespace tarnwick {

// The line for the copies in `recovered` when the open project's copies
// begin with `project_name` and the project open is the folder
// `open_folder` ("" untitled); empty when the folder holds no other copy.
std::string recovery_copies_line(const std::string& recovered, const std::string& project_name,
                                 const std::string& open_folder = "");

// Says that line, when there is one, for the open project in the resource folder.
void report_recovery_copies();

} // namespace tarnwick
