// The allocator's fixed thresholds (see AllocatorThresholds.h).
#include "velumo/core/AllocatorThresholds.h"

#include <cstdlib>
#include <optional>

#include "velumo/core/Logging.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velumo {

namespace {

bool is_digit_of(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0' < base;
    if (base != 16) return false;
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One threshold's setting as glibc finds it: the value and where it came from.
struct Setting {
    std::string_view value;
    std::string_view source;
};

// The value of the last "name=value" entry of `tunables` (entries separated
// by ':', an entry without '=' skipped, the value running to the next ':'),
// as glibc's tunables parser reads them.
std::optional<std::string_view> last_tunable_value(std::string_view tunables, std::string_view name) {
    std::optional<std::string_view> found;
    while (!tunables.empty()) {
        const size_t     end   = tunables.find(':');
        std::string_view entry = tunables.substr(0, end);
        const size_t     equal = entry.find('=');
        if (equal != std::string_view::npos && entry.substr(0, equal) == name) found = entry.substr(equal + 1);
        if (end == std::string_view::npos) break;
        tunables.remove_prefix(end + 1);
    }
    return found;
}

std::optional<Setting> setting_glibc_reads(const char* tunables, std::string_view tunable_name,
                                           const char* variable, std::string_view variable_name) {
    if (tunables != nullptr) {
        if (const auto value = last_tunable_value(tunables, tunable_name)) return Setting{*value, tunable_name};
    }
    if (variable != nullptr) return Setting{variable, variable_name};
    return std::nullopt;
}

constexpr std::string_view MMAP_TUNABLE  = "glibc.malloc.mmap_threshold";
constexpr std::string_view TRIM_TUNABLE  = "glibc.malloc.trim_threshold";
constexpr std::string_view MMAP_VARIABLE = "MALLOC_MMAP_THRESHOLD_";
constexpr std::string_view TRIM_VARIABLE = "MALLOC_TRIM_THRESHOLD_";

// Whether the framework sets the threshold; a value that is no number is
// logged when `log` is set.
bool left_to_the_framework(const std::optional<Setting>& setting, std::size_t fixed_value, bool log) {
    if (!setting) return true;
    if (is_glibc_number(setting->value)) return false;
    if (log) {
        warning("the allocator setting ", setting->source, "=\"", setting->value,
                "\" is not a number (glibc would read 0 or its leading digits); the framework sets that threshold to ", fixed_value >> 20, " MiB");
    }
    return true;
}

AllocatorThresholds decide(const char* tunables, const char* mmap_variable, const char* trim_variable, bool log) {
    AllocatorThresholds left;
    left.mmap = left_to_the_framework(setting_glibc_reads(tunables, MMAP_TUNABLE, mmap_variable, MMAP_VARIABLE),
                                      FIXED_MMAP_THRESHOLD, log);
    left.trim = left_to_the_framework(setting_glibc_reads(tunables, TRIM_TUNABLE, trim_variable, TRIM_VARIABLE),
                                      FIXED_TRIM_THRESHOLD, log);
    return left;
}

} // namespace

bool is_glibc_number(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    int base = 10;
    if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < value.size() && value[i] == '0') {
        base = 8;
    }
    if (i == value.size()) return false; // no digit at all
    for (; i < value.size(); ++i) {
        if (!is_digit_of(value[i], base)) return false;
    }
    return true;
}

AllocatorThresholds thresholds_left_to_the_framework(const char* glibc_tunables, const char* mmap_variable,
                                                     const char* trim_variable) {
    return decide(glibc_tunables, mmap_variable, trim_variable, false);
}

AllocatorThresholds fix_allocator_thresholds() {
    AllocatorThresholds fixed;
#if defined(__GLIBC__)
    fixed = decide(std::getenv("GLIBC_TUNABLES"), std::getenv("MALLOC_MMAP_THRESHOLD_"),
                   std::getenv("MALLOC_TRIM_THRESHOLD_"), true);
    // either call also ends glibc's own raising of both thresholds, so a
    // threshold the user set stays where they put it too
    if (fixed.mmap) mallopt(M_MMAP_THRESHOLD, static_cast<int>(FIXED_MMAP_THRESHOLD));
    if (fixed.trim) mallopt(M_TRIM_THRESHOLD, static_cast<int>(FIXED_TRIM_THRESHOLD));
#endif
    return fixed;
}

} // namespace velumo
