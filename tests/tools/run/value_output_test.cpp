// SPDX-License-Identifier: MIT
// The shell and JSON encoders of `scrpanel run`. The shell form is checked by
// the shells themselves: each value is written, eval'ed and printed back.
#include "run/ValueOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using scrpanel::tools::run::isShellName;
using scrpanel::tools::run::jsonObject;
using scrpanel::tools::run::jsonString;
using scrpanel::tools::run::NamedValues;
using scrpanel::tools::run::shellAssignments;
using scrpanel::tools::run::shellQuoted;

struct Scratch {
  std::string folder;
  Scratch() {
    char name[] = "/tmp/scrpanel-values-XXXXXX";
    folder = ::mkdtemp(name);
  }
  ~Scratch() { std::system(("rm -rf '" + folder + "'").c_str()); }
};

// What `shell` prints for $v after eval'ing the assignments in a file.
std::string evalThenPrint(const std::string& shell, const std::string& assignments,
                          const Scratch& scratch) {
  const std::string file = scratch.folder + "/values";
  std::ofstream(file, std::ios::binary) << assignments;
  const std::string command =
      "cd '" + scratch.folder + "' && " + shell + " -c 'eval \"$(cat values)\"; printf %s \"$v\"'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string printed;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    printed.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0);
  return printed;
}

TEST(ShellOutput, EvalGivesBackEveryValueExactly) {
  std::string everyByte;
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
  Scratch scratch;
  for (const char* shell : {"sh", "bash"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(shell) + ": " + row.label);
      EXPECT_EQ(evalThenPrint(shell, shellAssignments({{"v", row.value}}), scratch), row.value);
    }
    EXPECT_NE(::access((scratch.folder + "/injected").c_str(), F_OK), 0) << "a value ran";
  }
}

TEST(ShellOutput, WritesOneQuotedAssignmentPerLine) {
  EXPECT_EQ(shellQuoted(""), "''");
  EXPECT_EQ(shellQuoted("it's"), R"('it'\''s')");
  EXPECT_EQ(shellAssignments({{"a", "1"}, {"b", ""}, {"c", "x y"}}), "a='1'\nb=''\nc='x y'\n");
  EXPECT_EQ(shellAssignments({}), "");
}

TEST(ShellOutput, NamesAShellCanAssign) {
  for (const char* name : {"a", "_", "_x1", "Name_2", "HEX"})
    EXPECT_TRUE(isShellName(name)) << name;
  for (const char* name : {"", "1a", "user-id", "a b", "a.b", "é", "a=b", "$a"})
    EXPECT_FALSE(isShellName(name)) << name;
}

TEST(JsonOutput, EscapesWhatJsonReservesAndEverythingBeyondAscii) {
  const struct Row {
    const char* label;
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
      // Any other byte above 127 stands for the character of its number.
      {"a lone Latin-1 byte", "caf\xe9", R"("caf\u00e9")"},
      {"a sequence cut short", "\xe2\x82", R"("\u00e2\u0082")"},
      {"an overlong form", "\xc0\xaf", R"("\u00c0\u00af")"},
      {"an encoded surrogate", "\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
      {"a continuation byte alone", "\x80x", R"("\u0080x")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(jsonString(row.value), row.json);
  }
}

TEST(JsonOutput, OneObjectInFieldOrder) {
  EXPECT_EQ(jsonObject({}), "{}\n");
  NamedValues values{{"zeta", "1"}, {"alpha", ""}, {"we\"ird", "a\nb"}};
  EXPECT_EQ(jsonObject(values), R"({"zeta":"1","alpha":"","we\"ird":"a\nb"})"
                                "\n");
}

} // namespace
