#pragma once
// Texts and colours that several application units share, defined once so the
// overlays, the room drawing and the theme agree on them.
#include "velumo/core/Color.h"

namespace tarnwick {

// between the two halves of an overlay line
inline constexpr const char* overlay_separator = " ";
inline constexpr const char* info_header       = "INFO";
inline constexpr const char* ops_header        = "OPS";
// shown for an empty value; also the idle held-operation label
inline constexpr const char* empty_placeholder = "-";

// the room drawing's warning colour (over-level ring and "PEAK >0dB"): red 1, green 0.25, blue 0.25
velumo::PackedColor room_highlight_color();

} // namespace tarnwick
