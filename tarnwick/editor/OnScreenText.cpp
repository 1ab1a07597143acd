// The editor's on-screen texts: see OnScreenText.h.
#include "tarnwick/editor/OnScreenText.h"

#include <algorithm>

#include "velumo/core/Logging.h"

namespace tarnwick {

// Keeps the newest status messages and measures, pads, cuts and wraps text by code points. The
// width functions build on one another: cutting and wrapping use pad_to_width to find the byte
// where a given number of code points ends, so a multi-byte character is not split.
std::deque<std::string> osd_lines;

namespace {

bool is_continuation(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 && b <= 0xBF;
}

} // namespace

void osd_message(const std::string& text) {
    velumo::console(text);
    osd_lines.push_back(text);
    while (osd_lines.size() > osd_max_lines) osd_lines.pop_front();
}

size_t utf8_length(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !is_continuation(c); }));
}

std::string pad_to_width(const std::string& text, size_t width) {
    size_t points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (is_continuation(text[i])) continue;
        // Cuts where the next code point starts, so the last one kept has all its continuation
        // bytes. points therefore stays at or below width, and the subtraction at the end cannot
        // wrap round.
        if (points == width) return text.substr(0, i);
        ++points;
    }
    return text + std::string(width - points, ' ');
}

std::string cut_to_width(const std::string& text, size_t width) {
    if (utf8_length(text) <= width) return text;
    // "HELLO WORLD" at width 8 keeps five code points and becomes "HELLO...".
    return width <= 3 ? std::string(width, '.') : pad_to_width(text, width - 3) + "...";
}

std::vector<std::string> wrap_to_width(const std::string& text, size_t width) {
    if (width == 0 || utf8_length(text) <= width) return {text};
    std::vector<std::string> lines;
    std::string              rest = text;
    while (utf8_length(rest) > width) {
        const size_t fits  = pad_to_width(rest, width).size(); // bytes of the first `width` code points
        // rest is longer than width here, so fits is a valid index. A blank right at the limit
        // lets a word that exactly fills the line stay whole.
        const size_t blank = rest[fits] == ' ' ? fits : rest.rfind(' ', fits);
        std::string  line  = rest.substr(0, blank == std::string::npos ? fits : blank);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // This also guarantees progress: an empty line would erase nothing and the loop would not
        // end.
        if (line.empty()) line = rest.substr(0, fits); // blanks only before the break: cut the word
        rest.erase(0, line.size());
        // When only blanks are left, the search gives npos and the erase empties rest, so no blank
        // line is added at the end.
        rest.erase(0, rest.find_first_not_of(' '));
        lines.push_back(std::move(line));
    }
    if (!rest.empty()) lines.push_back(rest);
    return lines;
}

} // namespace tarnwick
