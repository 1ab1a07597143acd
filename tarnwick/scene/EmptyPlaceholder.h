#pragma once
// What a value or a name shows while it is empty (a room without a name, an
// untitled project, no held operation), the same everywhere it is shown.
namespace tarnwick {

inline constexpr const char* empty_placeholder = "-";

} // namespace tarnwick
