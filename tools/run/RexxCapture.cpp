// SPDX-License-Identifier: MIT
#include "run/RexxCapture.h"

#include "scrpanel/markup/RexxBridge.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace scrpanel::tools::run {

namespace {

// A file with no name (gone once closed) that takes the procedure's output.
// A pipe could fill up while nobody reads it and stop the procedure.
int scratchFile() {
  const char* folder = std::getenv("TMPDIR");
  std::string where = folder && *folder ? folder : "/tmp";
  int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT))
    return fd;
  std::string name = where + "/scrpanel-rexx-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0)
    ::unlink(name.c_str());
  return fd;
}

void flushAll() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

// Descriptors 0 to 2 as they were, and put back however the call ends.
class SavedDescriptors {
public:
  bool save() {
    for (int fd = 0; fd < 3; ++fd) {
      const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (copy < 0 && errno != EBADF)
        return false;
      saved_[fd] = copy < 0 ? wasClosed : copy; // a closed descriptor stays closed
    }
    return true;
  }
  ~SavedDescriptors() {
    flushAll();
    for (int fd = 0; fd < 3; ++fd) {
      if (saved_[fd] >= 0) {
        ::dup2(saved_[fd], fd);
        ::close(saved_[fd]);
      } else if (saved_[fd] == wasClosed) {
        ::close(fd);
      }
    }
  }

private:
  static constexpr int notSaved = -2;
  static constexpr int wasClosed = -1;
  std::array<int, 3> saved_{notSaved, notSaved, notSaved};
};

std::string readBack(int fd, std::size_t limit) {
  std::string text;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size <= 0)
    return text;
  const off_t from = static_cast<std::size_t>(size) > limit ? size - static_cast<off_t>(limit) : 0;
  text.resize(static_cast<std::size_t>(size - from));
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::pread(fd, text.data() + got, text.size() - got, from + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

} // namespace

CapturedCall callRexxCaptured(const IString& procedure, const IString& argumentSpecification,
                              IString* result, VariableMap* variables, std::size_t limit) {
  CapturedCall call;
  const int output = scratchFile();
  if (output < 0) {
    call.problem =
        std::string("cannot make a file for the procedure's output: ") + std::strerror(errno);
    return call;
  }
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nothing < 0) {
    call.problem = std::string("cannot open /dev/null: ") + std::strerror(errno);
    ::close(output);
    return call;
  }
  flushAll();
  {
    SavedDescriptors saved;
    if (!saved.save() || ::dup2(nothing, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) {
      call.problem = std::string("cannot redirect the procedure's output: ") + std::strerror(errno);
    } else {
      call.returned = callRexx(procedure, argumentSpecification, result, variables);
    }
  } // the descriptors are back from here on
  call.written = readBack(output, limit);
  ::close(output);
  ::close(nothing);
  return call;
}

} // namespace scrpanel::tools::run
