// SPDX-License-Identifier: MIT
#include "ProcedurePath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace scrpanel::tools {

namespace {

// Turns the procedure name a button gives into one resolved path and, when it is refused, the
// reason. resolveProcedure first judges the spelling of the name, then tries it under the panel's
// folder with these endings in turn, the bare name first; the first entry that is not a folder
// settles the answer. Containment is tested on path text, which works because both sides went
// through realPath, while the panel itself is recognised by device and inode, so another link to
// it counts too.
const char* const extensions[] = {"", ".rexx", ".rex", ".cmd", ".rx"};

// "/a/p" gives "/a" and "p" gives ".". For "/p" the slash is at 0 and the cut would be empty, so
// the root is answered by itself.
std::string folderOf(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// The path with every link resolved, or "" (errno says why).
std::string realPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it must go back through
  // free.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved)
    return "";
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// Compares whole components: "a/../b" matches, "a..b" does not. After a trailing slash `at` equals
// the size, which compare still accepts as an empty component.
bool hasDotDot(const std::string& name) {
  std::size_t at = 0;
  while (at <= name.size()) {
    std::size_t end = name.find('/', at);
    if (end == std::string::npos)
      end = name.size();
    if (name.compare(at, end - at, "..") == 0)
      return true;
    at = end + 1;
  }
  return false;
}

bool inside(const std::string& path, const std::string& folder) {
  // The closing slash keeps "/p/ab" from counting as inside "/p/a"; the root already ends in one.
  // The folder itself is not inside, as the path must be longer than the prefix.
  const std::string prefix = folder == "/" ? folder : folder + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// Whether the file at `path` is the panel: the file panelFile names, or
// the one the panel was read from.
bool isThePanel(const std::string& path, const std::string& panelFile, const FileIdentity& panel) {
  struct stat file {
  }, named{};
  if (::stat(path.c_str(), &file) != 0)
    return false;
  if (panel.known && file.st_dev == panel.device && file.st_ino == panel.inode)
    return true;
  // The name is tried as well, since the identity may be unknown, as for a pipe, or belong to
  // another file than the one the name leads to now.
  return ::stat(panelFile.c_str(), &named) == 0 && file.st_dev == named.st_dev &&
         file.st_ino == named.st_ino;
}

} // namespace

FileIdentity identityOf(int descriptor) {
  FileIdentity identity;
  struct stat status {};
  if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
    identity = {true, status.st_dev, status.st_ino};
  return identity;
}

ProcedurePath resolveProcedure(const std::string& name, const std::string& panelFile,
                               const FileIdentity& panel) {
  ProcedurePath found;
  if (name.empty()) {
    found.problem = "is empty";
    return found;
  }
  // The system calls take c_str() and would stop at the NUL, looking up a shorter name than the
  // one judged here.
  if (name.find('\0') != std::string::npos) {
    found.problem = "holds a NUL byte";
    return found;
  }
  if (name[0] == '/') {
    found.path = name;
    found.leavesFolder = true;
    found.problem = "is an absolute path; only procedures in the panel's folder run";
    return found;
  }
  if (hasDotDot(name)) {
    found.path = name;
    found.leavesFolder = true;
    found.problem = "goes up with '..'; only procedures in the panel's folder run";
    return found;
  }
  const std::string folder = realPath(folderOf(panelFile));
  if (folder.empty()) {
    found.problem =
        std::string("cannot be looked for: the panel's folder: ") + std::strerror(errno);
    return found;
  }
  // A folder of the name does not hide a procedure of the name with an
  // extension; it is reported only when no file is found.
  std::string folderFound;
  for (const char* extension : extensions) {
    const std::string candidate = folder + "/" + name + extension;
    struct stat status {};
    // lstat sees the link itself, so a dangling link ends the search with its own message instead
    // of being passed over for the next extension.
    if (::lstat(candidate.c_str(), &status) != 0)
      continue;
    if (S_ISDIR(status.st_mode)) {
      if (folderFound.empty())
        folderFound = realPath(candidate);
      continue;
    }
    found.path = realPath(candidate);
    if (found.path.empty()) { // a link that leads nowhere
      found.path = candidate;
      found.problem = "is a symbolic link to nothing";
      return found;
    }
    // The problem stays empty when none of these tests applies, and that is what lets the file
    // run. The last test needs a new stat because `status` may still describe a link.
    if (!inside(found.path, folder)) {
      found.leavesFolder = true;
      found.problem = "leads out of the panel's folder to " + found.path;
    } else if (isThePanel(found.path, panelFile, panel)) {
      found.problem = "is the panel file itself";
    } else if (::stat(found.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      found.problem = "is not a regular file";
    }
    return found;
  }
  // A name like "." resolves to the panel's folder itself, which is not inside it, and so gets the
  // general answer below.
  if (!folderFound.empty() && inside(folderFound, folder)) {
    found.path = folderFound;
    found.problem = "is not a regular file";
    return found;
  }
  found.path = folder + "/" + name;
  found.problem = "is not in the panel's folder " + folder;
  return found;
}

std::string shownProcedurePath(const std::string& path) {
  // getcwd answers the folder with its links resolved, as the path is.
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr)
    return path;
  std::string folder(buffer);
  // With the slash added, "/home/p/a.rexx" seen from "/home/p" is shown as "a.rexx"; the root must
  // not become "//".
  if (folder != "/")
    folder += '/';
  if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
    return path.substr(folder.size());
  return path;
}

} // namespace scrpanel::tools
