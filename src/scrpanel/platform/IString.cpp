// SPDX-License-Identifier: MIT
#include "scrpanel/platform/IString.h"

#include "scrpanel/platform/BlockPool.h"

#include <algorithm>
#include <functional>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>
#include <vector>

// Does the allocation, editing, searching and number conversion behind IString. Reading goes
// through data(), length() and view(), which hide whether the text lies inside the object or on
// the heap. A text that outgrows capacity() takes one path: allocateCharacters() finds room, the
// bytes are copied, release() frees the old block and adoptHeap() installs the new one. That order
// matters, because the source may lie in the old block and because a failed allocation then leaves
// the string unchanged.
static_assert(sizeof(IString) == 16, "IString is meant to stay two words long");

namespace {

constexpr std::size_t headerSize = sizeof(std::size_t);
// The heap form keeps the length in seven bytes, and growing doubles the
// capacity: a quarter of the address space (of 2^56) leaves room for both.
constexpr std::size_t maximumLength =
    std::numeric_limits<std::size_t>::max() / 4 < (std::uint64_t(1) << 56) - 1
        ? std::numeric_limits<std::size_t>::max() / 4
        : std::size_t((std::uint64_t(1) << 56) - 1);

// Room for at least capacity + 1 characters: a slot of the block pools,
// which the characters fill (most strings, and nothing stored for them),
// else a block of the ordinary heap that holds the capacity in front of them.
struct Characters {
  char* at;
  bool capacityStored;
};

// The caller must carry capacityStored on to adoptHeap(), since that flag later decides how the
// capacity is found and which way the block is freed.
Characters allocateCharacters(std::size_t capacity) {
  if (capacity > maximumLength)
    throw std::length_error("IString: text too long");
  if (void* slot = scrpanel::allocatePooledBlock(capacity + 1))
    return {static_cast<char*>(slot), false};
  auto* block = static_cast<char*>(::operator new(headerSize + capacity + 1));
  std::memcpy(block, &capacity, headerSize);
  // The characters start behind the header, so capacity() and release() step back by headerSize to
  // reach the start of the block.
  return {block + headerSize, true};
}

inline bool isBlank(char c) {
  return c == ' ';
}
// The white space of the C locale, fixed: a panel's words must not change
// with the locale of the host that reads it.
inline bool isWhite(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// A 256-entry membership table for a character set.
struct CharacterSet {
  // The members are zeroed by their initialiser before this body runs. Reading the set as unsigned
  // char keeps bytes from 0x80 up from becoming negative indexes.
  explicit CharacterSet(const IString& set) {
    for (unsigned char c : set.view())
      members[c] = true;
  }
  bool contains(char c) const { return members[static_cast<unsigned char>(c)]; }
  bool members[256] = {};
};

} // namespace

// The null test comes before strlen, which must not be given a null pointer.
IString::IString(const char* text) : IString(text, text ? std::strlen(text) : 0) {}

IString::IString(char character) : IString(&character, 1) {}

std::size_t IString::capacity() const noexcept {
  if (!isHeap())
    return inlineCapacity;
  // A pooled slot may be larger than was asked for, and all of it counts as capacity, less one
  // byte for the terminator.
  if (!hasStoredCapacity())
    return scrpanel::blockSlotSize(heapPointer()) - 1;
  std::size_t capacity;
  std::memcpy(&capacity, heapPointer() - headerSize, headerSize);
  return capacity;
}

// Expects a length of at most capacity(), with the characters already in place; it writes just the
// terminator and the length.
void IString::setLength(std::size_t length) noexcept {
  if (!isHeap()) {
    setInlineLength(length);
    return;
  }
  heapPointer()[length] = '\0';
  // The tag byte is carried over unchanged, so the block keeps its record of where its capacity is
  // found.
  std::uint64_t word = heapWord(length, static_cast<unsigned char>(storage_[15]));
  std::memcpy(storage_ + 8, &word, sizeof word);
}

// Takes ownership of the block and overwrites the object's words without freeing anything, so a
// previous heap block must have been released first.
void IString::adoptHeap(char* pointer, std::size_t length, bool capacityStored) noexcept {
  pointer[length] = '\0';
  std::uint64_t low = 0; // the pointer's bytes first, whatever its width
  std::memcpy(&low, &pointer, sizeof pointer);
  storeWords(low, heapWord(length, capacityStored ? heapFlag | storedCapacityFlag : heapFlag));
}

void IString::release() noexcept {
  if (isHeap()) {
    if (hasStoredCapacity())
      ::operator delete(heapPointer() - headerSize);
    else
      scrpanel::releaseBlock(heapPointer());
  }
  // Leaves a valid empty string, so a second release() does nothing. For an inline text this is
  // the whole effect.
  setEmpty();
}

void IString::assign(const char* data, std::size_t length) {
  if (length <= capacity()) {
    // The source may overlap our own characters (self-assignment of a part).
    if (length)
      std::memmove(mutableData(), data, length);
    setLength(length);
    return;
  }
  Characters fresh = allocateCharacters(length);
  std::memcpy(fresh.at, data, length);
  release();
  adoptHeap(fresh.at, length, fresh.capacityStored);
}

// The new block is sized to exactly what was asked, without the doubling that append() does.
void IString::reserve(std::size_t wanted) {
  if (wanted <= capacity())
    return;
  std::size_t length = this->length();
  Characters fresh = allocateCharacters(wanted);
  std::memcpy(fresh.at, data(), length);
  release();
  adoptHeap(fresh.at, length, fresh.capacityStored);
}

IString& IString::append(const char* text, std::size_t count) {
  if (count == 0)
    return *this;
  std::size_t length = this->length();
  // Written as a subtraction because length + count could overflow; length itself never exceeds
  // maximumLength.
  if (count > maximumLength - length)
    throw std::length_error("IString: text too long");
  std::size_t needed = length + count;
  if (needed <= capacity()) {
    // memmove, because the text may be a part of this same string.
    std::memmove(mutableData() + length, text, count);
    setLength(needed);
    return *this;
  }
  // Grow geometrically so that repeated appends stay linear.
  std::size_t grown = std::max(needed, std::min(maximumLength, 2 * capacity()));
  Characters fresh = allocateCharacters(grown);
  // `text` may lie in the old buffer: copied before the release.
  std::memcpy(fresh.at, data(), length);
  std::memcpy(fresh.at + length, text, count);
  release();
  adoptHeap(fresh.at, needed, fresh.capacityStored);
  return *this;
}

// Replaces count characters at a 0-based offset. The caller must ensure that offset + count does
// not exceed the length, or the tail would wrap round to a huge value.
void IString::replaceRange(std::size_t offset, std::size_t count, const char* text,
                           std::size_t textLength) {
  std::size_t length = this->length();
  std::size_t tail = length - offset - count;
  std::size_t newLength = length - count + textLength;
  // Moving the tail in place would disturb a replacement text that lies in this string, so that
  // case is built in a separate string. std::less is used because it orders unrelated pointers
  // too, where the plain operator need not.
  bool overlaps = textLength > 0 && std::less_equal<const char*>()(data(), text) &&
                  std::less<const char*>()(text, data() + length);
  if (newLength <= capacity() && !overlaps) {
    char* chars = mutableData();
    // The tail moves before the new text is written, since a longer replacement would otherwise
    // overwrite its first characters.
    std::memmove(chars + offset + textLength, chars + offset + count, tail);
    if (textLength)
      std::memcpy(chars + offset, text, textLength);
    setLength(newLength);
    return;
  }
  IString result;
  result.reserve(newLength);
  result.append(data(), offset);
  result.append(text, textLength);
  result.append(data() + offset + count, tail);
  *this = std::move(result);
}

IString IString::subString(std::size_t start) const {
  std::size_t length = this->length();
  if (start == 0)
    start = 1;
  if (start > length)
    return IString();
  return IString(data() + start - 1, length - start + 1);
}

// On "hello", start 4 and count 5 give offset 3 and two available characters, so the result is
// "lo" and three pads. A start beyond the end gives pads alone.
IString IString::subString(std::size_t start, std::size_t count, char pad) const {
  std::size_t length = this->length();
  if (start == 0)
    start = 1;
  IString result;
  result.reserve(count);
  std::size_t offset = start - 1;
  std::size_t available = offset < length ? std::min(count, length - offset) : 0;
  result.append(data() + offset, available);
  for (std::size_t i = available; i < count; ++i)
    result.append(&pad, 1);
  return result;
}

std::size_t IString::indexOf(const IString& text, std::size_t start) const noexcept {
  if (start == 0)
    start = 1;
  std::size_t found = view().find(text.view(), start - 1);
  // string_view finds an empty text at any valid offset, so that case is turned into "not found"
  // here.
  return found == std::string_view::npos || text.length() == 0 ? 0 : found + 1;
}

std::size_t IString::indexOf(char character, std::size_t start) const noexcept {
  if (start == 0)
    start = 1;
  std::size_t length = this->length();
  // This test also keeps the length given to memchr from wrapping below zero.
  if (start > length)
    return 0;
  const void* found = std::memchr(data() + start - 1, character, length - start + 1);
  return found ? static_cast<const char*>(found) - data() + 1 : 0;
}

std::size_t IString::lastIndexOf(const IString& text) const noexcept {
  if (text.length() == 0)
    return 0;
  std::size_t found = view().rfind(text.view());
  return found == std::string_view::npos ? 0 : found + 1;
}

std::size_t IString::indexOfAnyOf(const IString& set, std::size_t start) const noexcept {
  CharacterSet members(set);
  const char* chars = data();
  for (std::size_t i = start == 0 ? 0 : start - 1, n = length(); i < n; ++i)
    if (members.contains(chars[i]))
      return i + 1;
  return 0;
}

std::size_t IString::indexOfAnyBut(const IString& set, std::size_t start) const noexcept {
  CharacterSet members(set);
  const char* chars = data();
  for (std::size_t i = start == 0 ? 0 : start - 1, n = length(); i < n; ++i)
    if (!members.contains(chars[i]))
      return i + 1;
  return 0;
}

std::size_t IString::occurrencesOf(const IString& text) const noexcept {
  if (text.length() == 0)
    return 0;
  std::size_t count = 0;
  std::string_view haystack = view();
  // The search resumes behind the whole match: "aa" in "aaa" is found at offset 0, then looked for
  // from offset 2, which gives a count of 1.
  for (std::size_t at = haystack.find(text.view()); at != std::string_view::npos;
       at = haystack.find(text.view(), at + text.length()))
    ++count;
  return count;
}

std::size_t IString::numWords() const noexcept {
  std::size_t count = 0;
  bool inWord = false;
  for (char c : view()) {
    bool white = isWhite(c);
    // A word is counted at its first character, so runs of white space and white space at either
    // end add nothing.
    if (!white && !inWord)
      ++count;
    inWord = !white;
  }
  return count;
}

// Each round skips white space and then takes one word. An n of 0 matches no round, so it gives
// the empty string as well.
IString IString::word(std::size_t n) const {
  const char* chars = data();
  std::size_t length = this->length();
  std::size_t i = 0;
  for (std::size_t current = 1; i < length; ++current) {
    while (i < length && isWhite(chars[i]))
      ++i;
    if (i == length)
      break;
    std::size_t begin = i;
    while (i < length && !isWhite(chars[i]))
      ++i;
    if (current == n)
      return IString(chars + begin, i - begin);
  }
  return IString();
}

IString& IString::remove(std::size_t start, std::size_t count) {
  std::size_t length = this->length();
  if (start == 0)
    start = 1;
  if (start > length || count == 0)
    return *this;
  // Cuts the count to what is left: from position 5 of "abcdef" a count of 10 becomes 2. The text
  // only shrinks, so replaceRange() works in place.
  count = std::min(count, length - start + 1);
  replaceRange(start - 1, count, nullptr, 0);
  return *this;
}

IString& IString::change(const IString& from, const IString& to, std::size_t start,
                         std::size_t maxCount) {
  if (from.length() == 0 || maxCount == 0)
    return *this;
  if (start == 0)
    start = 1;
  // The view stays on the unchanged original while the result grows apart from it. Inserted text
  // is therefore not searched again: changing "a" to "aa" in "aba" gives "aabaa" and ends.
  std::string_view text = view();
  std::string_view pattern = from.view();
  std::size_t at = text.find(pattern, start - 1);
  if (at == std::string_view::npos)
    return *this;
  bool unlimited = maxCount >= UINT_MAX;
  IString result;
  std::size_t copied = 0;
  for (std::size_t done = 0; at != std::string_view::npos && (unlimited || done < maxCount);
       ++done) {
    result.append(text.data() + copied, at - copied);
    result.append(to.data(), to.length());
    copied = at + pattern.size();
    at = text.find(pattern, copied);
  }
  result.append(text.data() + copied, text.size() - copied);
  *this = std::move(result);
  return *this;
}

namespace {

// Narrows a range from the chosen ends and copies it once. The second loop stops at begin, so a
// text made up wholly of matching characters becomes empty.
template <typename Test> void stripEnds(IString& text, bool leading, bool trailing, Test test) {
  std::string_view chars = text.view();
  std::size_t begin = 0, end = chars.size();
  if (leading)
    while (begin < end && test(chars[begin]))
      ++begin;
  if (trailing)
    while (end > begin && test(chars[end - 1]))
      --end;
  if (begin == 0 && end == chars.size())
    return;
  text = IString(chars.data() + begin, end - begin);
}

} // namespace

IString& IString::strip() {
  stripEnds(*this, true, true, isBlank);
  return *this;
}
IString& IString::stripLeading() {
  stripEnds(*this, true, false, isBlank);
  return *this;
}
IString& IString::stripTrailing() {
  stripEnds(*this, false, true, isBlank);
  return *this;
}

IString& IString::strip(const IString& set) {
  // The table is filled before the text changes, so the set may be the string itself.
  CharacterSet members(set);
  stripEnds(*this, true, true, [&](char c) { return members.contains(c); });
  return *this;
}
IString& IString::stripLeading(const IString& set) {
  CharacterSet members(set);
  stripEnds(*this, true, false, [&](char c) { return members.contains(c); });
  return *this;
}
IString& IString::stripTrailing(const IString& set) {
  CharacterSet members(set);
  stripEnds(*this, false, true, [&](char c) { return members.contains(c); });
  return *this;
}

IString& IString::strip(int (*test)(int)) {
  // Functions such as isspace are defined for unsigned char values and EOF, so a negative char
  // must be converted first.
  stripEnds(*this, true, true, [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
  return *this;
}
IString& IString::stripLeading(int (*test)(int)) {
  stripEnds(*this, true, false, [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
  return *this;
}
IString& IString::stripTrailing(int (*test)(int)) {
  stripEnds(*this, false, true, [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
  return *this;
}

// Expects the heap form; lowerCase() handles inline texts itself.
IString& IString::lowerCaseOnHeap() noexcept {
  char* chars = mutableData();
  for (std::size_t i = 0, n = length(); i < n; ++i)
    if (chars[i] >= 'A' && chars[i] <= 'Z')
      chars[i] = static_cast<char>(chars[i] - 'A' + 'a');
  return *this;
}

IString& IString::x2d() {
  return convertToDecimal(16);
}
IString& IString::b2d() {
  return convertToDecimal(2);
}

// Each digit multiplies the number so far by the base and adds itself: "FF" goes from 0 to 15 and
// then to 15 * 16 + 15 = 255.
IString& IString::convertToDecimal(unsigned base) {
  // Arbitrary precision in limbs of nine decimal digits, least significant first.
  constexpr std::uint32_t limbBase = 1000000000;
  std::vector<std::uint32_t> limbs{0};
  bool valid = length() > 0;
  for (char c : view()) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = unsigned(c - 'A' + 10);
    else
      digit = base;
    // Letters that are no digits in this base fail here too, such as 'a' in a binary text.
    if (digit >= base) {
      valid = false;
      break;
    }
    std::uint64_t carry = digit;
    for (std::uint32_t& limb : limbs) {
      std::uint64_t value = std::uint64_t(limb) * base + carry;
      limb = std::uint32_t(value % limbBase);
      carry = value / limbBase;
    }
    // The carry stays below the base, so one new limb is enough. Limbs are added only when
    // non-zero, which keeps leading zeros out of the result.
    if (carry)
      limbs.push_back(std::uint32_t(carry));
  }
  if (!valid) {
    *this = IString("0");
    return *this;
  }
  std::string decimal = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    std::string part = std::to_string(limbs[i]);
    // Limbs below the top one are padded to nine digits. Hexadecimal 3B9ACA00 leaves the limbs 0
    // and 1, which print as "1" followed by nine zeros.
    decimal.append(9 - part.size(), '0').append(part);
  }
  *this = IString(decimal);
  return *this;
}

IString IString::lineFrom(std::istream& input, char delimiter) {
  std::string line;
  std::getline(input, line, delimiter);
  return IString(line);
}

IString operator+(const IString& left, const IString& right) {
  IString result;
  // Reserving the full length first lets both appends work without another allocation.
  result.reserve(left.length() + right.length());
  result += left;
  result += right;
  return result;
}

IString operator+(const IString& left, const char* right) {
  // A null pointer counts as the empty string here, through the IString constructor.
  return left + IString(right);
}
IString operator+(const char* left, const IString& right) {
  return IString(left) + right;
}

std::ostream& operator<<(std::ostream& output, const IString& text) {
  // write() is unformatted output, so a field width set on the stream has no effect on the text.
  return output.write(text.data(), static_cast<std::streamsize>(text.length()));
}
