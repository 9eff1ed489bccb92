// SPDX-License-Identifier: MIT
// Runs the built `scrpanel run` as a child without a terminal, for tests of
// what it writes and how it ends.
#ifndef SCRPANEL_TESTS_TOOLS_RUN_RUNPROGRAM_H
#define SCRPANEL_TESTS_TOOLS_RUN_RUNPROGRAM_H

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace scrpanel::test {

struct Ran {
  int status = -1;
  std::string out, err, fd3;
};

inline std::string contentOf(const std::string& file) {
  std::ifstream input(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// Runs `scrpanel run ARGUMENTS` with standard input from /dev/null, standard
// output (or, with closedOutput, none), error and descriptor 3 to files, and
// no controlling terminal. With a shellPrefix, bash runs those commands first
// (a `ulimit`, a `trap`) and then the program in its own place.
inline Ran runProgram(const std::vector<std::string>& arguments, bool closedOutput = false,
                      const std::string& shellPrefix = "") {
  char folder[] = "/tmp/scrpanel-batch-XXXXXX";
  if (::mkdtemp(folder) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  const std::string work = folder;
  std::vector<std::string> words{SCRPANEL_PROGRAM, "run"};
  if (!shellPrefix.empty())
    words = {"/bin/bash", "-c", shellPrefix + "\nexec \"$0\" \"$@\"", SCRPANEL_PROGRAM, "run"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (closedOutput)
    posix_spawn_file_actions_addclose(&actions, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, (work + "/out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (work + "/err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 3, (work + "/fd3").c_str(),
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
  ran.fd3 = contentOf(work + "/fd3");
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return ran;
}

} // namespace scrpanel::test

#endif
