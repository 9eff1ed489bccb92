// SPDX-License-Identifier: MIT
#include "lint/AttributeWalk.h"

#include <map>

namespace scrpanel::tools {

namespace {

// The C library's white-space class, which separates a tag's words.
inline bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Changes ASCII letters only, so the result doesn't depend on the locale and other bytes pass
// through as they are.
std::string lowerCased(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// idle: no attribute is pending; named: a word gave a name and an "=" may still follow;
// awaitingValue: the "=" has been read; quoted: a double quote is open and further words extend
// the value.
enum class State { idle, named, awaitingValue, quoted };

class Walker {
public:
  explicit Walker(std::string_view inside) : inside_(inside) {}

  AttributeWalk run() {
    std::size_t at = 0;
    while (at < inside_.size() && isWhite(inside_[at]))
      ++at;
    // A closing tag loses the slashes at the very start of the inside.
    std::size_t start = 0;
    // Blanks are skipped only for this test. The stripping starts at offset 0, so "//a" loses both
    // slashes, while " /a" keeps its slash in the name word.
    if (at < inside_.size() && inside_[at] == '/')
      while (start < inside_.size() && inside_[start] == '/')
        ++start;
    bool first = true;
    for (std::size_t i = start; i < inside_.size();) {
      if (isWhite(inside_[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < inside_.size() && !isWhite(inside_[end]))
        ++end;
      if (!first) // the first word is the element's name
        consume(i, inside_.substr(i, end - i));
      first = false;
      i = end;
    }
    // Must come before store(), which sets the state back to idle.
    walk_.quotedAtEnd = state_ == State::quoted;
    if (state_ != State::idle)
      store();
    return std::move(walk_);
  }

private:
  void consume(std::size_t offset, std::string_view w) {
    if (state_ == State::quoted) {
      bool closes = w.find('"') != std::string_view::npos;
      // A run of white space between words becomes one space, which gets no piece. For the inside
      // e a="x  y" the value is "x y" with pieces {0,5} and {2,8}.
      pending_.value += ' ';
      std::string_view part = closes ? withoutOuterQuotes(offset, w) : w;
      append(offset, part);
      if (closes)
        store();
      return;
    }
    std::size_t e = w.find('=');
    if (e == std::string_view::npos) { // a plain word
      if (state_ == State::awaitingValue) {
        takeValue(offset, w);
      } else {
        if (state_ == State::named)
          store();
        name(offset, w);
        state_ = State::named;
      }
    } else if (w.size() == 1) { // a lone "="
      // In any other state a lone "=" is skipped.
      if (state_ == State::named)
        state_ = State::awaitingValue;
    } else if (e == 0) { // "=v": a value for the name there is, if any
      if (state_ != State::idle)
        takeValue(offset + 1, w.substr(1));
    } else {
      // A pending name ends here even after its "=": "a= b=c" stores a with an empty value, then b
      // with "c".
      if (state_ != State::idle)
        store();
      name(offset, w.substr(0, e));
      if (e + 1 == w.size())
        state_ = State::awaitingValue;
      else
        takeValue(offset + e + 1, w.substr(e + 1));
    }
  }

  void name(std::size_t offset, std::string_view s) {
    pending_ = WalkedAttribute{lowerCased(s), offset, {}, {}};
  }

  void takeValue(std::size_t offset, std::string_view v) {
    // Callers pass a non-empty v, which back() needs. A value that is just one double quote ends
    // with it and so opens nothing: it is stored empty, and the next word starts a new attribute.
    bool opensQuote = v.find('"') != std::string_view::npos && v.back() != '"';
    // Kept apart from the append() call because it moves offset, and the order in which arguments
    // are evaluated is not fixed.
    std::string_view part = withoutOuterQuotes(offset, v);
    append(offset, part);
    if (opensQuote)
      state_ = State::quoted;
    else
      store();
  }

  // Narrows the word at `offset` to its part between the outer quotes and
  // moves `offset` to where that part begins.
  static std::string_view withoutOuterQuotes(std::size_t& offset, std::string_view text) {
    while (!text.empty() && text.front() == '"') {
      text.remove_prefix(1);
      ++offset;
    }
    while (!text.empty() && text.back() == '"')
      text.remove_suffix(1);
    return text;
  }

  void append(std::size_t offset, std::string_view part) {
    // The piece has to be recorded before the value grows, as its current size is where the part
    // will begin.
    if (!part.empty())
      pending_.pieces.push_back({pending_.value.size(), offset});
    pending_.value.append(part.data(), part.size());
  }

  void store() {
    walk_.stored.push_back(std::move(pending_));
    pending_ = WalkedAttribute{};
    state_ = State::idle;
  }

  std::string_view inside_;
  State state_ = State::idle;
  WalkedAttribute pending_{};
  AttributeWalk walk_;
};

} // namespace

AttributeWalk walkAttributes(std::string_view inside) {
  return Walker(inside).run();
}

bool AttributeWalk::matches(XElement* element) const {
  // A repeated name keeps its last value. The pointers refer into stored, which stays unchanged
  // here.
  std::map<std::string, const std::string*> kept;
  for (const WalkedAttribute& attribute : stored)
    kept[attribute.name] = &attribute.value;
  AttributeMap* attributes = element->allAttributes();
  // Equal counts also keep expected from running past the end in the loop below.
  if (attributes->numberOfElements() != kept.size())
    return false;
  // Both are in ascending byte order of the names.
  auto expected = kept.begin();
  for (const XAttribute& attribute : *attributes) {
    const IString& name = attribute.name();
    if (name.view() != expected->first || attribute.attributeValue().view() != *expected->second)
      return false;
    ++expected;
  }
  return true;
}

} // namespace scrpanel::tools
