// SPDX-License-Identifier: MIT
#include "TextUnits.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <langinfo.h>

namespace scrpanel::tools {

namespace {

// Steps through text by character and measures it in terminal columns, under one switch for the
// whole process. While it is off every byte is a character; while it is on, utf8SequenceAt
// decides, and characterLength carries that decision to the counting, measuring and cutting
// functions. An offset found in one mode may fall inside a character in the other, so the switch
// should be settled before offsets are kept. Column widths also depend on LC_CTYPE, which
// localeIsUtf8 sets without touching the switch. Letter folding and wholeNumber heed neither.
bool utf8 = false;

} // namespace

void setUtf8Text(bool on) noexcept {
  utf8 = on;
}

bool utf8Text() noexcept {
  return utf8;
}

bool localeIsUtf8() {
  // The order matters: nl_langinfo describes the locale that setlocale has just put in force, and
  // a null from setlocale ends the test at once.
  return std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The caller must keep `at` below the size, as the lead byte is read unchecked.
std::size_t utf8SequenceAt(std::string_view s, std::size_t at, std::uint32_t* codePoint) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    if (codePoint)
      *codePoint = lead;
    return 1;
  }
  std::size_t length;
  std::uint32_t value, minimum;
  // C0 and C1 could only begin overlong forms, and leads above F4 only values beyond U+10FFFF.
  // `minimum` is the smallest value that needs the length, for the overlong test below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (at + length > s.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  if (codePoint)
    *codePoint = value;
  return length;
}

std::size_t characterLength(std::string_view text, std::size_t at) noexcept {
  if (!utf8)
    return 1;
  const std::size_t length = utf8SequenceAt(text, at);
  // A byte that starts no sequence still counts as 1, so loops that step by this length always
  // advance.
  return length ? length : 1;
}

std::size_t previousCharacter(std::string_view text, std::size_t at) noexcept {
  if (at == 0)
    return 0;
  if (!utf8)
    return at - 1;
  // A sequence is at most four bytes long: try the starts from the nearest.
  for (std::size_t back = 2; back <= 4 && back <= at; ++back) {
    const std::size_t from = at - back;
    // The sequence must end exactly at `at`. In C3 A9 A9 with `at` 3, the pair at 0 is two bytes
    // long, not three, so the last byte stands alone and the answer is 2.
    if (utf8SequenceAt(text, from) == back)
      return from;
  }
  return at - 1;
}

std::size_t characterCount(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += characterLength(text, at))
    ++count;
  return count;
}

int characterColumns(std::string_view text, std::size_t at, std::size_t length) noexcept {
  if (length == 1)
    return 1; // ASCII, a control byte shown as '?', or a stray byte as a mark
  std::mbstate_t state{};
  wchar_t wide = 0;
  // The error results of mbrtowc are huge values that never equal the length, so a failed
  // conversion also takes one column.
  if (std::mbrtowc(&wide, text.data() + at, length, &state) != length)
    return 1;
  const int columns = ::wcwidth(wide);
  if (columns == 0)
    return at == 0 ? 1 : 0;
  return columns < 0 ? 1 : columns;
}

std::size_t textColumns(std::string_view text) noexcept {
  // Every byte below 0x80 is a character of one column, in UTF-8 or not.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
    return text.size();
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = characterLength(text, at);
    columns += static_cast<std::size_t>(characterColumns(text, at, length));
    at += length;
  }
  return columns;
}

std::string asciiLowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string asciiUpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::optional<long> wholeNumber(std::string_view text) noexcept {
  // Nine digits reach at most 999999999, which fits a 32-bit long, so the sum needs no overflow
  // check. Leading zeros pass ("007" is 7); a sign or a blank does not.
  if (text.empty() || text.size() > 9)
    return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string shortenedText(const std::string& text, int columns) {
  if (columns <= 0)
    return "";
  const std::string_view all(text);
  long used = 0;
  std::size_t cut = text.size();
  const std::string mark = "...";
  const long room = std::max(0L, static_cast<long>(columns) - static_cast<long>(mark.size()));
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = characterLength(all, at);
    used += characterColumns(all, at, length);
    // Only the first character past the room sets the cut. The loop still runs to the end, because
    // the full width decides whether to cut at all: six letters in 6 columns pass the room of 3
    // yet are returned whole.
    if (used > room && cut == text.size())
      cut = at;
    at += length;
  }
  if (used <= columns)
    return text;
  std::size_t end = cut;
  const std::size_t blank = text.rfind(' ', cut);
  // "hello world" in 9 columns has room for 6, so the cut falls on the "w" and moves back to the
  // blank, giving "hello...". A first word too long for the room has no blank to go back to and is
  // cut inside: "abcdefgh" in 6 columns gives "abc...".
  if (cut < text.size() && text[cut] != ' ' && blank != std::string::npos && blank > 0)
    end = blank;
  end = text.find_last_not_of(' ', end == 0 ? 0 : end - 1);
  end = end == std::string::npos ? 0 : end + 1;
  return text.substr(0, end) + mark.substr(0, static_cast<std::size_t>(columns));
}

} // namespace scrpanel::tools
