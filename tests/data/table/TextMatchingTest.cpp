// findAllMatches and findMatchGroups: the iteration's exact rows, agreement
// with JavaScript's matchAll where the two iterations agree, and the cases
// where they differ by design.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "velumo/data/table/TextMatching.h"

namespace {

using velumo::findAllMatches;
using velumo::findMatchGroups;
using Rows = std::vector<std::vector<std::string>>;

// One entry of kCases. RowsOfTheIteration compiles the pattern with the default ECMAScript
// grammar, runs it over the text and wants exactly these rows, in this order.
struct MatchCase {
    std::string pattern;
    std::string text;
    // Each row starts with the whole match, followed by one entry per group; a group that took no
    // part leaves an empty string. No rows at all means no match, which differs from one row
    // holding an empty match: "x" on an empty text gives {}, "x*" gives {{""}}.
    Rows        rows;
};

// The edge cases of the iteration: empty matches, anchors and word
// boundaries after the first search, groups that took no part, bytes.
const std::vector<MatchCase> kCases = {
    {"([a-z])(\\d+)", "a1b22", {{"a1", "a", "1"}, {"b22", "b", "22"}}},
    {"(a)|(b)", "ab", {{"a", "a", ""}, {"b", "", "b"}}},
    {"\\d", "xyz", {}},
    {"a*", "baac", {{""}, {"aa"}, {""}, {""}}},
    {"x*", "", {{""}}},
    {"x", "", {}},
    {"^a", "aaa", {{"a"}}},
    {"\\ba", "aa", {{"a"}}},
    {"x*", "\xc3\xa9", {{""}, {""}, {""}}},
    // after an empty match the same place is tried once more for a non-empty one
    {"a*|b", "b", {{""}, {"b"}, {""}}},
    {"|a", "aa", {{""}, {"a"}, {""}, {"a"}, {""}}},
    {"(x)?y*", "yx", {{"y", ""}, {"x", "x"}, {"", ""}}},
};

// Traced for "a*" on "baac": an empty match at 0, where no non-empty one can start, then "aa" from
// 1 to 3, an empty match at 3 before the "c", and a last one at the end of the text, which makes
// four rows.
TEST(TextMatching, RowsOfTheIteration) {
    for (const MatchCase& c : kCases) {
        // Made anew for each case, so a logged problem is reported against the pattern that caused
        // it.
        velumo_test::LogCapture log;
        EXPECT_EQ(findAllMatches(c.text, std::regex(c.pattern)), c.rows) << "'" << c.pattern << "' on '" << c.text << "'";
        EXPECT_TRUE(log.problems().empty());
    }
}

TEST(TextMatching, MatchGroupsOfTheFirstMatch) {
    // Only the groups come back, without the whole match that findAllMatches puts first in its
    // rows.
    EXPECT_EQ(findMatchGroups("a1b22", std::regex("([a-z])(\\d+)")), (std::vector<std::string>{"a", "1"}));
    // A pattern without groups gives an empty result even though it matches, so an empty vector
    // alone does not tell a caller that nothing matched.
    EXPECT_TRUE(findMatchGroups("a1b22", std::regex("[a-z]\\d")).empty());
    // The unused first group keeps its place as an empty string, so a group's index in the result
    // does not depend on which alternative matched.
    EXPECT_EQ(findMatchGroups("b", std::regex("(a)|(b)")), (std::vector<std::string>{"", "b"}));
    EXPECT_TRUE(findMatchGroups("xyz", std::regex("(\\d)")).empty());
}

TEST(TextMatching, EmptyExpressionMatchesNothing) {
    // A default-constructed std::regex matches no text at all, not even the empty one, unlike a
    // pattern such as x* that can match nothing.
    EXPECT_TRUE(findAllMatches("abc", std::regex()).empty());
    EXPECT_TRUE(findMatchGroups("abc", std::regex()).empty());
}

TEST(TextMatching, ResultOutlivesTheTextAndExpression) {
    Rows rows;
    {
        // Both the text and the expression die at the end of this block. std::match_results only
        // points into the searched text, so the rows have to own copies of their strings to be
        // readable below.
        const std::string text = "k=v";
        const std::regex  expression("(\\w)=(\\w)");
        rows = findAllMatches(text, expression);
    }
    EXPECT_EQ(rows, (Rows{{"k=v", "k", "v"}}));
}

TEST(TextMatching, LongTextsMatchOnTheDeepStackUpToTheLimit) {
    // libstdc++ matches a repeated group by recursion, so the stack needed grows with the text.
    // These 60001 bytes must still match as a whole.
    const std::string text = std::string(60000, 'a') + "c";
    const Rows        rows = findAllMatches(text, std::regex("(a|b)*c"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].size(), text.size());
    // A repeated group keeps only its last repetition, so this is a single "a" and not the whole
    // run.
    EXPECT_EQ(rows[0][1], "a");

    // 1048576 times "a" and one "c" make 1048577 bytes, which must lie above the limit. Both
    // functions then give an empty result and a warning instead of trying to match.
    const std::string       huge = std::string(1 << 20, 'a') + "c";
    velumo_test::LogCapture log;
    EXPECT_TRUE(findAllMatches(huge, std::regex("(a|b)*c")).empty());
    EXPECT_TRUE(findMatchGroups(huge, std::regex("(a|b)*c")).empty());
    ASSERT_EQ(log.warnings().size(), 2u);
    // Built from the constant, so the expected message follows a changed limit as long as 60001
    // bytes stay within it and 1048577 bytes stay above it.
    const std::string limit = " :: text of " + std::to_string(huge.size()) + " bytes is longer than the " +
                              std::to_string(velumo::kMaxPatternTextBytes) + " bytes a pattern is matched against";
    EXPECT_TRUE(log.contains("'findAllMatches'" + limit));
    EXPECT_TRUE(log.contains("'findMatchGroups'" + limit));
}

// ---- agreement with JavaScript -----------------------------------------------

struct ScriptCase {
    std::string pattern;
    std::string text;
    bool        agrees;  // false where the iterations differ by design (see TextMatching.h)
};

const std::vector<ScriptCase> kScriptCases = {
    {"a+", "baaacaa", true},
    {"\\d+", "12 ab 345 6", true},
    {"[a-z]+", "Hello big World", true},
    {"(\\w+)@(\\w+)\\.com", "x a@b.com, c@d.com", true},
    {"(a)|(b)", "abcab", true},
    {"a*", "baac", true},
    {"x*", "abc", true},
    {"[^,]*", "a,,b", true},
    {",?", "a,b", true},
    {"\\s*", " a  b ", true},
    {"^a", "aaa", true},
    {"a$", "aaa", true},
    {"\\ba", "aa ab", true},
    {"\\b", "ab cd", true},
    {"\\B", "abc", true},
    {"(ab)+", "ababxab", true},
    {"a{2}", "aaaaa", true},
    {"(\\d)(\\d)?", "1 23 4", true},
    {".", "a b", true},
    {"(x)?y*", "yxy", true},
    {"[A-Z][a-z]*", "The Quick brown Fox", true},
    {"a*|b", "b", false},
    {"a*|b", "abab", false},
    {"|a", "aa", false},
    {"(|x)y?", "xy", false},
};

// Writes one case per line, pattern and text parted by 0x1f, has the node script work through them
// and parses what it prints. Neither field may therefore contain 0x1f or a newline. A failed start
// or a non-zero exit gives an empty vector, which the caller's size check turns into a test
// failure.
std::vector<Rows> javascript_rows(const std::vector<ScriptCase>& cases, const std::filesystem::path& folder) {
    std::string input;
    for (const ScriptCase& c : cases) input += c.pattern + '\x1f' + c.text + '\n';
    velumo_test::write_file(folder / "cases.txt", input);
    const std::string command = "node '" + (velumo_test::source_dir() / "tests/data/table/match_all.js").string() +
                                "' '" + (folder / "cases.txt").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string output;
    char        buffer[4096];
    size_t      n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
    if (::pclose(pipe) != 0) return {};

    std::vector<Rows>  results;
    std::istringstream lines(output);
    std::string        line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        // The count comes first because the rest of the line cannot tell no match from one empty
        // match: they read "0:" and "1:".
        const int    count = std::stoi(line.substr(0, colon));
        Rows         rows;
        std::string  rest = line.substr(colon + 1);
        for (int r = 0; r < count; ++r) {
            // Rows are parted by 0x1e with none after the last, so the last row takes all that is
            // left.
            const size_t             end = r + 1 < count ? rest.find('\x1e') : rest.size();
            const std::string        row = rest.substr(0, end);
            std::vector<std::string> entries;
            size_t                   start = 0;
            for (size_t sep = row.find('\x1f'); sep != std::string::npos; sep = row.find('\x1f', start)) {
                entries.push_back(row.substr(start, sep - start));
                start = sep + 1;
            }
            // What follows the last separator is an entry too, even when empty; this keeps a
            // trailing group that took no part, and gives a row without groups its single entry.
            entries.push_back(row.substr(start));
            rows.push_back(entries);
            rest = end < rest.size() ? rest.substr(end + 1) : std::string();
        }
        results.push_back(rows);
    }
    return results;
}

TEST(TextMatching, AgreesWithJavaScriptMatchAll) {
    if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    velumo_test::TempDir    folder;
    const std::vector<Rows> expected = javascript_rows(kScriptCases, folder.path());
    // Has to stop the test here, since the loop reads expected with the index of kScriptCases.
    ASSERT_EQ(expected.size(), kScriptCases.size());
    for (size_t i = 0; i < kScriptCases.size(); ++i) {
        const ScriptCase& c      = kScriptCases[i];
        const Rows        actual = findAllMatches(c.text, std::regex(c.pattern));
        if (c.agrees) {
            EXPECT_EQ(actual, expected[i]) << "'" << c.pattern << "' on '" << c.text << "'";
        } else {
            // A case marked as different must stay different. For "a*|b" on "b", findAllMatches
            // gives "", "b" and "", while matchAll steps one character on after the empty match
            // and so gives only two empty ones.
            EXPECT_NE(actual, expected[i]) << "'" << c.pattern << "' on '" << c.text << "' no longer differs";
        }
    }
}

} // namespace
