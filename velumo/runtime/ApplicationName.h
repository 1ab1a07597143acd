#pragma once
// The application's name: the title of the main window and the name the
// platform knows the program by.
//
// A project built with its own title (this build: "Tarnwick") is named by
// it; the framework's own placeholder titles fall back to the executable's
// file name, so every example is named after its program.
#include <string>
#include <string_view>

namespace velumo {

inline constexpr std::string_view project_title = "Tarnwick";

// The executable's file name without folders and without a lower-case
// ".exe" (only when something remains before it).
std::string executable_name(std::string_view executable_path);

// The project title unless it is empty, "velumo-lib" or "Velumo"; else the
// executable name, or "Velumo" when that is empty.
std::string application_name(std::string_view executable_path, std::string_view title = project_title);

} // namespace velumo
