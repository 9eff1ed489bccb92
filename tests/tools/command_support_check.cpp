// SPDX-License-Identifier: MIT
// The program's shared helpers that every command's messages and output go
// through: control bytes shown visibly, the --max-*-bytes operands, and the
// walk over a command line.
#include "CommandLine.h"
#include "CommandSupport.h"
#include "VariableOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scrpanel::tools::appendVisibleText;
using scrpanel::tools::ReadLimitOptions;
using scrpanel::tools::visibleText;

TEST(VisibleText, ShowsControlBytesAndKeepsText) {
  struct Row {
    const char* what;
    // A std::string, not a C string, because one row holds a NUL. Its length of 7 is given by
    // hand: a, NUL, b, line feed, tab, carriage return and DEL.
    std::string text;
    // When true, line feeds and tabs stay as they are, while an escape byte is still shown as
    // \x1b.
    bool keepLayout;
    std::string shown;
  } rows[] = {
      {"plain ASCII", "Name: Ann", false, "Name: Ann"},
      {"an escape sequence that would set the title", "\x1b]0;owned\x07", false,
       "\\x1b]0;owned\\x07"},
      {"NUL, line feed, tab, carriage return and DEL", std::string("a\0b\n\t\r\x7f", 7), false,
       "a\\x00b\\x0a\\x09\\x0d\\x7f"},
      {"a whole document keeps line feeds and tabs", "a\n\tb\x1b", true, "a\n\tb\\x1b"},
      {"UTF-8 stays: two, three and four bytes", "caf\xc3\xa9 \xe5\xb1\xb1 \xf0\x9f\x99\x82", false,
       "caf\xc3\xa9 \xe5\xb1\xb1 \xf0\x9f\x99\x82"},
      {"a C1 control in UTF-8 (CSI)",
       "\xc2\x9b"
       "2J",
       false, "\\u009b2J"},
      {"U+00A0 is no control", "\xc2\xa0", false, "\xc2\xa0"},
      {"a lone C1 byte",
       "\x9b"
       "2J",
       false, "\\x9b2J"},
      {"a sequence cut short, then ASCII", "\xe5\xb1x", false, "\\xe5\\xb1x"},
      {"an overlong form and a surrogate", "\xc0\xaf\xed\xa0\x80", false,
       "\\xc0\\xaf\\xed\\xa0\\x80"},
      {"a sequence at the very end cut short", "ok\xf0\x9f\x99", false, "ok\\xf0\\x9f\\x99"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(visibleText(row.text, row.keepLayout), row.shown) << row.what;
    // Appended, the text before it stays as it was.
    std::string appended = "before\n";
    appendVisibleText(&appended, row.text, row.keepLayout);
    EXPECT_EQ(appended, "before\n" + row.shown) << row.what;
  }
}

// A valid row compares both limits, so the one it does not name must keep its default: 64 MiB for
// a line, 1 GiB for a file. Units count in 1024s, so 512K is 524288 bytes.
TEST(ReadLimitOptions, TakesByteCountsWithUnits) {
  struct Row {
    std::vector<std::string> words;
    bool valid;
    std::size_t lineBytes;
    unsigned long long fileBytes;
  } rows[] = {
      {{"--max-line-bytes", "100"}, true, 100, 1ULL << 30},
      {{"--max-line-bytes=512K"}, true, 512 << 10, 1ULL << 30},
      {{"--max-file-bytes", "2G"}, true, std::size_t(64) << 20, 2ULL << 30},
      {{"--max-file-bytes=3M"}, true, std::size_t(64) << 20, 3ULL << 20},
      {{"--max-line-bytes", "0"}, false, 0, 0},
      {{"--max-line-bytes", "12X"}, false, 0, 0},
      {{"--max-line-bytes", "-5"}, false, 0, 0},
      {{"--max-file-bytes", "99999999999G"}, false, 0, 0},
      {{"--max-line-bytes"}, false, 0, 0},
  };
  for (const Row& row : rows) {
    ReadLimitOptions limits;
    // take() leaves the index on the last word it used: 1 after "--max-line-bytes 100", but 0
    // after the joined "--max-line-bytes=512K".
    std::size_t index = 0;
    std::string problem;
    // True means only that the option is one of its own. A bad or absent value also gives true and
    // is told through the problem text.
    ASSERT_TRUE(limits.take(row.words, &index, &problem)) << row.words[0];
    EXPECT_EQ(problem.empty(), row.valid) << row.words.back() << ": " << problem;
    EXPECT_EQ(index, row.words.size() - 1) << row.words.back();
    // After a refused value the limits are not compared, so the zeros in those rows are mere
    // fillers.
    if (row.valid) {
      EXPECT_EQ(limits.lineBytes, row.lineBytes) << row.words.back();
      EXPECT_EQ(limits.fileBytes, row.fileBytes) << row.words.back();
    }
  }
  ReadLimitOptions limits;
  std::size_t index = 0;
  std::string problem;
  // A name that only resembles its options is not taken, and false lets the caller tell that apart
  // from a bad value.
  EXPECT_FALSE(limits.take({"--max-lines"}, &index, &problem));
}

// One command line as every command reads it: a flag, an option with a value
// (apart or joined), a taker of several words, "--" and "-".
TEST(CommandLineWalk, OptionsOperandsAndMistakes) {
  struct Row {
    std::vector<std::string> words;
    const char* outcome; // "operands|focus|batch|var" or the message
  } rows[] = {
      {{"a", "--batch", "--focus", "f"}, "a|f|1|"},
      {{"--focus=x=y", "a"}, "a|x=y|0|"},
      {{"--focus="},
       "|"
       "|0|"},
      {{"--", "--batch", "-"},
       "--batch,-|"
       "|0|"},
      {{"-", "--var", "n=v", "b"}, "-,b||0|v"},
      {{"-h", "--bogus"}, "help"},
      {{"--bogus", "-h"}, "scrpanel t: unknown option '--bogus' (see 'scrpanel t --help')\n"},
      {{"--batch=1"}, "scrpanel t: unknown option '--batch=1' (see 'scrpanel t --help')\n"},
      {{"a", "--focus"}, "scrpanel t: option '--focus' needs a name\n"},
      {{"--width", "0"}, "scrpanel t: --width needs 1 to 9, not '0'\n"},
      {{"--var", "novalue"}, "scrpanel t: option '--var': 'novalue' is not NAME=VALUE\n"},
  };
  for (const Row& row : rows) {
    // The handlers below write into these variables by reference, so each row starts with fresh
    // ones and a value from one row cannot show up in the next.
    std::string focus;
    bool batch = false;
    scrpanel::tools::VariableOptions variables;
    scrpanel::tools::CommandLine line("t");
    // A taker sees the whole word list and moves the index itself, which is how "--var n=v" uses
    // up two words.
    line.taker([&](const std::vector<std::string>& words, std::size_t* i, std::string* problem) {
          return variables.take(words, i, problem);
        })
        .flag("--batch", &batch)
        .value({"--focus"}, "a name",
               [&](const std::string& value) {
                 // The returned string is the complaint, and an empty one accepts the value.
                 // "--focus=x=y" arrives here as "x=y", split at the first equals sign.
                 focus = value;
                 return std::string();
               })
        .value({"--width"}, "a number", [](const std::string& value) {
          long width = 0;
          // "0" is a whole number but lies outside 1 to 9, so it gets the complaint. The parsed
          // width itself is not used.
          return scrpanel::tools::wholeNumberIn(value, 1, 9, &width)
                     ? std::string()
                     : "--width needs 1 to 9, not '" + value + "'";
        });
    std::vector<std::string> operands;
    bool help = false;
    testing::internal::CaptureStderr();
    const bool ok = line.parse(row.words, &operands, &help);
    const std::string message = testing::internal::GetCapturedStderr();
    std::string outcome;
    if (!ok) {
      // Words are read in order: "-h --bogus" ends as help before the unknown option is met, while
      // "--bogus -h" fails first.
      outcome = message;
    } else if (help) {
      outcome = "help";
    } else {
      for (const std::string& operand : operands)
        outcome += (outcome.empty() ? "" : ",") + operand;
      // A null pointer means that no --var set n, and the last part then stays empty.
      const std::string* value = variables.find("n");
      outcome += "|" + focus + "|" + (batch ? "1" : "0") + "|" + (value ? *value : "");
    }
    EXPECT_EQ(outcome, row.outcome) << row.words[0];
    // A message appears exactly when parse fails, so help and success must both leave standard
    // error empty.
    EXPECT_EQ(ok, message.empty()) << row.words[0];
  }
}

TEST(CommandLineWalk, OneFile) {
  const scrpanel::tools::CommandLine line("t");
  struct Row {
    std::vector<std::string> words;
    const char* outcome;
  } rows[] = {
      {{"a.SCR"}, "a.SCR"},
      {{}, "scrpanel t: no FILE given (usage: t FILE)\n"},
      {{"a", "b", "c"}, "scrpanel t: more than one FILE given: 'a' and 'b'\n"},
  };
  for (const Row& row : rows) {
    std::string file;
    bool help = false;
    testing::internal::CaptureStderr();
    const bool ok = line.parseOneFile(row.words, "t FILE", &file, &help);
    const std::string message = testing::internal::GetCapturedStderr();
    // Success is compared by the file name and failure by the message. With three operands the
    // message names just the first two.
    EXPECT_EQ(ok ? file : message, row.outcome);
  }
}

} // namespace
