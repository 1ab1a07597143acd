#pragma once
// Small byte-string helpers: join, trim, prefix and suffix tests, the
// excerpt a log line shows of an outside text and the way it shows an
// outside name, and the readers of name=value command-line arguments.
//
// Text is bytes: nothing here assumes or checks an encoding. The two
// argument readers are the framework's only functions that throw: a command
// line parser calls them inside its own try block and reports the option.
#include <string>
#include <vector>

namespace velumo {

std::string join(const std::vector<std::string>& list, const std::string& separator);
// Drops leading and trailing space, \t, \n, \r, \f and \v.
std::string trim(const std::string& text);
bool        begins_with(const std::string& text, const std::string& prefix);
bool        ends_with(const std::string& text, const std::string& suffix);

// What a log line quotes of a text from outside (an argument, a name): the
// text itself up to `most` bytes; a longer one is cut after at most `most`
// bytes, never inside a UTF-8 sequence, and ends in "… ( N bytes )" with its
// whole length, so that a huge value cannot blow up a line.
std::string excerpt(const std::string& text, size_t most = 120);

// A name from outside (a file name, a path) as a log line shows it: every
// control byte, line feed and tab included, as \xNN (the way the log shows
// the others), so that no name splits its line or pushes the rest of it
// aside. Other bytes stay as they are.
std::string one_line_name(const std::string& name);

// A name from outside as a log line quotes it: one_line_name of its excerpt,
// so that neither a line feed nor a name of thousands of bytes takes over
// the line.
std::string quoted_name(const std::string& name);

// The text after the first "="; throws std::invalid_argument
// ("no '=' character found in argument.") when there is none.
std::string argument_text_value(const std::string& argument);
// That text read as a decimal int like std::stoi (leading blanks, a sign,
// digits, the rest ignored); throws std::invalid_argument or
// std::out_of_range ("stoi") when it holds no number or one too large.
int         argument_int_value(const std::string& argument);

} // namespace velumo
