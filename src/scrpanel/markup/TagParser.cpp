// SPDX-License-Identifier: MIT
#include "scrpanel/markup/TagParser.h"

#include "scrpanel/markup/TagParserInternal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// One word, with what the parser asks of it found during the scan.
struct Word {
  std::string_view text;
  std::size_t equalsAt = 0; // 1-based place of the first "=", 0 when there is none
  bool hasQuote = false;
  // An A to Z before the first "=", or anywhere when there is none: in the
  // part of the word that a name is taken from.
  bool nameCapitals = false;
};

inline unsigned lowestBit(std::uint64_t bits) {
  return static_cast<unsigned>(__builtin_ctzll(bits));
}

// Hands out the words of a tag inside one by one, found in its masks: in
// each block, the bits where a word starts and where one ends (a white
// space behind text) are taken lowest first, one pair per word.
class Words {
public:
  Words(std::string_view text, const scrpanel::detail::ByteBlock* blocks)
      : chars_(text.data()), blocks_(blocks), blockCount_((text.size() + 63) / 64) {
    if (blockCount_ != 0)
      enter(0, false);
  }

  // False after the last word.
  bool next(Word& word) {
    for (;;) {
      if (starts_ != 0) {
        const unsigned first = lowestBit(starts_);
        starts_ &= starts_ - 1;
        // Mostly the word ends in the block it starts in.
        if (ends_ == 0)
          return nextAcross(first, word);
        const unsigned length = lowestBit(ends_) - first;
        ends_ &= ends_ - 1;
        word.text = std::string_view(chars_ + 64 * index_ + first, length);
        describeWithin(blocks_[index_], ((std::uint64_t(1) << length) - 1) << first, first, word);
        return true;
      }
      if (index_ + 1 >= blockCount_)
        return false;
      enter(index_ + 1, false);
    }
  }

  // Hands the words of the current block to take(name, value), lowest
  // first, while they are the common kind: name=value, the first "=" neither
  // at the start nor at the end, no quote anywhere and no capital in the
  // name. Stops, leaving the word to next(), at the first word of another
  // kind, at one that runs across the block's end, or when take refuses it.
  template <typename Take> void takePairs(Take&& take) {
    const scrpanel::detail::ByteBlock& block = blocks_[index_];
    const char* chars = chars_ + 64 * index_;
    std::uint64_t starts = starts_, ends = ends_;
    while (starts != 0 && ends != 0) {
      const unsigned first = lowestBit(starts), end = lowestBit(ends);
      const std::uint64_t span = ((std::uint64_t(1) << (end - first)) - 1) << first;
      const std::uint64_t equals = block.equals & span;
      if (equals == 0)
        break;
      const unsigned at = lowestBit(equals);
      const std::uint64_t name = span & ((std::uint64_t(1) << at) - 1);
      if (at == first || at + 1 == end || (block.quote & span) != 0 || (block.capital & name) != 0)
        break;
      if (!take(std::string_view(chars + first, at - first),
                std::string_view(chars + at + 1, end - at - 1)))
        break;
      starts &= starts - 1;
      ends &= ends - 1;
    }
    starts_ = starts;
    ends_ = ends;
  }

  // True when every word has been handed out.
  bool done() const noexcept { return starts_ == 0 && index_ + 1 >= blockCount_; }

private:
  // Block k becomes the current one. `continued`: a word of the block
  // before runs into it, so that its first bit starts no word, and its
  // first end is that word's.
  void enter(std::size_t k, bool continued) noexcept {
    index_ = k;
    const std::uint64_t white = blocks_[k].white;
    const std::uint64_t textBefore = ~white << 1 | std::uint64_t(continued);
    starts_ = ~white & ~textBefore;
    ends_ = white & textBefore;
    if (continued)
      ends_ &= ends_ - 1;
  }

  // The word from bit `first` of the current block on, which runs across
  // its end: it ends at the first white space of a later block, or with the
  // inside (every place behind the inside counts as white space).
  bool nextAcross(unsigned first, Word& word) {
    const std::size_t begin = 64 * index_ + first;
    std::size_t k = index_ + 1;
    while (k < blockCount_ && blocks_[k].white == 0)
      ++k;
    std::size_t end;
    if (k == blockCount_) {
      end = 64 * blockCount_;
      index_ = blockCount_ - 1;
      starts_ = ends_ = 0;
    } else {
      end = 64 * k + lowestBit(blocks_[k].white);
      enter(k, true);
    }
    word.text = std::string_view(chars_ + begin, end - begin);
    byByte(word);
    return true;
  }

