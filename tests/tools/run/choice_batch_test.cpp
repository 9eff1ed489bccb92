// SPDX-License-Identifier: MIT
// `scrpanel run --batch` on lists and checkboxes: values given with --var
// (repeated for a checklist) and --vars, what is refused and why, and the
// shell and JSON forms of a checklist's values.
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using scrpanel::test::Ran;
using scrpanel::test::runProgram;

const std::string panel = SCRPANEL_TEST_DATA "/tools/run/choices.SCR";

// `scrpanel run --batch ARGUMENTS choices.SCR`, without a terminal.
Ran runBatch(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"--batch"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.push_back(panel);
  return runProgram(words);
}

TEST(ChoiceBatch, ValuesInAndOut) {
  const struct Row {
    const char* label;
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  } rows[] = {
      {"as the file chooses", {}, 0, "fruit='b'\ntops='y'\ngift=''\nfast='express'\n", ""},
      {"a repeated --var chooses several, in item order",
       {"--var", "tops=z", "--var", "tops=x", "--var", "fruit=Cherry", "--var", "gift=yes", "--var",
        "fast="},
       0,
       "fruit='Cherry'\ntops='x\nz'\ngift='yes'\nfast=''\n",
       ""},
      {"a checklist is an array in JSON",
       {"--json", "--var", "tops=x", "--var", "tops=y"},
       0,
       "{\"fruit\":\"b\",\"tops\":[\"x\",\"y\"],\"gift\":\"\",\"fast\":\"express\"}\n",
       ""},
      {"refused values, each with its reason",
       {"--var", "fruit=kiwi", "--var", "tops=x", "--var", "tops=q", "--var", "fast=yes"},
       1,
       "",
       "fruit: 'kiwi' is not one of a, b, Cherry, d\n"
       "tops: 'q' is not one of x, y, z\n"
       "fast: 'yes' is not 'express' or empty\n"},
      {"nothing chosen",
       {"--var", "fruit=", "--var", "tops="},
       1,
       "",
       "fruit: is required\ntops: must have 1 to 2 items chosen, not 0\n"},
      {"too many chosen",
       {"--var", "tops=x", "--var", "tops=y", "--var", "tops=z"},
       1,
       "",
       "tops: must have 1 to 2 items chosen, not 3\n"},
      {"one of N takes one value",
       {"--var", "fruit=a", "--var", "fruit=b"},
       0,
       "fruit='b'\ntops='y'\ngift=''\nfast='express'\n",
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Ran ran = runBatch(row.arguments);
    EXPECT_EQ(ran.status, row.status);
    EXPECT_EQ(ran.out, row.out);
    EXPECT_EQ(ran.err, row.err);
  }
}

// What run writes, read back with --vars, chooses the same again: a
// checklist's values, one a line, inside the quotes.
TEST(ChoiceBatch, ItsOwnOutputReadsBack) {
  Ran first = runBatch({"--var", "tops=x", "--var", "tops=z", "--var", "gift=yes"});
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(first.out, "fruit='b'\ntops='x\nz'\ngift='yes'\nfast='express'\n");
  char name[] = "/tmp/scrpanel-choices-vars-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, first.out.data(), first.out.size()),
            static_cast<ssize_t>(first.out.size()));
  ::close(fd);
  Ran again = runBatch({"--vars", name});
  std::remove(name);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, first.out);
}

} // namespace
