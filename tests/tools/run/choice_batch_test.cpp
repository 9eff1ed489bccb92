// SPDX-License-Identifier: MIT
// `scrpanel run --batch` on lists and checkboxes: values given with --var
// (repeated for a checklist) and --vars, what is refused and why, and the
// shell and JSON forms of a checklist's values.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string panel = SCRPANEL_TEST_DATA "/tools/run/choices.SCR";

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string contentOf(const std::string& file) {
  std::ifstream input(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// `scrpanel run --batch ARGUMENTS choices.SCR`, without a terminal.
Ran runBatch(const std::vector<std::string>& arguments) {
  char folder[] = "/tmp/scrpanel-choices-XXXXXX";
  const std::string work = ::mkdtemp(folder);
  std::vector<std::string> words{SCRPANEL_PROGRAM, "run", "--batch"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.push_back(panel);
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (work + "/out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (work + "/err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  Ran ran;
  pid_t child;
  if (posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ) == 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ran.out = contentOf(work + "/out");
  ran.err = contentOf(work + "/err");
  std::remove((work + "/out").c_str());
  std::remove((work + "/err").c_str());
  ::rmdir(work.c_str());
  return ran;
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
