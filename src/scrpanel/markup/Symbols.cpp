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
  IString text;
  std::size_t position = 0;
  IString name;          // whose value this is
  bool expanding = true; // false for the original text
  std::size_t remaining() const { return text.length() - position; }
  const char* next() const { return text.data() + position; }
};

class ReferenceExpander {
public:
  ReferenceExpander(IString text, const VariableMap& variables)
      : variables_(variables), budget_(budgetFor(text.length())) {
    result_.reserve(text.length());
    stack_.push_back(Segment{std::move(text), 0, IString(), false});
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
  void pop() {
    if (stack_.back().expanding)
      expanding_.erase(stack_.back().name.view());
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
    expanding_.clear();
  }

  void leaveAsWritten() {
    result_ += '%';
    result_ += name_;
    result_ += '%';
  }

  // The replacement for name_, as the lookup rules give it.
  IString valueOfName() const {
    if (const XVariable* variable = variables_.find(name_)) {
      IString value = variable->value();
      return value.length() ? value : emptyValue;
    }
    if (const char* environment = environmentValue(name_))
      return IString(environment);
    return undefinedValue;
  }

  void replace() {
    // The closing percent sign came out of the expansion of this very name:
    // expanding it again would repeat the same steps forever.
    if (!expanding_.empty() && expanding_.count(name_.view()))
      return leaveAsWritten();

    IString value = valueOfName();
    // References closed in the text as given are replaced whatever their
    // size: there are no more of them than percent signs in the text. Only
    // those closed inside replacements can multiply, and they share a budget.
    bool closedInText = stack_.size() == 1 && !stack_.back().expanding;
    if (!closedInText) {
      if (value.length() > budget_)
        return leaveAsWritten();
      budget_ -= value.length();
    }

    if (!value.indexOf('%')) {
      result_ += value; // nothing in it to scan again
      return;
    }
    // Deque elements stay where they are while others come and go, so the
    // set may hold views of the names inside them.
    stack_.push_back(Segment{std::move(value), 0, std::move(name_), true});
    expanding_.insert(stack_.back().name.view());
  }

  const VariableMap& variables_;
  std::size_t budget_;
  std::deque<Segment> stack_;
  std::unordered_set<std::string_view> expanding_;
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
  assert(text && variables && "processSymbols: text and map must be given");
  if (text->indexOf('%'))
    *text = ReferenceExpander(std::move(*text), *variables).run();
  if (!text->indexOf('&'))
    return;
  for (const Entity& entity : entities)
    text->change(entity.text, IString(entity.replacement));
}
