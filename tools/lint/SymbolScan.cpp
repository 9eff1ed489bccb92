// SPDX-License-Identifier: MIT
#include "lint/SymbolScan.h"

#include "TextUnits.h"
#include "scrpanel/markup/Symbols.h"

#include <algorithm>
#include <string_view>

namespace scrpanel::tools {

namespace {

// Turns one placed text into findings in two separate passes, percent signs first and then
// ampersands. An offset in the text goes through the anchors to become a position in the file.
// Findings are appended, so one SymbolFindings can gather those of many texts.
inline bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// The sequence holds no percent sign, so substitution only tries the
// entities on it, and changes it exactly when it is one.
bool isEntity(std::string_view sequence) {
  static VariableMap noVariables;
  IString text(sequence);
  processSymbols(&text, &noVariables);
  return text.view() != sequence;
}

} // namespace

SourcePosition PlacedText::placeOf(std::size_t offset) const {
  // Finds the first anchor past the offset; the one before it covers the character. With anchors
  // at 0 and 10, offset 10 belongs to the second, at its own column.
  auto after = std::upper_bound(anchors.begin(), anchors.end(), offset,
                                [](std::size_t at, const Anchor& a) { return at < a.offset; });
  if (after == anchors.begin())
    return anchors.empty() ? SourcePosition{} : anchors.front().at;
  const Anchor& anchor = *(after - 1);
  return {anchor.at.line, anchor.at.column + (offset - anchor.offset)};
}

void scanSymbols(const PlacedText& placed, SymbolFindings* found) {
  const std::string& text = placed.text;
  for (std::size_t from = 0;;) {
    std::size_t open = text.find('%', from);
    if (open == std::string::npos)
      break;
    std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      found->lonePercents.push_back(placed.placeOf(open));
      break;
    }
    found->references.push_back({text.substr(open + 1, close - open - 1), placed.placeOf(open)});
    // Going on behind the closing sign keeps it from opening another pair: "%a%b%" gives the
    // reference "a" and a lone sign at offset 4.
    from = close + 1;
  }

  for (std::size_t amp = text.find('&'); amp != std::string::npos; amp = text.find('&', amp + 1)) {
    std::size_t end = amp + 1;
    while (end < text.size() && isNameCharacter(text[end]))
      ++end;
    if (end == amp + 1 || end == text.size() || (text[end] != ';' && text[end] != '.'))
      continue;
    // The length takes in the terminator: for "&lt;" at 0, end is 3 and the length 4.
    std::string_view sequence(text.data() + amp, end + 1 - amp);
    if (isEntity(sequence))
      continue;
    const std::string lower = asciiLowerCased(sequence);
    found->unknownEntities.push_back(
        {std::string(sequence), placed.placeOf(amp), isEntity(lower) ? lower : ""});
  }
}

} // namespace scrpanel::tools
