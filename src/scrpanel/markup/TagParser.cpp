// SPDX-License-Identifier: MIT
#include "scrpanel/markup/TagParser.h"

#include "scrpanel/markup/TagParserInternal.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Byte classes for the word scan. White space is the C library's class,
// fixed here so that the words of a tag do not depend on the host's locale.
enum : unsigned char { other = 0, white = 1, equals = 2, quote = 3 };

struct ByteClasses {
  constexpr ByteClasses() : of() {
    of[static_cast<unsigned char>(' ')] = white;
    of[static_cast<unsigned char>('\t')] = white;
    of[static_cast<unsigned char>('\n')] = white;
    of[static_cast<unsigned char>('\v')] = white;
    of[static_cast<unsigned char>('\f')] = white;
    of[static_cast<unsigned char>('\r')] = white;
    of[static_cast<unsigned char>('=')] = equals;
    of[static_cast<unsigned char>('"')] = quote;
  }
  unsigned char of[256];
};
constexpr ByteClasses classes;

inline unsigned char classOf(char c) {
  return classes.of[static_cast<unsigned char>(c)];
}

// One word, with what the parser asks of it found during the scan.
struct Word {
  std::string_view text;
  std::size_t equalsAt = 0; // 1-based place of the first "=", 0 when there is none
  bool hasQuote = false;
};

// Hands out the words of a tag inside one by one.
class Words {
public:
  explicit Words(std::string_view text) : text_(text) {}

  // False after the last word.
  bool next(Word& word) {
    const char* chars = text_.data();
    std::size_t n = text_.size();
    while (at_ < n && classOf(chars[at_]) == white)
      ++at_;
    if (at_ == n)
      return false;
    std::size_t begin = at_;
    word.equalsAt = 0;
    word.hasQuote = false;
    for (; at_ < n; ++at_) {
      unsigned char kind = classOf(chars[at_]);
      if (kind == other)
        continue;
      if (kind == white)
        break;
      if (kind == equals) {
        if (word.equalsAt == 0)
          word.equalsAt = at_ - begin + 1;
      } else {
        word.hasQuote = true;
      }
    }
    word.text = std::string_view(chars + begin, at_ - begin);
    return true;
  }

private:
  std::string_view text_;
  std::size_t at_ = 0;
};

inline IString toIString(std::string_view text) {
  return IString(text.data(), text.size());
}

