// SPDX-License-Identifier: MIT
#include "VariableOptions.h"
#include "CommandSupport.h"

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

std::string VariableOptions::allValues(std::string_view name) const {
  std::string all;
  bool first = true;
  for (const VariableAssignment& assignment : assignments_) {
    if (assignment.name != name)
      continue;
    all += (first ? "" : "\n") + assignment.value;
    first = false;
  }
  return all;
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

namespace {

bool isShellNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isShellNameCharacter(char c) {
  return isShellNameStart(c) || (c >= '0' && c <= '9');
}

// The form run writes control bytes in for a terminal, "$(printf '\ooo...')"
// with an octal escape per byte, read back as those bytes, so that values
// copied from the terminal read back as eval takes them. At `*at`, the
// opening double quote; false, with nothing read, for anything else in
// double quotes, which is taken as it stands.
bool readPrintfBytes(std::string_view content, std::size_t* at, std::string* value) {
  constexpr std::string_view opening = "\"$(printf '", closing = "')\"";
  std::size_t i = *at;
  if (content.substr(i, opening.size()) != opening)
    return false;
  i += opening.size();
  std::string bytes;
  const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  while (i + 4 <= content.size() && content[i] == '\\' && isOctal(content[i + 1]) &&
         isOctal(content[i + 2]) && isOctal(content[i + 3])) {
    const int byte =
        (content[i + 1] - '0') * 64 + (content[i + 2] - '0') * 8 + (content[i + 3] - '0');
    if (byte > 0xFF)
      return false;
    bytes += static_cast<char>(byte);
    i += 4;
  }
  if (bytes.empty() || content.substr(i, closing.size()) != closing)
    return false;
  value->append(bytes);
  *at = i + closing.size();
  return true;
}

} // namespace

std::string VariableOptions::readAssignments(std::string_view content,
                                             const std::string& fileName) {
  const std::size_t size = content.size();
  std::size_t at = 0;
  unsigned long line = 1;
  const auto where = [&](unsigned long number) {
    return fileName + ":" + std::to_string(number) + ": ";
  };
  while (at < size) {
    const std::size_t lineEnd = std::min(content.find('\n', at), size);
    std::string_view text = content.substr(at, lineEnd - at);
    if (!text.empty() && text.back() == '\r')
      text.remove_suffix(1);
    if (text.empty() || text.front() == '#') {
      at = lineEnd + 1;
      ++line;
      continue;
    }
    std::size_t nameEnd = 0;
    while (nameEnd < text.size() && isShellNameCharacter(text[nameEnd]))
      ++nameEnd;
    if (nameEnd == 0 || !isShellNameStart(text[0]) || nameEnd == text.size() ||
        text[nameEnd] != '=')
      return where(line) + "'" + std::string(text.substr(0, 60)) +
             "' is not NAME=VALUE with a name a shell can assign to";
    VariableAssignment made{std::string(text.substr(0, nameEnd)), {}};
    // The value: up to the line end outside quotes, as a shell reads a
    // word, but without expanding anything and with blanks kept.
    std::size_t i = at + nameEnd + 1;
    std::string& value = made.value;
    bool quoted = false; // a quoted part has been read
    while (i < size && content[i] != '\n') {
      const char c = content[i];
      // A shell would take what follows the blank as another word, such as
      // a second assignment: refused rather than read into the value.
      if (quoted && (c == ' ' || c == '\t'))
        return where(line) + "a blank follows a quoted part of the value of " + made.name +
               ": one NAME=VALUE a line, with blanks inside the quotes";
      if (c == '\'') {
        const std::size_t close = content.find('\'', i + 1);
        if (close == std::string_view::npos)
          return where(line) + "the quote ' is not closed";
        for (std::size_t k = i + 1; k < close; ++k)
          line += content[k] == '\n';
        value.append(content.data() + i + 1, close - i - 1);
        i = close + 1;
        quoted = true;
      } else if (c == '"' && readPrintfBytes(content, &i, &value)) {
        quoted = true;
      } else if (c == '"') {
        const unsigned long opened = line;
        ++i;
        while (i < size && content[i] != '"') {
          if (content[i] == '\\' && i + 1 < size &&
              std::string_view("\"\\$`\n").find(content[i + 1]) != std::string_view::npos) {
            ++i;
            if (content[i] == '\n') { // a line continued
              ++line;
              ++i;
              continue;
            }
          }
          line += content[i] == '\n';
          value += content[i++];
        }
        if (i == size)
          return where(opened) + "the quote \" is not closed";
        ++i;
        quoted = true;
      } else if (c == '\\' && i + 1 < size) {
        if (content[i + 1] == '\n') // a line continued
          ++line;
        else
          value += content[i + 1];
        i += 2;
      } else if (c == '\r' && i + 1 < size && content[i + 1] == '\n') {
        ++i; // part of the line end
      } else {
        value += c;
        ++i;
      }
    }
    last_[made.name] = assignments_.size();
    assignments_.push_back(std::move(made));
    at = i + 1;
    ++line;
  }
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
  // A --vars file is bounded like a panel file, so that /dev/zero ends with
  // a message instead of exhausting memory.
  const unsigned long long limit = ReadLimitOptions().fileBytes;
  std::string content;
  char block[1 << 16];
  while (input.read(block, sizeof block) || input.gcount() > 0) {
    content.append(block, static_cast<std::size_t>(input.gcount()));
    if (content.size() > limit)
      return fileName + ": the file holds more than " + std::to_string(limit) + " bytes";
  }
  if (input.bad())
    return "cannot read " + fileName + ": " + std::strerror(errno ? errno : EIO);
  return readAssignments(content, fileName);
}

} // namespace scrpanel::tools
