// SPDX-License-Identifier: MIT
#include "scrpanel/markup/Symbols.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

const IString emptyValue("(empty)");
const IString undefinedValue("(not_defined)");

constexpr std::size_t minimumBudget = std::size_t(16) << 20;
constexpr std::size_t budgetFactor = 16;

std::size_t budgetFor(std::size_t length) {
  if (length > std::numeric_limits<std::size_t>::max() / budgetFactor)
    return std::numeric_limits<std::size_t>::max();
  return length * budgetFactor > minimumBudget ? length * budgetFactor : minimumBudget;
}

// Names are looked up in the environment in upper case. A name that holds a
// NUL or an equals sign cannot be an environment variable (getenv would
// match a prefix of some other entry).
const char* environmentValue(const IString& name) {
  if (name.indexOf('\0') || name.indexOf('='))
    return nullptr;
  std::string upper(name.view());
  for (char& c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return std::getenv(upper.c_str());
}

// Text still to be scanned: the value of one reference, or the original
// text at the bottom. Read from the top of the stack down, the segments are
// exactly what the straightforward algorithm would still have to scan: a
// replacement goes on top of the rest of the text it was found in. So the
// names of the segments on the stack are the expansions in progress.
struct Segment {
  static constexpr std::size_t noVariable = ~std::size_t(0);
  IString text;
  std::size_t position = 0;
  // Whose value this is: the variable's place in the map, or noVariable with
  // the name for a value from the environment. The original text has
  // neither.
  std::size_t variable = noVariable;
  IString environmentName;
  bool expanding = true; // false for the original text
  std::size_t remaining() const { return text.length() - position; }
  const char* next() const { return text.data() + position; }
};

class ReferenceExpander {
public:
  ReferenceExpander(IString text, const VariableMap& variables, SymbolBudget* shared)
      : variables_(variables), budget_(budgetFor(text.length())), shared_(shared) {
    result_.reserve(text.length());
    stack_.push_back(Segment{std::move(text), 0, Segment::noVariable, IString(), false});
  }

  IString run() {
    while (copyUpToPercent()) {
      if (!readName()) {
        // A lone percent sign: it stays, and so does everything after it.
        result_ += '%';
        copyRest();
        break;
      }
      replace();
    }
    return std::move(result_);
  }

private:
  // A shallow stack is searched for the variable; past this depth a mark
  // per variable of the map answers at once, however deep chains go.
  static constexpr std::size_t searchedDepth = 16;

  bool isExpanding(std::size_t variable) const {
    if (!marks_.empty())
      return marks_[variable];
    for (const Segment& segment : stack_)
      if (segment.variable == variable)
        return true;
    return false;
  }

  void push(Segment segment) {
    stack_.push_back(std::move(segment));
    Segment& top = stack_.back();
    if (top.variable == Segment::noVariable) {
      // Deque elements stay where they are while others come and go, so the
      // set may hold views of the names inside them.
      expandingInEnvironment_.insert(top.environmentName.view());
      return;
    }
    if (marks_.empty() && stack_.size() > searchedDepth) {
      marks_.assign(variables_.numberOfElements(), false);
      for (const Segment& segment : stack_)
        if (segment.expanding && segment.variable != Segment::noVariable)
          marks_[segment.variable] = true;
    } else if (!marks_.empty()) {
      marks_[top.variable] = true;
    }
  }

  void pop() {
    const Segment& top = stack_.back();
    if (top.expanding) {
      if (top.variable == Segment::noVariable)
        expandingInEnvironment_.erase(top.environmentName.view());
      else if (!marks_.empty())
        marks_[top.variable] = false;
    }
    stack_.pop_back();
  }

  // Copies plain text to the result; false when the text is used up, true
  // with the opening percent sign consumed.
  bool copyUpToPercent() {
    while (!stack_.empty()) {
      Segment& top = stack_.back();
      const void* found = std::memchr(top.next(), '%', top.remaining());
      if (!found) {
        result_.append(top.next(), top.remaining());
        pop();
        continue;
      }
      std::size_t length = static_cast<const char*>(found) - top.next();
      result_.append(top.next(), length);
      top.position += length + 1;
      return true;
    }
    return false;
  }

  // Collects the name up to the closing percent sign, which may lie in a
  // segment further down. Segments passed through are used up; the one that
  // holds the closing sign ends up on top.
  bool readName() {
    name_ = IString();
    for (std::size_t i = stack_.size(); i-- > 0;) {
      Segment& segment = stack_[i];
      const void* found = std::memchr(segment.next(), '%', segment.remaining());
      if (!found) {
        name_.append(segment.next(), segment.remaining());
        continue;
      }
      std::size_t length = static_cast<const char*>(found) - segment.next();
      name_.append(segment.next(), length);
      segment.position += length + 1;
      while (stack_.size() > i + 1)
        pop();
      return true;
    }
    return false;
  }

  void copyRest() {
    for (std::size_t i = stack_.size(); i-- > 0;)
      result_.append(stack_[i].next(), stack_[i].remaining());
    stack_.clear();
    expandingInEnvironment_.clear();
    marks_.clear();
  }

  void leaveAsWritten() {
    result_ += '%';
    result_ += name_;
    result_ += '%';
  }

  void replace() {
    // A closing percent sign that came out of the expansion of this very
    // name: expanding it again would repeat the same steps forever.
    IString value;
    std::size_t variable = Segment::noVariable;
    if (const XVariable* found = variables_.find(name_)) {
      variable = variables_.positionOf(found);
      if (isExpanding(variable))
        return leaveAsWritten();
      value = found->value();
      if (!value.length())
        value = emptyValue;
    } else if (const char* environment = environmentValue(name_)) {
      if (!expandingInEnvironment_.empty() && expandingInEnvironment_.count(name_.view()))
        return leaveAsWritten();
      value = IString(environment);
    } else {
      value = undefinedValue;
    }

    // References closed in the text as given are replaced whatever their
    // size: there are no more of them than percent signs in the text. Only
    // those closed inside replacements can multiply, and they share a budget.
    bool closedInText = stack_.size() == 1 && !stack_.back().expanding;
    if (!closedInText) {
      if (value.length() > budget_)
        return leaveAsWritten();
      budget_ -= value.length();
    }
    if (shared_ && !shared_->take(value.length()))
      return leaveAsWritten();

    if (!value.indexOf('%')) {
      result_ += value; // nothing in it to scan again
      return;
    }
    IString environmentName = variable == Segment::noVariable ? std::move(name_) : IString();
    push(Segment{std::move(value), 0, variable, std::move(environmentName), true});
  }

  const VariableMap& variables_;
  std::size_t budget_;
  SymbolBudget* shared_;
  std::deque<Segment> stack_;
  std::vector<bool> marks_; // by place in the map, once the stack is deep
  std::unordered_set<std::string_view> expandingInEnvironment_;
  IString name_;
  IString result_;
};

struct Entity {
  const char* text;
  char replacement;
};

// The order matters: &amp; comes after &lt; and &gt; but before the rest.
constexpr Entity entities[] = {
    {"&lt;", '<'},  {"&lt.", '<'},   {"&gt;", '>'},    {"&gt.", '>'},    {"&amp;", '&'},
    {"&amp.", '&'}, {"&quot;", '"'}, {"&quot.", '"'},  {"&rbl;", ' '},   {"&rbl.", ' '},
    {"&pct;", '%'}, {"&pct.", '%'},  {"&accel.", '~'}, {"&accel;", '~'},
};

} // namespace

void processSymbols(IString* text, VariableMap* variables) {
  processSymbols(text, variables, nullptr);
}

void processSymbols(IString* text, VariableMap* variables, SymbolBudget* budget) {
  assert(text && variables && "processSymbols: text and map must be given");
  if (text->indexOf('%'))
    *text = ReferenceExpander(std::move(*text), *variables, budget).run();
  if (!text->indexOf('&'))
    return;
  for (const Entity& entity : entities)
    text->change(entity.text, IString(entity.replacement));
}
