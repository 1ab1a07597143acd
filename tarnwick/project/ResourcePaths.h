#pragma once
// The resource folder and the paths inside it: the sample library and the
// projects live in folders of fixed names below it.
//
// The names joined onto the folder are the program's own constants, never
// text from outside, so joining cannot lead out of the folder. Main thread.
#include <string>

namespace tarnwick {

// the resource folder; empty until the command line or the default choice sets it
extern std::string resource_folder;

// the relative name joined onto resource_folder as a file-system path
std::string resource_path(const std::string& name);
std::string projects_path(); // resource_path("projects")
std::string samples_path();  // resource_path("samples")

} // namespace tarnwick
