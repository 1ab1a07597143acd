// Theme colours, their file form and the start-up load.
#include "tarnwick/view/Theme.h"

#include <cstdint>
#include <memory>

#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

namespace {

// Lets the global below be initialised in one expression from the same values init_default_theme
// gives any other theme.
Theme built_in_theme() {
    Theme t;
    init_default_theme(t);
    return t;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that is_hex_digit has accepted; whatever is not a digit or a lower-case
// letter is taken as upper case. Both 'a' and 'A' give 10.
uint32_t hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    return static_cast<uint32_t>(c - 'A' + 10);
}

} // namespace

Theme theme = built_in_theme();

void init_default_theme(Theme& t) {
    t.background = velumo::color_pack(0.2f, 0.2f, 0.2f, 1.0f);
    t.foreground = velumo::color_pack(1.0f, 1.0f, 1.0f, 1.0f);
    t.glyph      = velumo::color_pack_bytes(50, 50, 50, 255);
    // Fills all six slots, including slot 0, which apply_theme_object never changes.
    t.disc.fill(velumo::color_pack_bytes(255, 255, 255, 255));
}

void read_theme_color(const velumo::JSONObject& object, const std::string& key, velumo::PackedColor& out) {
    if (!object.hasKey(key)) return;
    const std::string text = object.getString(key);
    // The copy loses its '#', while text stays as written in the file for the warning.
    std::string       s    = text;
    if (!s.empty() && s.front() == '#') s.erase(0, 1);
    // The length is checked without the '#', so an empty string fails here although the loop over
    // its characters finds nothing wrong.
    bool valid = s.size() == 6 || s.size() == 8;
    for (const char c : s) valid = valid && is_hex_digit(c);
    if (!valid) {
        velumo::warning("theme: '", key, "' expects '#RRGGBB' or '#RRGGBBAA', got '", velumo::quoted_name(text), "'. using default.");
        return;
    }
    // Six digits get full opacity, so the code below has just one form to handle: "#3366CC"
    // becomes "3366CCFF" and is packed as 51, 102, 204, 255.
    if (s.size() == 6) s += "FF";
    uint32_t v = 0;
    // Eight digits of four bits fill the 32 bits exactly, red in the highest byte and alpha in the
    // lowest.
    for (const char c : s) v = (v << 4) | hex_value(c);
    out = velumo::color_pack_bytes(static_cast<int>((v >> 24) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                                   static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

// Each colour is read on its own, so a bad one warns and keeps its old value while the others
// still apply. Without a usable "disc" object the disc colours stay as they are.
void apply_theme_object(const velumo::JSONObject& object, Theme& t) {
    read_theme_color(object, "background", t.background);
    read_theme_color(object, "foreground", t.foreground);
    read_theme_color(object, "glyph", t.glyph);
    if (!object.hasKey("disc")) return;
    const velumo::JSONObject* disc = object.getJSONObject("disc");
    if (disc == nullptr) return;
    read_theme_color(*disc, "listener", t.disc[1]);
    read_theme_color(*disc, "generator", t.disc[2]);
    read_theme_color(*disc, "manipulator", t.disc[3]);
    read_theme_color(*disc, "transporter", t.disc[4]);
    read_theme_color(*disc, "trigger", t.disc[5]);
}

bool is_safe_theme_name(const std::string& name) {
    // The search for ".." covers the whole name, so "a..b" is refused as well.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// The theme t is first touched after the file has been read, so every return of false leaves it
// unchanged. True means that the object was read, even if single colours in it were refused with a
// warning.
bool load_theme(const std::string& name, Theme& t) {
    if (!is_safe_theme_name(name)) {
        velumo::warning("theme '", velumo::quoted_name(name), "' is not a plain name (no '/', '\\' or '..'). using default theme.");
        return false;
    }
    const std::string path = velumo::dataPath("themes/" + name + ".json");
    if (!velumo::file_exists(path)) {
        velumo::warning("theme '", velumo::quoted_name(name), "' not found at '", velumo::quoted_name(path), "'. using default theme.");
        return false;
    }
    const std::unique_ptr<velumo::JSONObject> object = velumo::loadJSONObject(path);
    if (object == nullptr) {
        velumo::warning("theme '", velumo::quoted_name(name), "' could not be read from '", velumo::quoted_name(path), "'. using default theme.");
        return false;
    }
    apply_theme_object(*object, t);
    velumo::console("theme: ", velumo::quoted_name(name));
    return true;
}

} // namespace tarnwick
