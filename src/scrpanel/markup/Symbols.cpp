#include "scrpanel/markup/Symbols.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

const IString emptyValue("(empty)");
const IString undefinedValue("(not_defined)");

// One expansion in progress: the name whose value is being scanned, and the
// expansion that the reference to it was found in.
struct Expansion {
  const IString* name;
  const Expansion* outer;
};

// Text still to be scanned. The stack of segments reads top to bottom: a
// replacement is pushed on top of the rest of the text it was found in, so
// each segment's outer expansions lie below it.
struct Segment {
  const char* data;
  std::size_t size;
  std::size_t position;
  const Expansion* expansion;
  std::size_t remaining() const { return size - position; }
  const char* next() const { return data + position; }
};

bool isExpanding(const Expansion* expansion, const IString& name) {
  for (; expansion; expansion = expansion->outer)
    if (*expansion->name == name)
      return true;
  return false;
}

// Names are looked up in the environment in upper case. A name that holds a
// NUL or an equals sign cannot be an environment variable.
const char* environmentValue(const IString& name) {
  if (name.indexOf('\0') || name.indexOf('='))
    return nullptr;
  std::string upper(name.view());
  for (char& c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return std::getenv(upper.c_str());
}

class ReferenceExpander {
public:
  ReferenceExpander(const IString& text, VariableMap& variables)
      : variables_(variables),
        budget_(std::max<std::size_t>(std::size_t(16) << 20, 16 * text.length())) {
    stack_.push_back(Segment{text.data(), text.length(), 0, nullptr});
    result_.reserve(text.length());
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
  // Copies plain text to the result; false when the text is used up, true
  // with the opening percent sign consumed.
  bool copyUpToPercent() {
    while (!stack_.empty()) {
      Segment& top = stack_.back();
      const void* found = std::memchr(top.next(), '%', top.remaining());
      if (!found) {
        result_.append(top.next(), top.remaining());
        stack_.pop_back();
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
  // holds the closing sign stays on top.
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
      stack_.resize(i + 1);
      return true;
    }
    return false;
  }

  void copyRest() {
    for (std::size_t i = stack_.size(); i-- > 0;)
      result_.append(stack_[i].next(), stack_[i].remaining());
    stack_.clear();
  }

  void leaveAsWritten() {
    result_ += '%';
    result_ += name_;
    result_ += '%';
  }

  void replace() {
    const Expansion* around = stack_.back().expansion;
    if (isExpanding(around, name_))
      return leaveAsWritten();

    IString value;
    VariableMap::Cursor cursor(variables_);
    if (variables_.locateElementWithKey(name_, cursor)) {
      value = variables_.elementAt(cursor).value();
      if (value.length() == 0)
        value = emptyValue;
    } else if (const char* environment = environmentValue(name_)) {
      value = IString(environment);
    } else {
      value = undefinedValue;
    }

    if (value.length() > budget_)
      return leaveAsWritten();
    budget_ -= value.length();

    if (!value.indexOf('%')) {
      result_ += value; // nothing in it to scan again
      return;
    }
    names_.push_back(std::move(name_));
    expansions_.push_back(Expansion{&names_.back(), around});
    values_.push_back(std::move(value));
    const IString& pushed = values_.back();
    stack_.push_back(Segment{pushed.data(), pushed.length(), 0, &expansions_.back()});
  }

  VariableMap& variables_;
  std::size_t budget_;
  std::vector<Segment> stack_;
  std::deque<IString> names_;
  std::deque<IString> values_;
  std::deque<Expansion> expansions_;
  IString name_;
  IString result_;
};

struct Entity {
  const char* text;
  char replacement;
};

// The order matters: &amp; comes after &lt; and &gt; but before the rest.
constexpr Entity entities[] = {
    {"&lt;", '<'},    {"&lt.", '<'},    {"&gt;", '>'},    {"&gt.", '>'},    {"&amp;", '&'},
    {"&amp.", '&'},   {"&quot;", '"'},  {"&quot.", '"'},  {"&rbl;", ' '},   {"&rbl.", ' '},
    {"&pct;", '%'},   {"&pct.", '%'},   {"&accel.", '~'}, {"&accel;", '~'},
};

} // namespace

void processSymbols(IString* text, VariableMap* variables) {
  assert(text && variables && "processSymbols: text and map must be given");
  if (text->indexOf('%'))
    *text = ReferenceExpander(*text, *variables).run();
  if (!text->indexOf('&'))
    return;
  for (const Entity& entity : entities)
    text->change(entity.text, IString(entity.replacement));
}
