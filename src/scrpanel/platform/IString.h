// SPDX-License-Identifier: MIT
// IString: the byte string every part of the library passes around.
//
// Eight-bit characters, any byte including NUL, copied by value. Positions
// count from 1 and a search that finds nothing answers 0. Comparison is
// byte by byte on unsigned bytes, letter case included.
//
// The object is 16 bytes: texts of up to 15 bytes live inside it, longer
// ones on the heap. Panel files turn into millions of small names and
// values, so the short form is what keeps an element tree compact.
#ifndef SCRPANEL_PLATFORM_ISTRING_H
#define SCRPANEL_PLATFORM_ISTRING_H

#include "scrpanel/Export.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace scrpanel::detail {
// Bytes with room to read behind them: the sixteen bytes from `data` on
// may all be read, whatever `length` is (an empty text may have no bytes
// at all). A short text is then copied by two wide loads and masks, where
// the reads of one that may not be overread are chosen among three ways by
// its length, which a reader copying millions of names and values of every
// length from one to fifteen would mostly guess wrong. Made by callers that
// keep their buffers padded so.
struct PaddedBytes {
  static constexpr std::size_t readable = 16;
  const char* data;
  std::size_t length;
};

// Per length of a text of up to fifteen bytes, the bits of its two words,
// as they are read from memory, that hold it: a padded copy masks by them.
struct InlineTextMasks {
  struct Words {
    std::uint64_t low, high;
  };
  constexpr InlineTextMasks() : of() {
    for (std::size_t length = 0; length < 16; ++length)
      of[length] = {firstBytes(length < 8 ? length : 8), firstBytes(length > 8 ? length - 8 : 0)};
  }
  constexpr const Words& operator[](std::size_t length) const noexcept { return of[length]; }

private:
  // The first `count` (0 to 8) bytes of a word. Two shifts, since one of 64
  // bits would be undefined.
  static constexpr std::uint64_t firstBytes(std::size_t count) noexcept {
    const unsigned half = unsigned(4 * count);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return ~((~std::uint64_t(0) << half) << half);
#else
    return ~((~std::uint64_t(0) >> half) >> half);
#endif
  }
  Words of[16];
};
inline constexpr InlineTextMasks inlineTextMasks{};
} // namespace scrpanel::detail

class SCRPANEL_API IString {
public:
  IString() noexcept { setEmpty(); }
  // A null pointer gives the empty string.
  IString(const char* text);
  // Short texts, the common case, are copied here without a call.
  IString(const char* data, std::size_t length) {
    if (length <= inlineCapacity) {
      setInline(data, length);
    } else {
      setEmpty();
      assign(data, length);
    }
  }
  IString(char character);
  explicit IString(scrpanel::detail::PaddedBytes bytes) {
    if (bytes.length <= inlineCapacity) {
      setInlinePadded(bytes.data, bytes.length);
    } else {
      setEmpty();
      assign(bytes.data, bytes.length);
    }
  }
  IString(const std::string& text) : IString(text.data(), text.size()) {}
  explicit IString(std::string_view text) : IString(text.data(), text.size()) {}
  IString(const IString& other) {
    if (other.isHeap()) {
      setEmpty();
      assign(other.heapPointer(), other.heapLength());
    } else {
      copyWords(other);
    }
  }
  IString(IString&& other) noexcept {
    copyWords(other);
    other.setEmpty();
  }
  ~IString() {
    if (isHeap())
      release();
  }

  IString& operator=(const IString& other) {
    if (!isHeap() && !other.isHeap())
      copyWords(other);
    else if (this != &other)
      assign(other.data(), other.length());
    return *this;
  }
  IString& operator=(IString&& other) noexcept {
    if (this != &other) {
      if (isHeap())
        release();
      copyWords(other);
      other.setEmpty();
    }
    return *this;
  }

  std::size_t length() const noexcept { return isHeap() ? heapLength() : inlineLength(); }
  // Always zero-terminated; the string itself may hold further NUL bytes.
  const char* c_str() const noexcept { return isHeap() ? heapPointer() : storage_; }
  const char* data() const noexcept { return c_str(); }
  std::string_view view() const noexcept { return {c_str(), length()}; }
  std::string toStdString() const { return std::string(c_str(), length()); }

  // Joining and appending.
  IString& operator+=(const IString& text) { return append(text.data(), text.length()); }
  IString& operator+=(const char* text) { return append(text, text ? std::strlen(text) : 0); }
  IString& operator+=(char character) { return append(&character, 1); }
  IString& append(const char* data, std::size_t length);
  // Grows the buffer so that `capacity` bytes fit without another allocation.
  void reserve(std::size_t capacity);

