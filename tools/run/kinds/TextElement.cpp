// SPDX-License-Identifier: MIT
#include "run/kinds/TextElement.h"

#include "run/TextUnits.h"
#include "scrpanel/platform/IStaticText.h"

#include <algorithm>

namespace scrpanel::tools::run {

namespace {

std::string lowerCased(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

} // namespace

void paintLabel(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  if (auto* label = dynamic_cast<IStaticText*>(cell.window))
    painter.text(y, x, label->text().toStdString(), static_cast<int>(cell.columnSpan),
                 cell.window->isEnabled() ? Look::label : Look::disabled);
}

std::vector<std::string> wrappedLines(const std::string& text, unsigned long width) {
  std::vector<std::string> lines;
  if (width == 0 || textColumns(text) <= width)
    return {text};
  std::size_t at = 0;
  while (at < text.size()) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos)
      break;
    // The characters that fit in `width` columns, and the last blank among
    // them or just after them.
    std::size_t end = at;
    std::size_t blank = std::string::npos;
    unsigned long columns = 0;
    while (end < text.size()) {
      const std::size_t length = characterLength(text, end);
      if (text[end] == ' ')
        blank = end;
      const auto wide = static_cast<unsigned long>(characterColumns(text, end, length));
      if (columns + wide > width)
        break;
      columns += wide;
      end += length;
    }
    if (end < text.size()) {
      if (blank != std::string::npos && blank > at) {
        end = blank;
      } else { // one long word: cut it, though not inside a character
        while (end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
          --end;
        if (end == at) // a character wider than the row takes a row of its own
          end = at + characterLength(text, at);
      }
    }
    std::string line = text.substr(at, end - at);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
    at = end;
  }
  if (lines.empty())
    lines.emplace_back();
  return lines;
}

TextElement::TextElement(XElement* source)
    : isText_(lowerCased(source->name().toStdString()) == "text"),
      wraps_(!attributeOf(source, "nowrap")), source_(source) {
  copyElementInfo(source);
}

std::vector<std::string> TextElement::shownLines() {
  // A text bound to a variable shows the variable's value, not the file's lines.
  if (fileLines_.empty() || attributeOf(this, "name"))
    return wrappedLines(substituted(elementText, variables), wraps_ ? room_ : 0);
  std::vector<std::string> shown;
  for (const std::string& line : fileLines_)
    for (std::string& row : wrappedLines(substituted(IString(line), variables), wraps_ ? room_ : 0))
      shown.push_back(std::move(row));
  return shown;
}

unsigned long TextElement::cellWidth() {
  const std::vector<std::string> lines = shownLines();
  measuredRows_ = lines.size();
  unsigned long width = 0;
  for (const std::string& line : lines)
    width = std::max<unsigned long>(width, textColumns(line));
  return width == 0 && isText_ ? 1 : width;
}

unsigned long TextElement::cellHeight() {
  return measuredRows_;
}

void TextElement::paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  const Look look = cell.window->isEnabled() ? Look::label : Look::disabled;
  int row = 0;
  for (const std::string& line : shownLines())
    painter.text(y + row++, x, line, static_cast<int>(cell.columnSpan), look);
}

bool TextElement::ownsWindow(const IWindow* window) const {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

void TextElement::enable(int flag) {
  XElement::enable(flag);
  noteEnabled(flag != 0);
}

void TextElement::disable() {
  XElement::disable();
  noteEnabled(false);
}

} // namespace scrpanel::tools::run
