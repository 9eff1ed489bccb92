// SPDX-License-Identifier: MIT
// The options that give a panel's variables values on the command line:
// --var NAME=VALUE (repeatable) and --vars FILE, a file of NAME=VALUE lines.
// They may be mixed and repeated; a later assignment of a name wins over an
// earlier one, in command-line order.
//
// An assignment splits at its first "=". The name is what stands before it,
// exactly as written (letter case and blanks kept, since references look
// names up exactly) and not empty; the value is everything after it, also
// exactly, and may be empty. In a file a line ends at a line feed, and a
// carriage return right before it belongs to the line end; empty lines and
// lines whose first character is "#" are skipped.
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
  // Gives each name its last value in the map: an existing variable gets it
  // with setValue (its previous value stays), a missing one is added.
  void fill(VariableMap* map) const;

private:
  // "" or what is wrong with the word.
  std::string assign(std::string_view assignment);
  std::string readFile(const std::string& fileName);

  std::vector<VariableAssignment> assignments_;
  std::unordered_map<std::string, std::size_t> last_; // name -> its last assignment
};

} // namespace scrpanel::tools

#endif
