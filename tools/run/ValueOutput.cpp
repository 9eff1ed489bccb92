// SPDX-License-Identifier: MIT
#include "run/ValueOutput.h"
#include "TextUnits.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace scrpanel::tools::run {

namespace {

// Turns named values into text that a shell or a JSON parser reads back. shellAssignments writes
// one NAME='value' line for each pair, through shellQuoted or, for a terminal, through
// shellQuotedForTerminal, which also spells out control characters. jsonObject writes one object
// on a line, with the names in listNames as arrays, and passes each string through jsonString.
// isShellName and invalidUtf8At are checks for the caller: the writers here do not call them.
bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void appendUnicodeEscape(std::string* out, std::uint32_t unit) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
  out->append(buffer);
}

} // namespace

bool isShellName(std::string_view name) {
  if (name.empty() || !(isAsciiLetter(name[0]) || name[0] == '_'))
    return false;
  for (char c : name)
    if (!(isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

// Nothing is special to the shell between single quotes except the quote itself. It is written by
// closing the string, adding an escaped quote and opening it again: it's becomes 'it'\''s'.
std::string shellQuoted(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '\'';
  for (char c : value) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

namespace {

// Tab and line feed pass as ordinary text. The second range is DEL and the C1 controls.
bool isControl(std::uint32_t c) {
  return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::string shellQuotedForTerminal(std::string_view value) {
  std::string out = "'";
  for (std::size_t i = 0; i < value.size();) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    std::uint32_t codePoint = c;
    std::size_t length = c >= 0x80 ? utf8SequenceAt(value, i, &codePoint) : 1;
    if (length == 0)
      length = 1, codePoint = c; // a stray byte: C1 when 0x80 to 0x9F
    if (!isControl(codePoint)) {
      if (c == '\'')
        out += "'\\''";
      else
        out.append(value, i, length);
      i += length;
      continue;
    }
    // Closes the single quotes, lets printf make the bytes inside double quotes, then opens them
    // again: ESC becomes '"$(printf '\033')"'. Command substitution drops trailing line feeds, but
    // isControl lets those through, so none gets here.
    out += "'\"$(printf '";
    for (std::size_t k = 0; k < length; ++k) {
      char octal[8];
      // The cast keeps a byte from 0x80 up from being sign-extended, which would print far more
      // than three octal digits.
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(value[i + k]));
      out += octal;
    }
    out += "')\"'";
    i += length;
  }
  out += '\'';
  return out;
}

// Gives the byte offset of the first byte that starts no valid sequence, or npos when there is
// none, as for an empty value.
std::size_t invalidUtf8At(std::string_view value) {
  std::uint32_t codePoint = 0;
  for (std::size_t i = 0; i < value.size();) {
    if (static_cast<unsigned char>(value[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceAt(value, i, &codePoint);
    if (length == 0)
      return i;
    i += length;
  }
  return std::string_view::npos;
}

// The result is pure ASCII, since everything from 0x7F up is escaped.
std::string jsonString(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < value.size();) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c >= 0x80) {
      std::uint32_t codePoint = 0xDC00 + c; // a stray byte: a lone surrogate
      std::size_t length = utf8SequenceAt(value, i, &codePoint);
      i += length ? length : 1;
      if (codePoint >= 0x10000) {
        codePoint -= 0x10000;
        appendUnicodeEscape(&out, 0xD800 + (codePoint >> 10));
        appendUnicodeEscape(&out, 0xDC00 + (codePoint & 0x3FF));
      } else {
        appendUnicodeEscape(&out, codePoint);
      }
      continue;
    }
    ++i;
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20 || c == 0x7F)
        appendUnicodeEscape(&out, c);
      else
        out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// The name goes out unquoted, so it must already be one that isShellName accepts.
std::string shellAssignments(const NamedValues& values, bool forTerminal) {
  std::string out;
  for (const auto& [name, value] : values) {
    out += name;
    out += '=';
    out += forTerminal ? shellQuotedForTerminal(value) : shellQuoted(value);
    out += '\n';
  }
  return out;
}

std::string jsonObject(const NamedValues& values, const std::vector<std::string>& listNames) {
  std::string out = "{";
  for (const auto& [name, value] : values) {
    // Only the opening brace is there before the first pair, so that one gets no comma.
    if (out.size() > 1)
      out += ',';
    out += jsonString(name);
    out += ':';
    if (std::find(listNames.begin(), listNames.end(), name) == listNames.end()) {
      out += jsonString(value);
      continue;
    }
    // The chosen values, one a line: n line feeds part n + 1 values, an
    // empty one among them, so that a choice whose value is empty is kept
    // wherever it stands. Only no line at all is no choice.
    out += '[';
    // The test is <= so that a last empty value counts: "a\n" yields "a", then at is 2, equal to
    // the size, and yields "", giving ["a",""].
    for (std::size_t at = 0; !value.empty() && at <= value.size();) {
      std::size_t end = value.find('\n', at);
      if (end == std::string::npos)
        end = value.size();
      if (at > 0)
        out += ',';
      out += jsonString(std::string_view(value).substr(at, end - at));
      at = end + 1;
    }
    out += ']';
  }
  out += "}\n";
  return out;
}

} // namespace scrpanel::tools::run
