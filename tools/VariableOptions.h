// SPDX-License-Identifier: MIT
// The options that give a panel's variables values on the command line:
// --var NAME=VALUE (repeatable) and --vars FILE, a file of NAME=VALUE lines.
// They may be mixed and repeated; a later assignment of a name wins over an
// earlier one, in command-line order.
//
// A --var assignment splits at its first "=". The name is what stands
// before it, exactly as written (letter case and blanks kept, since
// references look names up exactly) and not empty; the value is everything
// after it, also exactly, and may be empty.
//
// A --vars file holds what `scrpanel run` writes: NAME='VALUE' lines, which
// come back byte for byte. Each line that is not empty and does not start
// with "#" assigns to a name a shell can assign to (a letter or underscore,
// then letters, digits and underscores), then "=", then the value up to the
// end of the line outside quotes: '...' takes everything up to the next '
// as it is, line feeds included; "..." the same up to the next unescaped ",
// where a backslash before " \ $ ` keeps that character and one before a
// line feed continues the line; outside quotes a backslash keeps the next
// character. Nothing is expanded, and blanks outside quotes stay part of the
// value. A carriage return before a line end outside quotes belongs to the
// line end. Any other line is an error that names its line.
#ifndef SCRPANEL_TOOLS_VARIABLEOPTIONS_H
#define SCRPANEL_TOOLS_VARIABLEOPTIONS_H

#include "scrpanel/model/XVariable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scrpanel::tools {

struct VariableAssignment {
  std::string name;
  std::string value;
};

class VariableOptions {
public:
  // Takes arguments[*index] when it is one of the two options (also written
  // --var=NAME=VALUE and --vars=FILE) together with its operand, and leaves
  // *index on the last word taken. Answers false when the word is not one
  // of them. When it is, *problem is "" or says what is wrong, ready for
  // reportError; a --vars file is read at once, so a problem names it.
  bool take(const std::vector<std::string>& arguments, std::size_t* index, std::string* problem);

  // Every assignment taken, in command-line order, repeated names included.
  const std::vector<VariableAssignment>& assignments() const noexcept { return assignments_; }
  // The value assigned last to the name, or nullptr when none was.
  const std::string* find(std::string_view name) const;
  // Every value assigned to the name, in command-line order, one a line: what
  // a list that takes several values is given.
  std::string allValues(std::string_view name) const;
  // Gives each name its last value in the map: an existing variable gets it
  // with setValue (its previous value stays), a missing one is added.
  void fill(VariableMap* map) const;

private:
  // "" or what is wrong with the word.
  std::string assign(std::string_view assignment);
  std::string readFile(const std::string& fileName);
  // The assignments of a --vars file's content; "" or what is wrong,
  // naming the file and the line.
  std::string readAssignments(std::string_view content, const std::string& fileName);

  std::vector<VariableAssignment> assignments_;
  std::unordered_map<std::string, std::size_t> last_; // name -> its last assignment
};

} // namespace scrpanel::tools

#endif