  // What the parser asks of a word within one block, from the block's
  // masks over the word's bits, `span`, which start at bit `first`.
  static void describeWithin(const scrpanel::detail::ByteBlock& block, std::uint64_t span,
                             unsigned first, Word& word) {
    const std::uint64_t equals = block.equals & span;
    const std::uint64_t firstEquals = equals & (0 - equals); // 0 when there is none
    word.equalsAt = equals != 0 ? lowestBit(equals) - first + 1 : 0;
    word.nameCapitals = (block.capital & span & (firstEquals - 1)) != 0;
    word.hasQuote = (block.quote & span) != 0;
  }

  // A word across two blocks.
  static void byByte(Word& word) {
    word.equalsAt = 0;
    word.nameCapitals = false;
    word.hasQuote = false;
    for (std::size_t i = 0; i < word.text.size(); ++i) {
      const char c = word.text[i];
      if (c == '=' && word.equalsAt == 0)
        word.equalsAt = i + 1;
      else if (c == '"')
        word.hasQuote = true;
      else if (c >= 'A' && c <= 'Z' && word.equalsAt == 0)
        word.nameCapitals = true;
    }
  }

  const char* chars_;
  const scrpanel::detail::ByteBlock* blocks_;
  std::size_t blockCount_;
  std::size_t index_ = 0;    // of the current block
  std::uint64_t starts_ = 0; // its bits where a word not yet handed out starts,
  std::uint64_t ends_ = 0;   // and where one ends
};

