// SPDX-License-Identifier: MIT
// The words after a command's name, walked the same way by every command:
// flags ("--json"), options with a value ("--focus NAME" or "--focus=NAME"),
// "--" ending the options, and operands ("-" alone is one: standard input).
// -h and --help end the walk. The first mistake is reported in the
// command's name and ends it too.
#ifndef SCRPANEL_TOOLS_COMMANDLINE_H
#define SCRPANEL_TOOLS_COMMANDLINE_H

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace scrpanel::tools {

class CommandLine {
public:
  // Takes arguments[*index] when it is one of its options, with whatever
  // follows it, leaving *index on the last word taken; false when the word
  // is none of them, else *problem is "" or what is wrong (VariableOptions,
  // ReadLimitOptions).
  using Taker =
      std::function<bool(const std::vector<std::string>&, std::size_t* index, std::string*)>;
  // "" when the value is taken, else what is wrong with it.
  using ValueTaker = std::function<std::string(const std::string& value)>;

  explicit CommandLine(const char* command) : command_(command) {}

  CommandLine& flag(std::initializer_list<const char*> names, std::function<void()> set);
  CommandLine& flag(const char* name, bool* set) {
    return flag({name}, [set] { *set = true; });
  }
  // `needs` completes "option '--NAME' needs …" when the value is missing.
  CommandLine& value(std::initializer_list<const char*> names, const char* needs, ValueTaker take);
  CommandLine& value(const char* name, std::string* into) {
    return value({name}, "a value", [into](const std::string& text) {
      *into = text;
      return std::string();
    });
  }
  CommandLine& taker(Taker take);
  // --enable GROUP and --disable GROUP, each added in turn: (GROUP, enable).
  CommandLine& groups(std::vector<std::pair<std::string, bool>>* into);

  // The operands in order. False after reporting a mistake; *help is set
  // when -h or --help came first.
  bool parse(const std::vector<std::string>& arguments, std::vector<std::string>* operands,
             bool* help) const;
  // The same for a command of one FILE operand; `usage` is the short usage
  // line the message for a missing FILE shows.
  bool parseOneFile(const std::vector<std::string>& arguments, const char* usage, std::string* file,
                    bool* help) const;

private:
  struct Option {
    std::vector<std::string> names;
    std::function<void()> set;   // a flag
    const char* needs = nullptr; // an option with a value
    ValueTaker take;
  };
  const Option* find(const std::string& name) const;
  bool fail(const std::string& problem) const;

  const char* command_;
  std::vector<Option> options_;
  std::vector<Taker> takers_;
};

// A whole number from `least` to `most`, written in decimal digits only.
bool wholeNumberIn(const std::string& text, long least, long most, long* value);

} // namespace scrpanel::tools

#endif
