// findAllMatches and findMatchGroups over std::regex, run on the deep-stack
// pattern thread.
#include "velumo/data/table/TextMatching.h"

namespace velumo {

namespace {

// Copies submatches first to count inclusive: 0 and 2 give three texts, 1 and 2 give two. first
// may be at most count + 1, since the reserve size is unsigned and would wrap.
std::vector<std::string> groups_of(const std::smatch& match, size_t first, size_t count) {
    std::vector<std::string> texts;
    texts.reserve(count + 1 - first);
    for (size_t i = first; i <= count; ++i) texts.push_back(match[i].str());
    return texts;
}

} // namespace

std::vector<std::vector<std::string>> findAllMatches(const std::string& text, const std::regex& expression) {
    if (!pattern_text_fits(text, "findAllMatches")) return {};
    std::vector<std::vector<std::string>> rows;
    const bool                            ok = run_on_pattern_stack("findAllMatches", [&] {
        const size_t groups = expression.mark_count();
        for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) {
            rows.push_back(groups_of(*it, 0, groups));
        }
    });
    // The lambda fills rows by reference, so matches found before a failure are still in it and
    // have to be dropped here.
    if (!ok) return {};
    return rows;
}

std::vector<std::string> findMatchGroups(const std::string& text, const std::regex& expression) {
    if (!pattern_text_fits(text, "findMatchGroups")) return {};
    std::vector<std::string> groups;
    const bool               ok = run_on_pattern_stack("findMatchGroups", [&] {
        std::smatch match;
        const size_t count = expression.mark_count();
        // The group count is tested first, so an expression without groups is never searched.
        // Numbering starts at 1 to leave out the whole match.
        if (count > 0 && std::regex_search(text, match, expression)) groups = groups_of(match, 1, count);
    });
    if (!ok) return {};
    return groups;
}

} // namespace velumo
