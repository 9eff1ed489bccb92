// SPDX-License-Identifier: MIT
// How `scrpanel run` hands values to its caller: NAME=VALUE lines that a
// POSIX shell can eval, or one JSON object.
#ifndef SCRPANEL_TOOLS_RUN_VALUEOUTPUT_H
#define SCRPANEL_TOOLS_RUN_VALUEOUTPUT_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scrpanel::tools::run {

// Names and values in the order they are written.
using NamedValues = std::vector<std::pair<std::string, std::string>>;

// True for a name a shell can assign to: a letter or underscore, then
// letters, digits and underscores (ASCII only).
bool isShellName(std::string_view name);

// The value in single quotes, each single quote written as '\''. Every byte
// stands for itself, so eval gives back exactly the value, blanks, newlines
// and an empty value included. A NUL byte cannot be held by a shell
// variable; check with std::string_view::find first.
std::string shellQuoted(std::string_view value);

// The same for a terminal: a control byte (C0 but tab and line feed, DEL,
// and C1, whether as a byte or as a UTF-8 character) leaves the quotes and
// is written as "$(printf '\ooo')", so that the terminal shows the digits
// instead of obeying the byte, while eval still gives back exactly the value.
std::string shellQuotedForTerminal(std::string_view value);

// Where the first byte that is not part of a well-formed UTF-8 sequence
// stands, or npos when there is none (overlong forms, surrogates and values
// beyond U+10FFFF are not well formed).
std::size_t invalidUtf8At(std::string_view value);

// The value as a JSON string, quotes included, in ASCII only: the two
// characters JSON reserves and every control character escaped, and every
// character above 127 written as \uXXXX (a pair of them beyond U+FFFF). A
// byte XX that is not part of a well-formed UTF-8 sequence is written as the
// lone surrogate \udcXX, which no character's escape can be, so that two
// values never give the same text (Python reads them back with the
// "surrogateescape" error handler).
std::string jsonString(std::string_view value);

// NAME='VALUE' lines, each ending in a line feed. The names must satisfy
// isShellName. With forTerminal, values are quoted by shellQuotedForTerminal.
std::string shellAssignments(const NamedValues& values, bool forTerminal = false);
// {"NAME":"VALUE",...} and a line feed. The value of a name in listNames is
// a list, one value a line, and is written as an array of strings ([] when
// empty).
std::string jsonObject(const NamedValues& values, const std::vector<std::string>& listNames = {});

} // namespace scrpanel::tools::run

#endif
