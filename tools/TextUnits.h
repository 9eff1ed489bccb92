// SPDX-License-Identifier: MIT
// Characters of an entry field's text. In a UTF-8 locale a character is one
// well-formed UTF-8 sequence, and a byte that starts none is a character of
// its own, kept as it is; otherwise every byte is a character. Editing keys
// move and delete by character, lengths count characters, and a field's
// width counts the columns the terminal gives each character.
#ifndef SCRPANEL_TOOLS_TEXTUNITS_H
#define SCRPANEL_TOOLS_TEXTUNITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace scrpanel::tools {

// Whether text is taken as UTF-8; off (bytes) until set.
void setUtf8Text(bool on) noexcept;
bool utf8Text() noexcept;
// Whether the locale the environment names (LC_ALL, LC_CTYPE, LANG) has the
// UTF-8 character set; sets the program's LC_CTYPE to it.
bool localeIsUtf8();

// The length in bytes of the well-formed UTF-8 sequence at text[at], or 0
// when none starts there (overlong forms, surrogates and values beyond
// U+10FFFF are not well formed). ASCII is a sequence of one. A well-formed
// sequence's code point goes to *codePoint when it is given; otherwise
// *codePoint is left as it was.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at,
                           std::uint32_t* codePoint = nullptr) noexcept;

// The bytes of the character at text[at] (at < size): its sequence in UTF-8
// text, else 1.
std::size_t characterLength(std::string_view text, std::size_t at) noexcept;
// Where the character before text[at] starts; 0 at the start.
std::size_t previousCharacter(std::string_view text, std::size_t at) noexcept;
std::size_t characterCount(std::string_view text) noexcept;
// The columns the character at text[at] of `length` bytes takes: the
// terminal width of a printable character, 1 for anything shown as a mark
// instead. A character of width 0 (a combining mark) is drawn in the cell of
// the one before it and takes 0, except at the start of the text, where it
// is drawn on a blank and takes 1.
int characterColumns(std::string_view text, std::size_t at, std::size_t length) noexcept;
// The columns of the whole text, character by character.
std::size_t textColumns(std::string_view text) noexcept;
// The text in at most `columns` columns: one that is longer is cut after
// its last whole word that fits with "...", so that no word is cut
// without a sign.
std::string shortenedText(const std::string& text, int columns);

// Names of tags and attributes fold the letters A to Z only, as the library
// stores them, whatever the locale.
std::string asciiLowerCased(std::string_view text);
std::string asciiUpperCased(std::string_view text);

// Whether any eight bytes of the text, read as one word, meet `inWord`, or
// any byte of the rest meets `inByte`: a test of every byte done eight at
// a time.
template <typename WordTest, typename ByteTest>
bool anyEightAtATime(std::string_view text, WordTest inWord, ByteTest inByte) noexcept {
  const char* at = text.data();
  std::size_t left = text.size();
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    if (inWord(word))
      return true;
  }
  for (; left > 0; ++at, --left)
    if (inByte(*at))
      return true;
  return false;
}

// True when the text holds a '%' or a '&', the bytes substitution acts on.
inline bool holdsSymbols(std::string_view text) noexcept {
  // A byte that matches becomes zero in the word xor-ed with it, and a zero
  // byte sets its top bit when one is taken from each byte but was clear
  // before; a borrow that crosses into the next byte comes only from a
  // zero byte.
  constexpr std::uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
  return anyEightAtATime(
      text,
      [](std::uint64_t word) {
        const std::uint64_t percents = word ^ ('%' * ones), ampersands = word ^ ('&' * ones);
        return ((((percents - ones) & ~percents) | ((ampersands - ones) & ~ampersands)) & tops) !=
               0;
      },
      [](char c) { return c == '%' || c == '&'; });
}

// An attribute's whole number: one to nine decimal digits and nothing else.
std::optional<long> wholeNumber(std::string_view text) noexcept;

} // namespace scrpanel::tools

#endif
