#pragma once
// Themes: the colours of the scene view and of the entity icons, built in or
// read once at start-up from `data/themes/<name>.json`.
//
// A theme file may name only the colours it changes: a member that is missing
// or not a colour leaves that field at its built-in value. The theme name
// comes from the command line, so a name that could leave the themes folder
// ('/', '\\' or "..") is refused before any path is built. Main thread only.
#include <array>
#include <string>

#include "velumo/core/Color.h"

namespace velumo {
class JSONObject;
}

namespace tarnwick {

struct Theme {
    velumo::PackedColor background = 0;
    velumo::PackedColor foreground = 0;
    velumo::PackedColor glyph      = 0;
    // by entity kind: 0 comment box (not themable), 1 listener, 2 generator,
    // 3 manipulator, 4 transporter, 5 trigger manipulator
    std::array<velumo::PackedColor, 6> disc{};
};

// the current theme: built-in values from program start, the file's after set-up
extern Theme theme;

void init_default_theme(Theme& theme);

// Reads one "#RRGGBB" / "#RRGGBBAA" member (the "#" optional) into out; a
// missing member is silent, anything else but a colour warns and leaves out.
void read_theme_color(const velumo::JSONObject& object, const std::string& key, velumo::PackedColor& out);

// Every colour member of a theme object into `theme` (the disc colours from its "disc" object).
void apply_theme_object(const velumo::JSONObject& object, Theme& theme);

// Loads `data/themes/<name>.json` over `theme`. A refused name, a missing or
// unreadable file warns and keeps the theme; true when the file was applied.
bool load_theme(const std::string& name, Theme& theme);

// whether a theme name stays inside the themes folder: not empty, no '/', '\\' or ".."
bool is_safe_theme_name(const std::string& name);

} // namespace tarnwick