  // From position `start` to the end; empty when start lies beyond the end.
  IString subString(std::size_t start) const;
  // Exactly `length` characters from `start`, padded with `pad` beyond the end.
  IString subString(std::size_t start, std::size_t length, char pad = ' ') const;

  // Searches; all answer a 1-based position, or 0 for "not found".
  std::size_t indexOf(const IString& text, std::size_t start = 1) const noexcept;
  std::size_t indexOf(char character, std::size_t start = 1) const noexcept;
  std::size_t lastIndexOf(const IString& text) const noexcept;
  std::size_t indexOfAnyOf(const IString& set, std::size_t start = 1) const noexcept;
  std::size_t indexOfAnyBut(const IString& set, std::size_t start = 1) const noexcept;
  // Non-overlapping occurrences, left to right; 0 for the empty text.
  std::size_t occurrencesOf(const IString& text) const noexcept;

  // Words are runs of characters other than white space: blank, \t, \n, \v,
  // \f and \r, in every locale.
  std::size_t numWords() const noexcept;
  // Word n counted from 1; empty beyond the last word.
  IString word(std::size_t n) const;

  // In-place edits; each returns the string itself.
  IString& remove(std::size_t start, std::size_t count);
  // Replaces up to maxCount occurrences of `from`, searching from `start`;
  // a maxCount of UINT_MAX or more replaces every occurrence.
  IString& change(const IString& from, const IString& to, std::size_t start = 1,
                  std::size_t maxCount = UINT_MAX);
  // Without an argument these remove blanks (the space character only).
  IString& strip();
  IString& stripLeading();
  IString& stripTrailing();
  IString& strip(const IString& set);
  IString& stripLeading(const IString& set);
  IString& stripTrailing(const IString& set);
  // `test` is a character-class function such as isspace.
  IString& strip(int (*test)(int));
  IString& stripLeading(int (*test)(int));
  IString& stripTrailing(int (*test)(int));
  // A to Z become a to z; every other byte stays.
  IString& lowerCase() noexcept {
    if (isHeap())
      return lowerCaseOnHeap();
    // Eight bytes at a time; the terminator and the length byte are no letters.
    storeWords(lowerCaseWord(loadWord(storage_)), lowerCaseWord(loadWord(storage_ + 8)));
    return *this;
  }
  // Hexadecimal (either case) or binary digits become the decimal digits of
  // the same number, without leading zeros and without a size limit. A text
  // that is empty or holds any other character becomes "0".
  IString& x2d();
  IString& b2d();

  // 0 when equal, 1 when this string is greater, -1 when it is less.
  int compare(const IString& other) const noexcept {
    std::size_t a = length(), b = other.length();
    std::size_t n = a < b ? a : b;
    const char* left = data();
    const char* right = other.data();
    // Short names and values, the common case, compare as two words read in
    // byte order, which costs neither a call nor a branch per byte. For 8 to
    // 15 bytes the second word overlaps the first: when the first words are
    // equal, the overlap is too, so the second decides on the rest.
    if (n <= inlineCapacity) {
      if (n >= 8) {
        std::uint64_t x = orderedWord(left), y = orderedWord(right);
        if (x == y) {
          x = orderedWord(left + n - 8);
          y = orderedWord(right + n - 8);
        }
        if (x != y)
          return x < y ? -1 : 1;
      } else if (n >= 4) {
        std::uint32_t x = orderedHalf(left), y = orderedHalf(right);
        if (x == y) {
          x = orderedHalf(left + n - 4);
          y = orderedHalf(right + n - 4);
        }
        if (x != y)
          return x < y ? -1 : 1;
      } else {
        for (std::size_t i = 0; i < n; ++i)
          if (left[i] != right[i])
            return static_cast<unsigned char>(left[i]) < static_cast<unsigned char>(right[i]) ? -1
                                                                                              : 1;
      }
      return a == b ? 0 : (a < b ? -1 : 1);
    }
    int result = std::memcmp(left, right, n);
    if (result == 0)
      return a == b ? 0 : (a < b ? -1 : 1);
    return result < 0 ? -1 : 1;
  }

  // Reads up to `delimiter`, which is consumed and not kept. When nothing is
  // left the result is empty and the stream is failed.
  static IString lineFrom(std::istream& input, char delimiter = '\n');

private:
  static constexpr std::size_t inlineCapacity = 15;
  static constexpr unsigned char heapFlag = 0x80;
  static constexpr unsigned char storedCapacityFlag = 0x40;