// The first seven bytes of a name, padded with zeros, in the high seven
// bytes of a number, the first most significant: where two names differ
// there, the numbers order as the names do. A name is never empty and has
// room behind it (PaddedBytes), so its first eight bytes are read at once,
// and those beyond it and the eighth masked off.
inline std::uint64_t leadingSeven(std::string_view name) noexcept {
  std::uint64_t word;
  std::memcpy(&word, name.data(), sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  const unsigned kept = static_cast<unsigned>(name.size() < 7 ? name.size() : 7);
  return word & ~(~std::uint64_t(0) >> (8 * kept));
}

// Sorts a and b, without a branch.
inline void orderPair(std::uint64_t& a, std::uint64_t& b) noexcept {
  const std::uint64_t low = a < b ? a : b;
  const std::uint64_t high = a < b ? b : a;
  a = low;
  b = high;
}

// Sorting networks for four and eight numbers.
inline void sortFour(std::uint64_t* v) noexcept {
  orderPair(v[0], v[1]), orderPair(v[2], v[3]);
  orderPair(v[0], v[2]), orderPair(v[1], v[3]);
  orderPair(v[1], v[2]);
}
inline void sortEight(std::uint64_t* v) noexcept {
  orderPair(v[0], v[2]), orderPair(v[1], v[3]), orderPair(v[4], v[6]), orderPair(v[5], v[7]);
  orderPair(v[0], v[4]), orderPair(v[1], v[5]), orderPair(v[2], v[6]), orderPair(v[3], v[7]);
  orderPair(v[0], v[1]), orderPair(v[2], v[3]), orderPair(v[4], v[5]), orderPair(v[6], v[7]);
  orderPair(v[2], v[4]), orderPair(v[3], v[5]);
  orderPair(v[1], v[4]), orderPair(v[3], v[6]);
  orderPair(v[1], v[2]), orderPair(v[3], v[4]), orderPair(v[5], v[6]);
}

inline IString toIString(std::string_view text) {
  return IString(text.data(), text.size());
}

// A view into the inside or the scratch's copies, which have room behind them.
inline scrpanel::detail::PaddedBytes padded(std::string_view text) noexcept {
  return {text.data(), text.size()};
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
  void stored(std::string_view, std::string_view, std::string_view) {}
};

// Collects the places of an attribute's words, found from their offsets
// from `base`, the start of the inside, and tells the sink's observer of
// each stored attribute.
class SinkWatch {
public:
  SinkWatch(const char* base, XElement* element, scrpanel::detail::AttributeSink* sink)
      : base_(base), element_(element), sink_(sink), parts_(sink->parts) {
    parts_.clear();
  }

  // `part`, a view into the inside, becomes the value's characters from
  // `valueOffset` on.
  void part(std::size_t valueOffset, std::string_view part) {
    if (!part.empty())
      parts_.push_back({valueOffset, sink_->placeOf(static_cast<std::size_t>(part.data() - base_)),
                        part.size()});
  }
  void quoteLeftOpen() { quoteLeftOpen_ = true; }
  // `written` is the name as the tag has it, `stored` in lower case.
  void stored(std::string_view written, std::string_view stored, std::string_view value) {
    scrpanel::TagAttribute attribute;
    attribute.name = stored;
    attribute.value = value;
    attribute.nameAt = sink_->placeOf(static_cast<std::size_t>(written.data() - base_));
    attribute.parts = parts_.data();
    attribute.partCount = parts_.size();
    attribute.quoteLeftOpen = quoteLeftOpen_;
    sink_->observer->attributeRead(element_, attribute);
    parts_.clear();
  }

private:
  const char* base_;
  XElement* element_;
  scrpanel::detail::AttributeSink* sink_;
  std::vector<scrpanel::ValuePart>& parts_; // the sink's storage
  bool quoteLeftOpen_ = false;
};

// One call's working state: the attribute being built and where the words
// have brought it. Names and values are held as views into the tag inside
// (a value over several words, or a name with capitals, into the scratch's
// copies) and the stored attributes are collected in the scratch: they
// become XAttributes only when the words have run out, built in place in
// the element's map.
//
// The Watch is told where each stored attribute's name and value come from:
// NoWatch for processTag, which inlines to nothing, or SinkWatch for the
// reader's observed path.
template <typename Watch> class AttributeBuilder {
public:
  // `insideSize`: the bytes of the inside whose words it is given.
  AttributeBuilder(XElement* element, std::size_t insideSize, scrpanel::detail::TagScratch& scratch,
                   Watch watch)
      : element_(element), storage_(scratch.pending), watch_(std::move(watch)) {
    if (storage_.size() < 16)
      storage_.resize(16);
    pending_ = storage_.data();
    room_ = storage_.size();
    // Each byte of the inside is copied once at most, as part of a name or
    // of a joined value (a blank that joins stands for the white space
    // between two words): the copies and the room behind them fit, so the
    // scratch never grows while the words are parsed, and views into it
    // stay valid.
    const std::size_t room = insideSize + scrpanel::detail::PaddedBytes::readable;
    if (scratch.copiesSize < room) { // mostly not: the scratch is kept from tag to tag
      scratch.copies.reset(new char[room]);
      scratch.copiesSize = room;
    }
    copies_ = copied_ = scratch.copies.get();
  }
  AttributeBuilder(const AttributeBuilder&) = delete;
  AttributeBuilder& operator=(const AttributeBuilder&) = delete;

  void consume(const Word& word) {
    if (state_ == State::quoted) {
      continueQuoted(word);
      return;
    }
    std::string_view w = word.text;
    std::size_t e = word.equalsAt;
    std::size_t n = w.size();
    // Whether the part before the "=", where a name comes from, has capitals.
    wordCapitals_ = word.nameCapitals;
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

  // Every word, the common ones of each block stored straight from its
  // masks. Inlined into the parse, so that the words' state stays in
  // registers; the place of the next record is held in a local, where a
  // record stored cannot change it.
  [[gnu::always_inline]] void consumeAll(Words& words) {
    Word word;
    for (;;) {
      if (state_ == State::idle) {
        Pending* out = pending_ + count_;
        Pending* const limit = pending_ + room_;
        words.takePairs([&](std::string_view name, std::string_view value) {
          if (out == limit)
            return false;
          watch_.part(0, value);
          *out++ = {name, value};
          watch_.stored(name, name, value);
          return true;
        });
        count_ = static_cast<std::size_t>(out - pending_);
      }
      if (!words.next(word))
        return;
      consume(word);
    }
  }

  // A value still open when the words run out keeps what it collected.
  void finish() {
    if (state_ != State::idle || count_ != 0)
      finishAttributes();
  }

private:
  using Pending = scrpanel::detail::TagScratch::Pending;

  void plain(std::string_view w, bool mayQuote) {
    switch (state_) {
    case State::idle:
      setName(w);
      state_ = State::named;
      break;
    case State::named:
      store({});
      setName(w);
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
      store({});
    setName(s);
    state_ = State::awaitingValue;
  }

  void nameAndValue(std::string_view s, std::string_view v, bool mayQuote) {
    if (state_ != State::idle)
      store({});
    setName(s);
    takeValue(v, mayQuote);
  }

  // Each further word is appended after one blank, quotes at its ends
  // removed from the word that closes the value.
  void continueQuoted(const Word& word) {
    *copied_++ = ' ';
    if (word.hasQuote) {
      std::string_view closing = withoutOuterQuotes(word.text);
      watch_.part(joinedSize(), closing);
      copy(closing);
      storeJoined();
    } else {
      watch_.part(joinedSize(), word.text);
      copy(word.text);
    }
  }

  // A value that opens a quote without closing it goes on over the next words.
  // `mayQuote` is false when the word holds no quote at all, which spares
  // the value the search for one.
  void takeValue(std::string_view v, bool mayQuote) {
    if (!mayQuote) {
      watch_.part(0, v);
      store(v);
      return;
    }
    bool opensQuote = holdsQuote(v) && v.back() != '"';
    std::string_view value = withoutOuterQuotes(v);
    watch_.part(0, value);
    if (opensQuote) {
      joined_ = copied_;
      copy(value);
      state_ = State::quoted;
    } else {
      store(value);
    }
  }

  // The parser starts over with an empty attribute in the Idle state.
  // The value comes as an argument, not through a member, so that it stays
  // in registers.
  void store(std::string_view value) {
    const std::string_view name = nameCapitals_ ? lowerCaseCopy(name_) : name_;
    append({name, value});
    watch_.stored(name_, name, value);
    name_ = {};
    state_ = State::idle;
  }
  void append(const Pending& stored) {
    if (count_ == room_) {
      storage_.resize(2 * count_);
      pending_ = storage_.data();
      room_ = storage_.size();
    }
    pending_[count_++] = stored;
  }
  // The value joined from joined_ on.
  std::size_t joinedSize() const noexcept { return static_cast<std::size_t>(copied_ - joined_); }
  void storeJoined() { store(std::string_view(joined_, joinedSize())); }

  // Appends a word of the inside to the copies, sixteen bytes at a time:
  // the inside has room behind it, and so do the copies (PaddedBytes). What
  // the last step writes behind the word is overwritten by what follows.
  void copy(std::string_view word) noexcept {
    for (std::size_t at = 0; at < word.size(); at += 16)
      std::memcpy(copied_ + at, word.data() + at, 16);
    copied_ += word.size();
  }

  void setName(std::string_view name) {
    name_ = name;
    nameCapitals_ = wordCapitals_;
  }

  // The name in lower case: a copy in copies_, or the name itself when it
  // holds no capital.
  std::string_view lowerCaseCopy(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size() && !(name[i] >= 'A' && name[i] <= 'Z'))
      ++i;
    if (i == name.size())
      return name;
    char* lowered = copied_;
    copy(name);
    for (char* c = lowered + i; c != copied_; ++c)
      if (*c >= 'A' && *c <= 'Z')
        *c = static_cast<char>(*c - 'A' + 'a');
    return std::string_view(lowered, name.size());
  }

  [[gnu::noinline]] void finishAttributes() {
    if (state_ == State::quoted) {
      watch_.quoteLeftOpen();
      storeJoined();
    } else if (state_ != State::idle) { // only Idle has no name
      store({});
    }
    flush();
  }

  // The element keeps a copy of each, a later one of the same name
  // replacing an earlier one. A fresh element, the usual case, gets them
  // all at once, built in place in a block of the size they need.
  void flush() {
    if (count_ == 0)
      return;
    if (copied_ != copies_)
      std::memset(copied_, 0, scrpanel::detail::PaddedBytes::readable);
    AttributeMap* attributes = element_->allAttributes();
    if (attributes->isEmpty()) {
      if (count_ > sortedByNetwork || !assignSortedByNetwork(attributes))
        attributes->assignMade(
            count_, [this](XAttribute* slot, std::size_t i) { makeAttribute(slot, pending_[i]); });
      return;
    }
    for (std::size_t i = 0; i < count_; ++i) {
      XAttribute attribute = attributeOf(pending_[i]);
      element_->addOrReplaceAttribute(&attribute);
    }
  }

  static XAttribute attributeOf(const Pending& stored) {
    return XAttribute(scrpanel::detail::LowerCaseName{padded(stored.name)}, padded(stored.value));
  }
  // Built in its place: the returned attribute is the slot's object itself.
  static void makeAttribute(XAttribute* slot, const Pending& stored) {
    new (slot) XAttribute(attributeOf(stored));
  }

  // Builds the attributes of an empty map in key order when no two names
  // agree in their first seven bytes: a sorting network orders them by those
  // bytes without a branch per comparison, where an insertion sort of the
  // file's own order guesses wrong at nearly every step. False otherwise (a
  // name repeated, say): the map then sorts them itself. At most
  // sortedByNetwork attributes.
  bool assignSortedByNetwork(AttributeMap* attributes) {
    // A name's leading bytes, and below them its place among the pending.
    std::uint64_t order[sortedByNetwork];
    for (std::size_t i = 0; i < sortedByNetwork; ++i)
      order[i] = i < count_ ? leadingSeven(pending_[i].name) | i : ~std::uint64_t(0);
    if (count_ <= 4)
      sortFour(order);
    else
      sortEight(order);
    bool tied = false;
    for (std::size_t i = 1; i < count_; ++i)
      tied |= (order[i] ^ order[i - 1]) <= 0xff;
    if (tied)
      return false;
    attributes->assignInOrder(count_, [this, &order](XAttribute* slot, std::size_t i) {
      makeAttribute(slot, pending_[order[i] & 0xff]);
    });
    return true;
  }

  static constexpr std::size_t sortedByNetwork = 8;

  XElement* element_;
  // The first count_ of pending_ are this tag's; the vector is only ever
  // grown, so that storing is a plain write. Its start and size are held
  // here, where storing into the records cannot change them.
  std::vector<Pending>& storage_;
  Pending* pending_;
  std::size_t room_;
  std::size_t count_ = 0;
  char* copies_; // lower-cased names and joined values of this tag,
  char* copied_; // up to here
  State state_ = State::idle;
  std::string_view name_;
  bool nameCapitals_ = false;    // name_ may hold capitals
  bool wordCapitals_ = false;    // so may a name taken from the word being consumed
  const char* joined_ = nullptr; // where the value being joined begins in the copies
  Watch watch_;
};

// `Plain` for an element the reader made: no host's kind overrides its
// setName, so the name is built in its place. `masks` are the inside's, or
// null when they are still to be made.
template <bool Plain, typename Watch>
void parseInside(std::string_view inside, XElement* element, scrpanel::detail::TagScratch& scratch,
                 const scrpanel::detail::TagMasks* masks, Watch watch) {
  if (!masks) {
    scrpanel::detail::maskInside(inside.data(), inside.size(), scratch.masks);
    masks = &scratch.masks;
  }
  const scrpanel::detail::ByteBlock* blocks = masks->blocks.data();
  Words words(inside, blocks);
  Word word;
  bool named = words.next(word);
  if (named && word.text[0] == '/') {
    element->setIsEndingElement(1);
    // Only slashes at the very start go: " /x" keeps its slash in the name.
    // They lie in the first word, and the name is what follows them there,
    // or else the next word.
    std::size_t slashes = 0;
    while (slashes < inside.size() && inside[slashes] == '/')
      ++slashes;
    if (slashes < word.text.size())
      word.text.remove_prefix(slashes);
    else
      named = words.next(word);
  }
  if (Plain)
    scrpanel::detail::ElementAccess::setEmptyName(element, named ? word.text : std::string_view());
  else
    element->setName(named ? toIString(word.text) : IString());

  if (words.done()) // a name alone, a closing tag mostly, has nothing to build
    return;
  AttributeBuilder<Watch> builder(element, inside.size(), scratch, std::move(watch));
  builder.consumeAll(words);
  builder.finish();
}

} // namespace

namespace scrpanel::detail {

void processTagInside(std::string_view inside, XElement* element, TagScratch& scratch,
                      const TagMasks* masks) {
  parseInside<true>(inside, element, scratch, masks, NoWatch{});
}

void processTagInside(std::string_view inside, XElement* element, TagScratch& scratch,
                      AttributeSink* sink, const TagMasks* masks) {
  parseInside<true>(inside, element, scratch, masks, SinkWatch(inside.data(), element, sink));
}

} // namespace scrpanel::detail

void processTag(IString tagInside, XElement* element) {
  // A scratch of its own: a host's setName may call processTag again.
  scrpanel::detail::TagScratch scratch;
  // The parser reads a little beyond the words it copies: the inside goes
  // into a buffer with room behind it.
  std::string inside(tagInside.view());
  inside.append(scrpanel::detail::PaddedBytes::readable, '\0');
  parseInside<false>(std::string_view(inside).substr(0, tagInside.length()), element, scratch,
                     nullptr, NoWatch{});
}
