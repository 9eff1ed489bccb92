#include "CommandSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace scrpanel::tools {

namespace {

// 0 when the file opens for reading as a file, else the errno value.
int openError(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno;
  struct stat status;
  int error = ::fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  ::close(fd);
  return error;
}

} // namespace

void reportError(std::string_view command, std::string_view message) {
  std::cerr << "scrpanel";
  if (!command.empty())
    std::cerr << ' ' << command;
  std::cerr << ": " << message << std::endl;
}

std::string panelFileProblem(const std::string& name) {
  const int given = openError(name);
  // A directory opens as a stream too, so the reader reads nothing from it
  // and never tries the second name.
  if (given == 0 || given == EISDIR)
    return given == 0 ? "" : name + ": " + std::strerror(given);
  const std::string withExtension = name + ".SCR";
  const int second = openError(withExtension);
  if (second == 0)
    return "";
  // Name the second file only when it exists but cannot be read.
  if (second != ENOENT && second != ENOTDIR)
    return withExtension + ": " + std::strerror(second);
  return name + ": " + std::strerror(given);
}

void attachToStandardOutput(std::ofstream& stream) {
  stream.std::ios::rdbuf(std::cout.rdbuf());
  stream.clear();
}

} // namespace scrpanel::tools