  // Inline form: the bytes, a NUL, and in the last byte 15 minus the length
  // (so a 15-byte string ends in a 0 that doubles as its terminator).
  // Heap form: pointer, then the length in seven bytes and a last byte with
  // the heap flag set. The characters fill a slot of the block pools, whose
  // size is the capacity, or, with storedCapacityFlag set too, a block of
  // the ordinary heap with the capacity stored just in front of them.
  bool isHeap() const noexcept { return static_cast<unsigned char>(storage_[15]) & heapFlag; }
  bool hasStoredCapacity() const noexcept {
    return static_cast<unsigned char>(storage_[15]) & storedCapacityFlag;
  }
  std::size_t inlineLength() const noexcept {
    return inlineCapacity - static_cast<unsigned char>(storage_[15]);
  }
  void setInlineLength(std::size_t length) noexcept {
    storage_[length] = '\0';
    storage_[15] = static_cast<char>(inlineCapacity - length);
  }
  // The object is written and read as two words wherever it is made whole,
  // so that a string just made can be moved on at once: a wide read of
  // narrow writes has to wait for them to reach the cache.
  static std::uint64_t loadWord(const char* from) noexcept {
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    return word;
  }
  static std::uint32_t loadHalf(const char* from) noexcept {
    std::uint32_t half;
    std::memcpy(&half, from, sizeof half);
    return half;
  }
  // Eight (four) bytes as a number that orders as the bytes do: the first
  // byte most significant, whatever the machine's byte order.
  static std::uint64_t orderedWord(const char* from) noexcept {
    std::uint64_t word = loadWord(from);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
  }
  static std::uint32_t orderedHalf(const char* from) noexcept {
    std::uint32_t half = loadHalf(from);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    half = __builtin_bswap32(half);
#endif
    return half;
  }
  void storeWords(std::uint64_t low, std::uint64_t high) noexcept {
    std::memcpy(storage_, &low, sizeof low);
    std::memcpy(storage_ + 8, &high, sizeof high);
  }
  // Each byte from A to Z in the word becomes a to z.
  static std::uint64_t lowerCaseWord(std::uint64_t word) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t tops = ones * 0x80;
    std::uint64_t low7 = word & ~tops;
    std::uint64_t fromA = low7 + ones * (0x80 - 'A');     // top bit: at least 'A'
    std::uint64_t pastZ = low7 + ones * (0x80 - 'Z' - 1); // top bit: beyond 'Z'
    std::uint64_t upper = fromA & ~pastZ & ~word & tops;
    return word | (upper >> 2); // 0x80 >> 2 is the case bit 0x20
  }
  IString& lowerCaseOnHeap() noexcept;

  // The word of bytes 8 to 15 as loadWord reads it, in either byte order:
  // byte 15, the tag (inline length or heap flag), lies at tagShift; a byte
  // k places further on at a shift of k bytes further in byte order.
  static constexpr bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  static constexpr unsigned tagShift = littleEndian ? 56 : 0;
  static constexpr std::uint64_t tagMask = std::uint64_t(0xff) << tagShift;
  // Moves the bytes of a word towards its end (a shift of whole bytes).
  static std::uint64_t towardsEnd(std::uint64_t word, unsigned bytes) noexcept {
    return littleEndian ? word << (8 * bytes) : word >> (8 * bytes);
  }
  static std::uint64_t towardsStart(std::uint64_t word, unsigned bytes) noexcept {
    return littleEndian ? word >> (8 * bytes) : word << (8 * bytes);
  }
  // The heap form's second word: the length in the seven bytes other than
  // the tag, and the tag.
  static std::uint64_t heapWord(std::size_t length, unsigned char tag) noexcept {
    return (std::uint64_t(length) << (littleEndian ? 0 : 8)) | (std::uint64_t(tag) << tagShift);
  }
  void setEmpty() noexcept {
    storeWords(0, std::uint64_t(inlineCapacity) << tagShift);
  }
  void copyWords(const IString& other) noexcept {
    storeWords(loadWord(other.storage_), loadWord(other.storage_ + 8));
  }
  // Up to 15 bytes, read without touching a byte outside them; the unused
  // bytes become 0, the first of them the terminator.
  void setInline(const char* data, std::size_t length) noexcept {
    std::uint64_t low = 0, high = 0;
    if (length >= 8) {
      low = loadWord(data);
      if (length > 8)
        high = towardsStart(loadWord(data + length - 8), unsigned(16 - length));
    } else if (length >= 4) {
      // Two overlapping halves; the second, moved to its place, agrees with
      // the first where they overlap.
      auto half = [](const char* from) { // its bytes first in the word
        std::uint64_t value = loadHalf(from);
        return littleEndian ? value : value << 32;
      };
      low = half(data) | towardsEnd(half(data + length - 4), unsigned(length - 4));
    } else if (length > 0) {
      auto byte = [data](std::size_t i) {
        std::uint64_t value = static_cast<unsigned char>(data[i]);
        return towardsEnd(littleEndian ? value : value << 56, unsigned(i));
      };
      low = byte(0) | byte(length / 2) | byte(length - 1);
    }
    storeWords(low, high | std::uint64_t(inlineCapacity - length) << tagShift);
  }
  // The same from bytes with room behind them (PaddedBytes): both words
  // are read whole and the bytes beyond the text masked off by the masks
  // of its length, a load rather than a branch.
  void setInlinePadded(const char* data, std::size_t length) noexcept {
    if (length == 0) {
      setEmpty();
      return;
    }
    const scrpanel::detail::InlineTextMasks::Words& keep =
        scrpanel::detail::inlineTextMasks[length];
    storeWords(loadWord(data) & keep.low, (loadWord(data + 8) & keep.high) |
                                              std::uint64_t(inlineCapacity - length) << tagShift);
  }
  char* heapPointer() const noexcept {
    char* pointer;
    std::memcpy(&pointer, storage_, sizeof pointer);
    return pointer;
  }
  std::size_t heapLength() const noexcept {
    std::uint64_t word;
    std::memcpy(&word, storage_ + 8, sizeof word);
    return static_cast<std::size_t>((word & ~tagMask) >> (littleEndian ? 0 : 8));
  }
  std::size_t capacity() const noexcept;
  char* mutableData() noexcept {
    return isHeap() ? heapPointer() : storage_;
  }
  void setLength(std::size_t length) noexcept;
  void adoptHeap(char* pointer, std::size_t length, bool capacityStored) noexcept;
  void release() noexcept;
  void assign(const char* data, std::size_t length);
  void replaceRange(std::size_t offset, std::size_t count, const char* data, std::size_t length);
  IString& convertToDecimal(unsigned base);

  alignas(8) char storage_[16];
};

