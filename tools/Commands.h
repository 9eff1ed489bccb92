// SPDX-License-Identifier: MIT
// The commands of the scrpanel program. Each gets the words that follow its
// name on the command line and returns the program's exit status.
#ifndef SCRPANEL_TOOLS_COMMANDS_H
#define SCRPANEL_TOOLS_COMMANDS_H

#include <string>
#include <vector>

namespace scrpanel::tools {

// scrpanel dump [--first-panel] [-o FILE] FILE
int dumpCommand(const std::vector<std::string>& arguments);
// scrpanel run [OPTIONS] FILE
int runCommand(const std::vector<std::string>& arguments);
// scrpanel preview [OPTIONS] FILE
int previewCommand(const std::vector<std::string>& arguments);
// scrpanel lint [--var NAME=VALUE]... [--vars FILE]... [--werror] FILE...
int lintCommand(const std::vector<std::string>& arguments);
// scrpanel describe [--key ATTR=VALUE] [--range] FILE NAME
int describeCommand(const std::vector<std::string>& arguments);

} // namespace scrpanel::tools

#endif
