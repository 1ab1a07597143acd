#pragma once
// Every match of a compiled regular expression in a text, each with the text
// of its capture groups, and the groups of the first match alone.
//
// The matches are those of std::sregex_iterator: after an empty match the
// next one is first sought at the same place as a non-empty match beginning
// right there, and only then one byte on. JavaScript's matchAll skips that
// second look, so "a*|b" over "b" gives "", "b", "" here and "", "" there.
// Positions are bytes, so a multi-byte UTF-8 character has empty matches
// between its bytes.
//
// Matching runs on a deep-stack thread and refuses texts longer than
// kMaxPatternTextBytes (see PatternStack.h) with a warning; an error raised
// while matching is a warning too. Either gives the empty result, never part
// of one.
#include <regex>
#include <string>
#include <vector>

#include "velumo/data/table/PatternStack.h"

namespace velumo {

// One row per match, in text order: the whole match, then groups 1..n (n the
// expression's group count; a group that took no part reads "").
std::vector<std::vector<std::string>> findAllMatches(const std::string& text, const std::regex& expression);

// Groups 1..n of the first match; empty when nothing matches or the
// expression has no groups.
std::vector<std::string> findMatchGroups(const std::string& text, const std::regex& expression);

} // namespace velumo
