// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "CommandSupport.h"

namespace scrpanel::tools {

// Builds a table of options through chained calls, then walks a command's words against it.
// Options and takers are registered first; parse tries each word in turn as an operand, the end
// marker, a call for help, a taker's option and last an entry of the table. Callbacks run as soon
// as their word is reached, so a mistake further on leaves the earlier settings made. Pointers
// handed over at registration must stay valid until parse has run.
CommandLine& CommandLine::flag(std::initializer_list<const char*> names,
                               std::function<void()> set) {
  options_.push_back(Option{{names.begin(), names.end()}, std::move(set), nullptr, {}});
  return *this;
}

CommandLine& CommandLine::value(std::initializer_list<const char*> names, const char* needs,
                                ValueTaker take) {
  // The empty `set` marks an option with a value; parse tells the two kinds apart by it.
  options_.push_back(Option{{names.begin(), names.end()}, {}, needs, std::move(take)});
  return *this;
}

CommandLine& CommandLine::taker(Taker take) {
  takers_.push_back(std::move(take));
  return *this;
}

CommandLine& CommandLine::groups(std::vector<std::pair<std::string, bool>>* into) {
  // Both options append to one list, which keeps the order typed: "--enable A --disable A" gives
  // (A, true), then (A, false).
  for (const bool enable : {true, false})
    value({enable ? "--enable" : "--disable"}, "a value", [into, enable](const std::string& group) {
      into->emplace_back(group, enable);
      return std::string();
    });
  return *this;
}

const CommandLine::Option* CommandLine::find(const std::string& name) const {
  for (const Option& option : options_)
    for (const std::string& known : option.names)
      if (known == name)
        return &option;
  return nullptr;
}

bool CommandLine::fail(const std::string& problem) const {
  reportError(command_, problem);
  return false;
}

bool CommandLine::parse(const std::vector<std::string>& arguments,
                        std::vector<std::string>* operands, bool* help) const {
  *help = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // The size test makes an empty word and a lone "-" operands.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      operands->push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "-h" || word == "--help") {
      *help = true;
      return true;
    }
    bool taken = false;
    std::string problem;
    // Takers come before the table, so theirs wins over an equal name there. A taker moves i over
    // any value it uses, and the loop then steps past it.
    for (const Taker& take : takers_)
      if ((taken = take(arguments, &i, &problem)))
        break;
    if (taken) {
      if (!problem.empty())
        return fail(problem);
      continue;
    }
    // A long option's value may be joined to it: --focus=NAME.
    std::string name = word, value;
    const std::size_t equals = word.find('=');
    const bool joined = word.rfind("--", 0) == 0 && equals != std::string::npos;
    if (joined) {
      name = word.substr(0, equals);
      value = word.substr(equals + 1);
    }
    const Option* option = find(name);
    // A flag takes no value, so "--json=yes" is reported as unknown even where "--json" is a flag.
    if (!option || (joined && option->set))
      return fail("unknown option '" + word + "' (see 'scrpanel " + command_ + " --help')");
    if (option->set) {
      option->set();
      continue;
    }
    if (!joined) {
      if (i + 1 == arguments.size())
        return fail("option '" + name + "' needs " + option->needs);
      // The next word is the value whatever it looks like, even if it starts with a dash.
      value = arguments[++i];
    }
    if (std::string wrong = option->take(value); !wrong.empty())
      return fail(wrong);
  }
  return true;
}

bool CommandLine::parseOneFile(const std::vector<std::string>& arguments, const char* usage,
                               std::string* file, bool* help) const {
  std::vector<std::string> operands;
  if (!parse(arguments, &operands, help))
    return false;
  // Help leaves *file untouched, so callers must look at *help before using it.
  if (*help)
    return true;
  if (operands.size() > 1)
    return fail("more than one FILE given: '" + operands[0] + "' and '" + operands[1] + "'");
  if (operands.empty())
    return fail(std::string("no FILE given (usage: ") + usage + ")");
  *file = operands[0];
  return true;
}

bool wholeNumberIn(const std::string& text, long least, long most, long* value) {
  // Signs and spaces are refused here, and eighteen digits fit a 64-bit long, so the conversion
  // below cannot overflow.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long number = std::stol(text);
  if (number < least || number > most)
    return false;
  *value = number;
  return true;
}

} // namespace scrpanel::tools
