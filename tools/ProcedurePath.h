// SPDX-License-Identifier: MIT
// Where the REXX procedure a button names is looked for: only in the folder
// of the panel file, so that a panel from elsewhere cannot run a procedure
// of its choosing anywhere else on the machine. `run` runs the path this
// gives, and `lint` reports it, so both name the same file.
//
// The name is taken relative to the panel's folder and may go into its
// subfolders. Refused: an empty name, an absolute path, a `..` component, a
// name that reaches a file outside the folder through a symbolic link, the
// panel file itself, and anything but a regular file. No search path takes
// part (neither the interpreter's macro folders nor PATH). A name that does
// not exist as given is tried with the extensions .rexx, .rex, .cmd and .rx,
// in that order.
#ifndef SCRPANEL_TOOLS_PROCEDUREPATH_H
#define SCRPANEL_TOOLS_PROCEDUREPATH_H

#include <string>

#include <sys/types.h>

namespace scrpanel::tools {

struct ProcedurePath {
  // The file to run: an absolute path with every symbolic link resolved.
  // Set also when the file is refused for leaving the folder or for being
  // the panel itself, so that a report can show where the name leads.
  std::string path;
  // "" when the file may run, else why not, as a clause ("is an absolute
  // path", "leads out of the panel's folder to /etc/x.rexx", ...).
  std::string problem;
  // The name reaches a file outside the panel's folder: an absolute path,
  // `..`, or a symbolic link.
  bool leavesFolder = false;
};

// The file a panel was read from, as the system tells files apart: what a
// panel read from standard input has of a name.
struct FileIdentity {
  bool known = false; // false for a pipe, or a descriptor that cannot be asked
  dev_t device = 0;
  ino_t inode = 0;
};
// The regular file open on `descriptor`.
FileIdentity identityOf(int descriptor);

// The procedure `name` as a button of the panel file `panelFile` names it;
// `panel`, when known, is the file the panel was read from, which is refused
// as well whatever name it goes by.
ProcedurePath resolveProcedure(const std::string& name, const std::string& panelFile,
                               const FileIdentity& panel = {});

// A resolved path as a person reads it on a status line: relative to the
// current folder when the file lies beneath it, else the absolute path.
std::string shownProcedurePath(const std::string& path);

} // namespace scrpanel::tools

#endif
