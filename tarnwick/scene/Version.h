#pragma once
// The program's version, which `--version`, the help text and the INFO
// overlay show. It sits at the bottom of the application so that every
// folder may name it.

namespace tarnwick {

inline constexpr const char* tarnwick_version = "0.5.1";

} // namespace tarnwick
