// Name resolution of the loaders: data URIs, file URLs and the folder search.
#include "velumo/core/NameLoading.h"

#include <algorithm>

#include "velumo/core/DataURI.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/TextUtils.h"

namespace velumo {

// Turns a name into bytes by testing its form in a fixed order, then reshapes those bytes for the
// text loaders. Both text loaders go through load_bytes_resolved and take an empty result as
// failure, adding their own warning to what was logged below them. The list here and the once-only
// warning flag are the state shared between calls; the list steers both the loading and
// is_supported_url.
std::vector<std::string> supported_url_schemes;

namespace {

bool network_warning_given = false;

void warn_network_disabled() {
    if (network_warning_given) return;
    warning("'", "loadBytesFromURL", "' :: ", "libcurl support is disabled.");
    network_warning_given = true;
}

bool is_listed_scheme(const std::string& scheme) {
    return std::find(supported_url_schemes.begin(), supported_url_schemes.end(), scheme) != supported_url_schemes.end();
}

void warn_unknown_scheme(const std::string& scheme) {
    warning("Unsupported protocol: '", logged_name(scheme), "' assuing local file path.");
}

std::vector<uint8_t> search_file(const std::string& name) {
    // Both built paths are made before the search because the warning names every place tried.
    const std::string in_data = dataPath(name);
    const std::string by_base = resolve_path(name);
    for (const std::string* candidate : {&in_data, &by_base, &name}) {
        if (file_exists(*candidate)) return load_file(*candidate);
    }
    warning("could not find '", logged_name(name), "'. looked in '", logged_name(in_data), "', '", logged_name(by_base),
            "' and '", logged_name(name), "'.");
    return {};
}

} // namespace

std::vector<uint8_t> loadBytesFromURL(const std::string&) {
    warn_network_disabled();
    return {};
}

std::vector<uint8_t> load_bytes_resolved(const std::string& name) {
    // Tested before the "://" search, since a data URI's payload may itself contain that text.
    if (is_data_uri(name)) return decode_data_uri(name);
    const size_t separator = name.find("://");
    if (separator != std::string::npos) {
        const std::string scheme = name.substr(0, separator);
        if (scheme == "file") return load_file(name.substr(7));
        if (is_listed_scheme(scheme)) return loadBytesFromURL(name);
        // No return here: the whole name, scheme included, goes on to the file search.
        warn_unknown_scheme(scheme);
    }
    return search_file(name);
}

bool is_supported_url(const std::string& name) {
    const size_t separator = name.find("://");
    if (separator == std::string::npos) return false;
    const std::string scheme = name.substr(0, separator);
    if (scheme == "file" || is_listed_scheme(scheme)) return true;
    warn_unknown_scheme(scheme);
    return false;
}

std::string loadString(const std::string& name) {
    const std::vector<uint8_t> bytes = load_bytes_resolved(name);
    // An existing empty file also lands here and gets the warning.
    if (bytes.empty()) {
        warning("Failed to read string from: ", logged_name(name));
        return {};
    }
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> loadStrings(const std::string& name) {
    const std::vector<uint8_t> bytes = load_bytes_resolved(name);
    if (bytes.empty()) {
        warning("Failed to read lines from: ", logged_name(name));
        return {};
    }
    std::vector<std::string> lines;
    auto                     start = bytes.begin();
    while (start != bytes.end()) {
        const auto end = std::find(start, bytes.end(), uint8_t{'\n'});
        lines.emplace_back(start, end);
        // Leaves before end + 1 would step past the end; "a\n\nb" gives "a", "" and "b".
        if (end == bytes.end()) break;
        start = end + 1;
    }
    return lines;
}

} // namespace velumo
