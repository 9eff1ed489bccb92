#include "scrpanel/markup/TagParser.h"

#include "scrpanel/markup/TagParserInternal.h"

#include <cstring>

namespace {

// The C library's white-space class, fixed, so that the words of a tag do
// not depend on the host's locale.
inline bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Hands out the words of a tag inside one by one.
class Words {
public:
  explicit Words(std::string_view text) : text_(text) {}
  // The next word; empty after the last.
  std::string_view next() {
    std::size_t n = text_.size();
    while (at_ < n && isWhite(text_[at_]))
      ++at_;
    std::size_t begin = at_;
    while (at_ < n && !isWhite(text_[at_]))
      ++at_;
    return text_.substr(begin, at_ - begin);
  }

private:
  std::string_view text_;
  std::size_t at_ = 0;
};

inline IString toIString(std::string_view text) {
  return IString(text.data(), text.size());
}

inline bool holdsQuote(std::string_view text) {
  return std::memchr(text.data(), '"', text.size()) != nullptr;
}

// Every double quote at the beginning and at the end goes.
std::string_view withoutOuterQuotes(std::string_view text) {
  while (!text.empty() && text.front() == '"')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == '"')
    text.remove_suffix(1);
  return text;
}

enum class State { idle, named, awaitingValue, quoted };

// One call's working state: the attribute being built and where the words
// have brought it.
class AttributeBuilder {
public:
  explicit AttributeBuilder(XElement* element) : element_(element) {}

  void consume(std::string_view word) {
    if (state_ == State::quoted) {
      continueQuoted(word);
      return;
    }
    const void* equals = std::memchr(word.data(), '=', word.size());
    if (!equals) {
      plain(word);
      return;
    }
    std::size_t e = static_cast<const char*>(equals) - word.data() + 1;
    std::size_t n = word.size();
    if (e == 1 && n == 1)
      loneEquals();
    else if (e == 1)
      valueOnly(word.substr(1));
    else if (e == n)
      nameOnly(word.substr(0, e - 1));
    else
      nameAndValue(word.substr(0, e - 1), word.substr(e));
  }

  // A value still open when the words run out keeps what it collected.
  void finish() {
    if (KeyOpsAttributeMap<XAttribute, IString>::key(working_).length() != 0)
      store();
  }

private:
  void plain(std::string_view w) {
    switch (state_) {
    case State::idle:
      setName(w);
      state_ = State::named;
      break;
    case State::named:
      store();
      setName(w);
      break;
    default: // awaiting a value
      takeValue(w);
      break;
    }
  }

  void loneEquals() {
    if (state_ == State::named)
      state_ = State::awaitingValue;
  }

  // "=v": an Idle parser has no name to give it, so the word is ignored.
  void valueOnly(std::string_view v) {
    if (state_ != State::idle)
      takeValue(v);
  }

  void nameOnly(std::string_view s) {
    if (state_ != State::idle)
      store();
    setName(s);
    state_ = State::awaitingValue;
  }

  void nameAndValue(std::string_view s, std::string_view v) {
    if (state_ != State::idle)
      store();
    setName(s);
    takeValue(v);
  }

  void continueQuoted(std::string_view w) {
    if (holdsQuote(w)) {
      working_.addToAttributeValue(toIString(withoutOuterQuotes(w)));
      store();
      state_ = State::idle;
    } else {
      working_.addToAttributeValue(toIString(w));
    }
  }

  // A value that opens a quote without closing it goes on over the next words.
  void takeValue(std::string_view v) {
    bool opensQuote = holdsQuote(v) && v.back() != '"';
    working_.setAttributeValue(toIString(withoutOuterQuotes(v)));
    if (opensQuote) {
      state_ = State::quoted;
    } else {
      store();
      state_ = State::idle;
    }
  }

  void setName(std::string_view s) { working_.setAttributeName(toIString(s)); }
  // The element keeps a copy; the working attribute comes back empty.
  void store() { element_->addOrReplaceAttribute(&working_); }

  XElement* element_;
  XAttribute working_;
  State state_ = State::idle;
};

} // namespace

namespace scrpanel::detail {

void processTagInside(std::string_view inside, XElement* element) {
  std::size_t first = 0;
  while (first < inside.size() && isWhite(inside[first]))
    ++first;
  if (first < inside.size() && inside[first] == '/') {
    element->setIsEndingElement(1);
    // Only slashes at the very start go: " /x" keeps its slash in the name.
    std::size_t slashes = 0;
    while (slashes < inside.size() && inside[slashes] == '/')
      ++slashes;
    inside.remove_prefix(slashes);
  }

  Words words(inside);
  element->setName(toIString(words.next()));

  AttributeBuilder builder(element);
  for (std::string_view word = words.next(); !word.empty(); word = words.next())
    builder.consume(word);
  builder.finish();
}

} // namespace scrpanel::detail

void processTag(IString tagInside, XElement* element) {
  scrpanel::detail::processTagInside(tagInside.view(), element);
}