SCRPANEL_API IString operator+(const IString& left, const IString& right);
SCRPANEL_API IString operator+(const IString& left, const char* right);
SCRPANEL_API IString operator+(const char* left, const IString& right);

inline bool operator==(const IString& a, const IString& b) noexcept {
  return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}
inline bool operator!=(const IString& a, const IString& b) noexcept {
  return !(a == b);
}
inline bool operator<(const IString& a, const IString& b) noexcept {
  return a.compare(b) < 0;
}
inline bool operator>(const IString& a, const IString& b) noexcept {
  return a.compare(b) > 0;
}
inline bool operator<=(const IString& a, const IString& b) noexcept {
  return a.compare(b) <= 0;
}
inline bool operator>=(const IString& a, const IString& b) noexcept {
  return a.compare(b) >= 0;
}
inline bool operator==(const IString& a, const char* b) noexcept {
  return a.view() == std::string_view(b ? b : "");
}
inline bool operator!=(const IString& a, const char* b) noexcept {
  return !(a == b);
}
inline bool operator==(const char* a, const IString& b) noexcept {
  return b == a;
}
inline bool operator!=(const char* a, const IString& b) noexcept {
  return !(b == a);
}

// Comparison with a std::string_view, byte by byte like compare(). Only an
// actual IString and an actual string_view take these, without conversions,
// so that other mixes (IString with std::string, string_view with
// std::string) keep the meaning they had.
namespace scrpanel::detail {
template <typename Text, typename View>
using IfStringView =
    std::enable_if_t<std::is_same_v<Text, IString> && std::is_same_v<View, std::string_view>, int>;
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator==(const Text& a, View b) noexcept {
  return a.view() == b;
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator==(View a, const Text& b) noexcept {
  return a == b.view();
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator!=(const Text& a, View b) noexcept {
  return a.view() != b;
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator!=(View a, const Text& b) noexcept {
  return a != b.view();
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator<(const Text& a, View b) noexcept {
  return a.view() < b;
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator<(View a, const Text& b) noexcept {
  return a < b.view();
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator>(const Text& a, View b) noexcept {
  return a.view() > b;
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator>(View a, const Text& b) noexcept {
  return a > b.view();
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator<=(const Text& a, View b) noexcept {
  return a.view() <= b;
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator<=(View a, const Text& b) noexcept {
  return a <= b.view();
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator>=(const Text& a, View b) noexcept {
  return a.view() >= b;
}
template <typename Text, typename View, scrpanel::detail::IfStringView<Text, View> = 0>
bool operator>=(View a, const Text& b) noexcept {
  return a >= b.view();
}

// Hashes the bytes, so that an IString and a std::string_view of the same
// text hash alike.
template <> struct std::hash<IString> {
  std::size_t operator()(const IString& text) const noexcept {
    return std::hash<std::string_view>()(text.view());
  }
};

// Writes every byte, NUL bytes included.
SCRPANEL_API std::ostream& operator<<(std::ostream& output, const IString& text);

#endif
