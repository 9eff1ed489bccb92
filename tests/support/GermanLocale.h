// SPDX-License-Identifier: MIT
// A German locale (de_DE.UTF-8: decimal comma, its own character classes)
// for the test rows that must give the same answers whatever the host's
// locale.
//
//   TEST(Reading, NumbersIgnoreTheLocale) {
//     scrpanel::test::GermanLocale german;
//     if (!german.active())
//       GTEST_SKIP() << german.whyNot();
//     ... rows ...
//   }   // the previous locale is back
//
// An installed de_DE.UTF-8 is used when there is one. Otherwise the locale is
// generated with localedef from the system's locale sources into a private
// folder that LOCPATH names, kept for the other test programs of the same
// user (generating takes a few seconds). Only a machine without localedef or
// the sources (Debian's `locales` package) skips.
#ifndef SCRPANEL_TESTS_SUPPORT_GERMANLOCALE_H
#define SCRPANEL_TESTS_SUPPORT_GERMANLOCALE_H

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace scrpanel::test {

class GermanLocale {
public:
  static constexpr const char* name = "de_DE.UTF-8";

  // Switches the C locale (LC_ALL) and the global C++ locale to German.
  GermanLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    previousC_ = previous ? previous : "C";
    previousCpp_ = std::locale();
    if (!std::setlocale(LC_ALL, name)) {
      std::string folder = generatedFolder(whyNot_);
      if (folder.empty())
        return;
      ::setenv("LOCPATH", folder.c_str(), 1);
      if (!std::setlocale(LC_ALL, name)) {
        whyNot_ = "the generated " + std::string(name) + " in " + folder + " does not load";
        return;
      }
    }
    try {
      std::locale::global(std::locale(name));
    } catch (const std::runtime_error& error) {
      std::setlocale(LC_ALL, previousC_.c_str());
      whyNot_ = std::string("std::locale refuses ") + name + ": " + error.what();
      return;
    }
    active_ = true;
  }
  ~GermanLocale() {
    std::locale::global(previousCpp_);
    std::setlocale(LC_ALL, previousC_.c_str());
  }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  bool active() const noexcept { return active_; }
  // Why the locale could not be made, for the skip message.
  const std::string& whyNot() const noexcept { return whyNot_; }

private:
  // The folder that holds a generated de_DE.UTF-8, made once per user; empty
  // with the reason in `why` when it cannot be made.
  static std::string generatedFolder(std::string& why) {
    const char* temp = std::getenv("TMPDIR");
    std::string base = std::string(temp && *temp ? temp : "/tmp") + "/scrpanel-test-locales-" +
                       std::to_string(::getuid());
    std::string kept = base + "/" + name;
    struct stat status;
    if (::lstat(base.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == ::getuid() && (status.st_mode & 022) == 0 &&
        ::access((kept + "/LC_CTYPE").c_str(), R_OK) == 0)
      return base;
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
      why = "cannot make " + base;
      return {};
    }
    if (::lstat(base.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & 022) != 0) {
      why = base + " is not a private folder of this user";
      return {};
    }
    // Generate beside the final place and rename, so that test programs
    // running at the same time never see a half-written locale.
    std::string scratch = kept + ".partial." + std::to_string(::getpid());
    const char* arguments[] = {"localedef", "--quiet",       "-i",   "de_DE", "-f",
                               "UTF-8",     scratch.c_str(), nullptr};
    pid_t child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int failed = ::posix_spawnp(&child, "localedef", &actions, nullptr,
                                const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      why = "localedef cannot be run (install Debian's locales package)";
      return {};
    }
    int result = 0;
    while (::waitpid(child, &result, 0) < 0 && errno == EINTR) {
    }
    // localedef answers 1 for warnings about the sources while still
    // writing a usable locale; the check below is what counts.
    if (::access((scratch + "/LC_CTYPE").c_str(), R_OK) != 0) {
      why = "localedef could not make " + std::string(name) +
            " (are the locale sources of Debian's locales package installed?)";
      return {};
    }
    if (::rename(scratch.c_str(), kept.c_str()) != 0) // another test program got there first
      removeTree(scratch);
    return base;
  }

  static void removeTree(const std::string& folder) {
    ::nftw(
        folder.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }

  bool active_ = false;
  std::string whyNot_;
  std::string previousC_;
  std::locale previousCpp_;
};

} // namespace scrpanel::test

#endif
