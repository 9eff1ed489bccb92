// SPDX-License-Identifier: MIT
#include "VariableOptions.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace scrpanel::tools {

bool VariableOptions::take(const std::vector<std::string>& arguments, std::size_t* index,
                           std::string* problem) {
  const std::string& word = arguments[*index];
  bool file;
  std::string operand;
  if (word == "--var" || word == "--vars") {
    file = word == "--vars";
    if (*index + 1 == arguments.size()) {
      *problem = "option '" + word + (file ? "' needs a file name" : "' needs NAME=VALUE");
      return true;
    }
    operand = arguments[++*index];
  } else if (word.rfind("--var=", 0) == 0) {
    file = false;
    operand = word.substr(6);
  } else if (word.rfind("--vars=", 0) == 0) {
    file = true;
    operand = word.substr(7);
  } else {
    return false;
  }
  if (file) {
    *problem = operand.empty() ? "option '--vars' needs a file name" : readFile(operand);
    return true;
  }
  *problem = assign(operand);
  if (!problem->empty())
    *problem = "option '--var': " + *problem;
  return true;
}

const std::string* VariableOptions::find(std::string_view name) const {
  auto found = last_.find(std::string(name));
  return found == last_.end() ? nullptr : &assignments_[found->second].value;
}

void VariableOptions::fill(VariableMap* map) const {
  for (const auto& [name, position] : last_) {
    IString key(name);
    IString value(assignments_[position].value);
    if (XVariable* variable = map->find(key))
      variable->setValue(value);
    else
      map->add(XVariable(key, value));
  }
}

std::string VariableOptions::assign(std::string_view assignment) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string_view::npos)
    return "'" + std::string(assignment) + "' is not NAME=VALUE";
  if (equals == 0)
    return "'" + std::string(assignment) + "' has no name before '='";
  VariableAssignment made{std::string(assignment.substr(0, equals)),
                          std::string(assignment.substr(equals + 1))};
  last_[made.name] = assignments_.size();
  assignments_.push_back(std::move(made));
  return "";
}

std::string VariableOptions::readFile(const std::string& fileName) {
  // A directory opens as a stream too, and reads as nothing.
  struct stat status;
  if (::stat(fileName.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    return "cannot open " + fileName + ": " + std::strerror(EISDIR);
  errno = 0;
  std::ifstream input(fileName, std::ios::binary);
  if (!input)
    return "cannot open " + fileName + ": " + std::strerror(errno ? errno : ENOENT);
  const std::string content((std::istreambuf_iterator<char>(input)),
                            std::istreambuf_iterator<char>());
  if (input.bad())
    return "cannot read " + fileName + ": " + std::strerror(errno ? errno : EIO);
  std::size_t start = 0;
  for (unsigned long line = 1; start < content.size(); ++line) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos)
      end = content.size();
    std::string_view text(content.data() + start, end - start);
    start = end + 1;
    if (!text.empty() && text.back() == '\r')
      text.remove_suffix(1);
    if (text.empty() || text.front() == '#')
      continue;
    if (std::string problem = assign(text); !problem.empty())
      return fileName + ":" + std::to_string(line) + ": " + problem;
  }
  return "";
}

} // namespace scrpanel::tools
