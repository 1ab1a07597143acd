// The names of hidden temporaries (see TemporaryNames.h).
#include "velumo/core/TemporaryNames.h"

#include <climits>

#include <unistd.h>

namespace velumo {

namespace {

// mkstemp's and mkdtemp's letters
bool random_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

std::string temporary_name_start(std::string_view prefix) {
    std::string start(prefix);
    start += temporary_mark;
    start += std::to_string(::getpid());
    start += '-';
    return start;
}

std::string replacement_prefix(std::string_view file) {
    // Any name the file system takes must be replaceable, so the file's part
    // gives way to the rest of the name: '.', ".tmp-", the mark, the widest
    // pid (Linux's stop below 2^22, seven digits), '-' and the six letters.
    // The cut depends on the file alone, so every process names the
    // temporaries of one file alike, and a file name that fits keeps all of
    // it. It falls before a UTF-8 continuation byte (at most three of them),
    // so a name never ends in half a character.
    constexpr size_t rest = 1 + 5 + temporary_mark.size() + 7 + 1 + 6;
    constexpr size_t room = NAME_MAX - rest;
    if (file.size() > room) {
        size_t cut = room;
        const auto continues = [&](size_t at) { return (static_cast<unsigned char>(file[at]) & 0xC0) == 0x80; };
        while (cut > room - 3 && continues(cut)) --cut;
        file = file.substr(0, cut);
    }
    std::string prefix = ".";
    prefix += file;
    prefix += ".tmp-";
    return prefix;
}

bool is_replacement_prefix(std::string_view prefix) {
    return prefix.size() > 6 && prefix[0] == '.' && ends_with(prefix, ".tmp-");
}

std::optional<TemporaryName> read_temporary_name(std::string_view name) {
    constexpr size_t random = 6;
    if (name.size() < random + 4 || name[0] != '.') return std::nullopt;
    for (size_t i = name.size() - random; i < name.size(); ++i) {
        if (!random_letter(name[i])) return std::nullopt;
    }
    size_t end = name.size() - random - 1; // the dash before the random letters
    if (name[end] != '-') return std::nullopt;
    size_t begin = end;
    while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9') --begin;
    // a pid of at most nine digits, no leading zero, after a dash
    if (begin == end || end - begin > 9 || name[begin] == '0' || name[begin - 1] != '-') return std::nullopt;
    TemporaryName read;
    for (size_t i = begin; i < end; ++i) read.owner = read.owner * 10 + (name[i] - '0');
    std::string_view prefix = name.substr(0, begin);
    if (!ends_with(prefix, temporary_mark)) return std::nullopt;
    prefix.remove_suffix(temporary_mark.size());
    if (prefix.size() < 2 || prefix.back() != '-') return std::nullopt;
    read.prefix = std::string(prefix);
    return read;
}

} // namespace velumo
