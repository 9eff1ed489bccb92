// SPDX-License-Identifier: MIT
// The shell and JSON encoders of `scrpanel run`. The shell form is checked by
// the shells themselves: each value is written, eval'ed and printed back.
#include "run/ValueOutput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

using scrpanel::tools::run::invalidUtf8At;
using scrpanel::tools::run::isShellName;
using scrpanel::tools::run::jsonObject;
using scrpanel::tools::run::jsonString;
using scrpanel::tools::run::NamedValues;
using scrpanel::tools::run::shellAssignments;
using scrpanel::tools::run::shellQuoted;
using scrpanel::tools::run::shellQuotedForTerminal;

// A fresh directory that lives as long as the object. evalThenPrint writes the values file there
// and runs the shells there, so whatever a value manages to create lands in the folder and goes
// with it. Pass it by reference: the destructor of a copy would remove the folder while the
// original is still in use.
struct Scratch {
  std::string folder;
  Scratch() {
    // mkdtemp overwrites the six X in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/scrpanel-values-XXXXXX";
    if (::mkdtemp(name) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    folder = name;
  }
  ~Scratch() {
    // The overload with an error_code reports a failed removal there instead of throwing a
    // filesystem error out of a destructor, which would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// What `shell` prints for $v after eval'ing the assignments in a file.
std::string evalThenPrint(const std::string& shell, const std::string& assignments,
                          const Scratch& scratch) {
  const std::string file = scratch.folder + "/values";
  // The stream is a temporary: it is flushed and closed at the end of this statement, before a
  // shell reads the file. Binary mode keeps every byte as given.
  std::ofstream(file, std::ios::binary) << assignments;
  // The single quotes carry the script unexpanded through the shell that popen starts, so `shell`
  // itself expands $(cat values) and $v. Command substitution drops trailing line feeds, but a
  // value's own stand before its closing quote and survive: of v='one\n\n'\n only the last goes.
  // printf %s adds none.
  const std::string command =
      "cd '" + scratch.folder + "' && " + shell + " -c 'eval \"$(cat values)\"; printf %s \"$v\"'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string printed;
  char buffer[256];
  // The count from fread says how much to append, so the output needs no terminator and may be
  // longer than the buffer.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    printed.append(buffer, n);
  // pclose waits for the shell and returns its status, so a syntax error in the eval shows here
  // even if the printed text happens to match. An ASSERT could not stand here, as it needs a
  // function that returns void.
  EXPECT_EQ(::pclose(pipe), 0);
  return printed;
}

// Each value goes through shellAssignments, a real shell's eval and back, so the test depends on
// what the shells make of the quoting and not on its exact spelling.
TEST(ShellOutput, EvalGivesBackEveryValueExactly) {
  std::string everyByte;
  // Starts at 1 because a shell variable cannot hold NUL. The counter is an int: an unsigned char
  // would wrap to 0 before reaching 256 and the loop would not end.
  for (int c = 1; c < 256; ++c)
    everyByte += static_cast<char>(c);
  const struct Row {
    const char* label;
    std::string value;
  } rows[] = {
      {"empty", ""},
      {"blanks kept at both ends", "  padded  "},
      {"single quotes", "it's 'quoted'"},
      {"double quotes and backslashes", R"(say "\n" \\ \)"},
      {"command substitution", "$(touch injected) `touch injected`"},
      {"expansion and globbing", "$HOME ${v:-x} * ? [a] ~ !1"},
      {"separators", "a; touch injected & b | c > d"},
      {"line feeds inside and at the end", "one\ntwo\n\n"},
      {"every byte but NUL", everyByte},
  };
  // One folder serves all rows of both shells; each call of evalThenPrint overwrites the values
  // file.
  Scratch scratch;
  for (const char* shell : {"sh", "bash"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(shell) + ": " + row.label);
      EXPECT_EQ(evalThenPrint(shell, shellAssignments({{"v", row.value}}), scratch), row.value);
    }
    // Two rows hold `touch injected`, which would leave that file in the folder if it were run.
    // access returns 0 when the file exists, so any other result is the good one. The folder is
    // shared, so a file left under sh fails the check for bash too.
    EXPECT_NE(::access((scratch.folder + "/injected").c_str(), F_OK), 0) << "a value ran";
  }
}

// Three things are checked for each row: the exact quoted text where one is given, the absence of
// raw control bytes other than tab and line feed, and the round trip through both shells. A line
// feed stays plain inside the quotes, since command substitution would drop it from the end of a
// printf.
TEST(ShellOutput, ForATerminalControlBytesAreSpelledOutAndEvalStillGivesThemBack) {
  std::string everyByte;
  for (int c = 1; c < 256; ++c)
    everyByte += static_cast<char>(c);
  const struct Row {
    const char* label;
    // Some values are split into two literals because a hex escape takes every hex digit that
    // follows: "\x9b2J" would read 9b2 as one number.
    std::string value;
    // Control bytes leave the single quotes and come from printf in octal: a 0x7f after a gives
    // 'a', then "$(printf '\177')", then an empty ''. The two bytes of a C1 character in UTF-8
    // share one printf. A null pointer means that no exact text is compared.
    const char* quoted;
  } rows[] = {
      {"plain text as before", "it's a\tb\nc", "'it'\\''s a\tb\nc'"},
      {"a title-setting sequence", "\x1b]0;pwned\x07",
       R"q(''"$(printf '\033')"']0;pwned'"$(printf '\007')"'')q"},
      {"DEL", "a\x7f", R"q('a'"$(printf '\177')"'')q"},
      {"a C1 character in UTF-8",
       "\xc2\x9b"
       "2J",
       R"q(''"$(printf '\302\233')"'2J')q"},
      {"a C1 byte on its own",
       "\x9b"
       "2J",
       R"q(''"$(printf '\233')"'2J')q"},
      {"other characters beyond ASCII stay", "Zo\xc3\xab \xe5\xb1\xb1",
       "'Zo\xc3\xab \xe5\xb1\xb1'"},
      {"every byte but NUL", everyByte, nullptr},
  };
  Scratch scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string quoted = shellQuotedForTerminal(row.value);
    if (row.quoted) {
      EXPECT_EQ(quoted, row.quoted);
    }
    // Where char is signed, bytes above 127 are negative and would pass for control bytes without
    // the test against 0. C1 bytes get through this loop; the rows with an exact text cover them.
    // int(c) keeps a raw control byte out of the failure message.
    for (char c : quoted)
      EXPECT_FALSE((c >= 0 && c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) << int(c);
    for (const char* shell : {"sh", "bash"})
      EXPECT_EQ(evalThenPrint(shell, shellAssignments({{"v", row.value}}, true), scratch),
                row.value)
          << shell;
  }
}

// The offset is that of the first byte of the broken sequence, not of the byte that breaks it:
// "ok\xc3" gives 2, where the unfinished lead byte stands, and "\xf4\x90\x80\x80", which would be
// 0x110000, gives 0. Overlong forms and encoded surrogates count as broken. Well-formed text gives
// npos.
TEST(JsonOutput, FindsTheFirstByteThatIsNotUtf8) {
  const std::size_t none = std::string::npos;
  const std::pair<std::string, std::size_t> rows[] = {
      {"", none},
      {"plain", none},
      {"caf\xc3\xa9", none},
      {"\xf0\x9f\x99\x82", none},
      {"caf\xe9", 3},
      {"ok\xc3", 2},
      {"\xc0\xaf", 0},
      {"a\xed\xa0\x80", 1},
      {"\xf4\x90\x80\x80", 0},
      {"\xc3\xa9\x80", 2},
  };
  for (const auto& [value, at] : rows)
    EXPECT_EQ(invalidUtf8At(value), at) << jsonString(value);
}

TEST(ShellOutput, WritesOneQuotedAssignmentPerLine) {
  EXPECT_EQ(shellQuoted(""), "''");
  // A single quote cannot be escaped within single quotes, so the text is closed, an escaped quote
  // put between, and the text opened again.
  EXPECT_EQ(shellQuoted("it's"), R"('it'\''s')");
  EXPECT_EQ(shellAssignments({{"a", "1"}, {"b", ""}, {"c", "x y"}}), "a='1'\nb=''\nc='x y'\n");
  EXPECT_EQ(shellAssignments({}), "");
}

// A name starts with an ASCII letter or an underscore and goes on with those or digits. Other
// names would change what eval does: a=b, written in front of ='1', would assign b='1' to a.
TEST(ShellOutput, NamesAShellCanAssign) {
  for (const char* name : {"a", "_", "_x1", "Name_2", "HEX"})
    EXPECT_TRUE(isShellName(name)) << name;
  for (const char* name : {"", "1a", "user-id", "a b", "a.b", "é", "a=b", "$a"})
    EXPECT_FALSE(isShellName(name)) << name;
}

TEST(JsonOutput, EscapesWhatJsonReservesAndEverythingBeyondAscii) {
  const struct Row {
    const char* label;
    // The row with "\0" gives its length of 4, as a string built from the bare literal would end
    // at the NUL. A character beyond U+FFFF takes two escapes: for U+1F600, 0xF600 remains after
    // taking off 0x10000, giving d800 + 3d and dc00 + 200. A byte that is not UTF-8 becomes dc00
    // plus its value, so 0xe9 gives dce9.
    std::string value;
    const char* json;
  } rows[] = {
      {"empty", "", R"("")"},
      {"plain text and a slash", "a/b c", R"("a/b c")"},
      {"quote and backslash", R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\0\x01\x1f\x7f", 4),
       R"("\u0000\u0001\u001f\u007f")"},
      // Well-formed UTF-8 gives its characters.
      {"two-byte sequence", "\xc3\xa9", R"("\u00e9")"},
      {"three-byte sequence", "\xe2\x82\xac", R"("\u20ac")"},
      {"four-byte sequence as a surrogate pair", "\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},
      {"the last code point", "\xf4\x8f\xbf\xbf", R"("\udbff\udfff")"},
      // Any other byte above 127 is a lone surrogate of its number, which no
      // character gives: "caf\xe9" and "caf\xc3\xa9" differ.
      {"a lone Latin-1 byte", "caf\xe9", R"("caf\udce9")"},
      {"a sequence cut short", "\xe2\x82", R"("\udce2\udc82")"},
      {"an overlong form", "\xc0\xaf", R"("\udcc0\udcaf")"},
      {"an encoded surrogate", "\xed\xa0\x80", R"("\udced\udca0\udc80")"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
      {"a continuation byte alone", "\x80x", R"("\udc80x")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(jsonString(row.value), row.json);
  }
}

TEST(JsonOutput, OneObjectInFieldOrder) {
  EXPECT_EQ(jsonObject({}), "{}\n");
  // The names are out of alphabetical order to show that the object keeps the order given. No list
  // names are passed here, so the line feed in a value is escaped and the value stays one string.
  NamedValues values{{"zeta", "1"}, {"alpha", ""}, {"we\"ird", "a\nb"}};
  EXPECT_EQ(jsonObject(values), R"({"zeta":"1","alpha":"","we\"ird":"a\nb"})"
                                "\n");
}

// The second argument of jsonObject names the fields to write as arrays. Line feeds separate the
// values, so n of them give n + 1 values: "a\n" is a and an empty one. The empty text is the
// exception and gives no value at all, so a single empty value cannot be told from nothing chosen.
TEST(JsonOutput, AListsValuesAreAnArrayThatKeepsEmptyValues) {
  const struct Row {
    const char* label;
    std::string value; // one chosen value a line
    const char* json;
  } rows[] = {
      {"nothing chosen", "", R"({"c":[]})"},
      {"one", "a", R"({"c":["a"]})"},
      {"two", "a\nb", R"({"c":["a","b"]})"},
      {"an empty value last", "a\n", R"({"c":["a",""]})"},
      {"an empty value first", "\nb", R"({"c":["","b"]})"},
      {"two empty values", "\n", R"({"c":["",""]})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(jsonObject({{"c", row.value}}, {"c"}), std::string(row.json) + "\n");
  }
}

} // namespace