inline bool holdsQuote(std::string_view text) {
  return text.find('"') != std::string_view::npos;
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

struct NoWatch {
  void part(std::size_t, std::string_view) {}
  void quoteLeftOpen() {}
  void stored(std::string_view, std::string_view) {}
};

// Collects the places of an attribute's words, as offsets from `base`, the
// start of the inside, and hands each stored attribute to the sink.
class SinkWatch {
public:
  SinkWatch(const char* base, scrpanel::detail::AttributeSink* sink) : base_(base), sink_(sink) {}

  // `part`, a view into the inside, becomes the value's characters from
  // `valueOffset` on.
  void part(std::size_t valueOffset, std::string_view part) {
    if (!part.empty())
      parts_.push_back({valueOffset, static_cast<std::size_t>(part.data() - base_), part.size()});
  }
  void quoteLeftOpen() { quoteLeftOpen_ = true; }
  void stored(std::string_view name, std::string_view value) {
    sink_->stored({name, static_cast<std::size_t>(name.data() - base_), value, parts_.data(),
                   parts_.size(), quoteLeftOpen_});
    parts_.clear();
  }

private:
  const char* base_;
  scrpanel::detail::AttributeSink* sink_;
  std::vector<scrpanel::detail::ParsedAttribute::Part> parts_;
  bool quoteLeftOpen_ = false;
};

// One call's working state: the attribute being built and where the words
// have brought it. The attribute is held as views into the tag inside (and,
// for a value over several words, as the words joined so far) and becomes
// an XAttribute only when it is stored.
//
// The Watch is told where each stored attribute's name and value come from:
// NoWatch for processTag, which inlines to nothing, or SinkWatch for the
// reader's observed path.
template <typename Watch> class AttributeBuilder {
public:
  AttributeBuilder(XElement* element, Watch watch) : element_(element), watch_(std::move(watch)) {}
  AttributeBuilder(const AttributeBuilder&) = delete;
  AttributeBuilder& operator=(const AttributeBuilder&) = delete;
  ~AttributeBuilder() { dropPending(); }

  void consume(const Word& word) {
    if (state_ == State::quoted) {
      continueQuoted(word);
      return;
    }
    std::string_view w = word.text;
    std::size_t e = word.equalsAt;
    std::size_t n = w.size();
    if (e == 0)
      plain(w, word.hasQuote);
    else if (e == 1 && n == 1)
      loneEquals();
    else if (e == 1)
      valueOnly(w.substr(1), word.hasQuote);
    else if (e == n)
      nameOnly(w.substr(0, e - 1));
    else
      nameAndValue(w.substr(0, e - 1), w.substr(e), word.hasQuote);
  }

  // A value still open when the words run out keeps what it collected.
  void finish() {
    if (state_ == State::quoted)
      watch_.quoteLeftOpen();
    if (state_ != State::idle) // only Idle has no name
      store();
    flush();
  }

private:
  void plain(std::string_view w, bool mayQuote) {
    switch (state_) {
    case State::idle:
      name_ = w;
      state_ = State::named;
      break;
    case State::named:
      store();
      name_ = w;
      state_ = State::named;
      break;
    default: // awaiting a value
      takeValue(w, mayQuote);
      break;
    }
  }

  void loneEquals() {
    if (state_ == State::named)
      state_ = State::awaitingValue;
  }

  // "=v": an Idle parser has no name to give it, so the word is ignored.
  void valueOnly(std::string_view v, bool mayQuote) {
    if (state_ != State::idle)
      takeValue(v, mayQuote);
  }

  void nameOnly(std::string_view s) {
    if (state_ != State::idle)
      store();
    name_ = s;
    state_ = State::awaitingValue;
  }

  void nameAndValue(std::string_view s, std::string_view v, bool mayQuote) {
    if (state_ != State::idle)
      store();
    name_ = s;
    takeValue(v, mayQuote);
  }

  // Each further word is appended after one blank, quotes at its ends
  // removed from the word that closes the value.
  void continueQuoted(const Word& word) {
    joined_ += ' ';
    if (word.hasQuote) {
      std::string_view closing = withoutOuterQuotes(word.text);
      watch_.part(joined_.size(), closing);
      joined_.append(closing.data(), closing.size());
      value_ = joined_;
      store();
    } else {
      watch_.part(joined_.size(), word.text);
      joined_.append(word.text.data(), word.text.size());
      value_ = joined_;
    }
  }

  // A value that opens a quote without closing it goes on over the next words.
  // `mayQuote` is false when the word holds no quote at all, which spares
  // the value the search for one.
  void takeValue(std::string_view v, bool mayQuote) {
    if (!mayQuote) {
      value_ = v;
      watch_.part(0, v);
      store();
      return;
    }
    bool opensQuote = holdsQuote(v) && v.back() != '"';
    value_ = withoutOuterQuotes(v);
    watch_.part(0, value_);
    if (opensQuote) {
      joined_.assign(value_.data(), value_.size());
      value_ = joined_;
      state_ = State::quoted;
    } else {
      store();
    }
  }

  // The element keeps a copy (a later one of the same name replaces it);
  // the parser starts over with an empty attribute in the Idle state. The
  // attributes of a tag are collected first and handed over together, so
  // that the element's map is sized once, to fit.
  void store() {
    watch_.stored(name_, value_);
    if (pendingCount_ < maxPending) {
      new (pending(pendingCount_)) XAttribute(toIString(name_), toIString(value_));
      ++pendingCount_;
    } else {
      spilled_.emplace_back(toIString(name_), toIString(value_));
    }
    name_ = {};
    value_ = {};
    state_ = State::idle;
  }

  void flush() {
    std::size_t count = pendingCount_ + spilled_.size();
    if (count == 0)
      return;
    AttributeMap* attributes = element_->allAttributes();
    if (attributes->isEmpty() && count > maxPending) {
      // Many attributes in one tag: sort them once, so that each lands
      // behind the last instead of shifting all the others along. The
      // stable sort keeps a repeated name in tag order; the last one wins.
      std::vector<std::size_t> order(count);
      for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
      std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return keyOf(a).compare(keyOf(b)) < 0;
      });
      std::size_t distinct = 0;
      for (std::size_t i = 0; i < count; ++i)
        if (i + 1 == count || keyOf(order[i]) != keyOf(order[i + 1]))
          order[distinct++] = order[i];
      attributes->reserve(distinct);
      for (std::size_t i = 0; i < distinct; ++i)
        attributes->add(std::move(*pendingAt(order[i])));
    } else if (attributes->isEmpty()) {
      // The usual case, a fresh element with a few attributes: nothing to
      // replace but a repeat within the tag itself.
      attributes->reserve(count);
      for (std::size_t i = 0; i < count; ++i)
        if (!attributes->add(std::move(*pendingAt(i))))
          element_->addOrReplaceAttribute(pendingAt(i));
    } else {
      attributes->reserve(attributes->numberOfElements() + count);
      for (std::size_t i = 0; i < count; ++i)
        element_->addOrReplaceAttribute(pendingAt(i));
    }
    dropPending();
  }

  XAttribute* pending(std::size_t i) noexcept {
    return reinterpret_cast<XAttribute*>(pendingStorage_) + i;
  }
  XAttribute* pendingAt(std::size_t i) noexcept {
    return i < maxPending ? pending(i) : &spilled_[i - maxPending];
  }
  const IString& keyOf(std::size_t i) noexcept { return pendingAt(i)->name(); }
  void dropPending() noexcept {
    for (std::size_t i = 0; i < pendingCount_; ++i)
      pending(i)->~XAttribute();
    pendingCount_ = 0;
    spilled_.clear();
  }

  static constexpr std::size_t maxPending = 8;

  XElement* element_;
  State state_ = State::idle;
  std::string_view name_;
  std::string_view value_;
  std::string joined_; // a value over several words, joined so far
  // Attributes stored but not yet handed over: the first few built in
  // place here, any further ones in spilled_.
  alignas(XAttribute) unsigned char pendingStorage_[maxPending * sizeof(XAttribute)];
  std::size_t pendingCount_ = 0;
  std::vector<XAttribute> spilled_;
  Watch watch_;
};

template <typename Watch>
void parseInside(std::string_view inside, XElement* element, Watch watch) {
  std::size_t first = 0;
  while (first < inside.size() && classOf(inside[first]) == white)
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
  Word word;
  element->setName(words.next(word) ? toIString(word.text) : IString());

  AttributeBuilder<Watch> builder(element, std::move(watch));
  while (words.next(word))
    builder.consume(word);
  builder.finish();
}

} // namespace

namespace scrpanel::detail {

void processTagInside(std::string_view inside, XElement* element) {
  parseInside(inside, element, NoWatch{});
}

void processTagInside(std::string_view inside, XElement* element, AttributeSink* sink) {
  parseInside(inside, element, SinkWatch(inside.data(), sink));
}

} // namespace scrpanel::detail

void processTag(IString tagInside, XElement* element) {
  scrpanel::detail::processTagInside(tagInside.view(), element);
}
