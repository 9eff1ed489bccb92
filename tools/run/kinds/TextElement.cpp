// SPDX-License-Identifier: MIT
#include "run/kinds/TextElement.h"

#include "TextUnits.h"
#include "scrpanel/platform/IStaticText.h"

#include <algorithm>

namespace scrpanel::tools::run {

namespace {} // namespace

// Turns a source element into rows of text on the screen. cellRequest hands the layout the
// resolved lines, setShownLines brings back the wrapped rows, and cellWidth, cellHeight and the
// painting read only those rows, so the layout has to run first. paintLabel stands apart: it draws
// a cell's static text and nothing for another kind of window.
void paintLabel(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  if (auto* label = dynamic_cast<IStaticText*>(cell.window))
    painter.text(y, x, label->text().toStdString(), static_cast<int>(cell.columnSpan),
                 cell.window->isEnabled() ? Look::label : Look::disabled);
}

TextElement::TextElement(XElement* source)
    : isText_(asciiLowerCased(source->name().view()) == "text"),
      wraps_(!attributeOf(source, "nowrap")), source_(source) {
  // The tag is compared in lower case, so `TEXT` counts as `text`, and `nowrap` works by being
  // present, whatever its value.
  copyElementInfo(source);
}

CellRequest TextElement::cellRequest() {
  CellRequest request;
  request.row = wholeNumberOf(this, "row", farthestCell);
  request.column = wholeNumberOf(this, "col", farthestCell);
  request.isText = true;
  request.wraps = wraps_;
  request.emptyTakesColumn = isText_;
  // A text bound to a variable shows the variable's value, not the file's lines.
  if (fileLines_.empty() || attributeOf(this, "name")) {
    // Adds one line even when the text is empty, so the request is never without lines.
    request.lines.push_back(substituted(elementText, variables));
  } else {
    for (const std::string& line : fileLines_)
      request.lines.push_back(substituted(IString(line), variables));
  }
  return request;
}

unsigned long TextElement::cellWidth() {
  unsigned long width = 0;
  for (const std::string& line : shownLines_)
    width = std::max<unsigned long>(width, textColumns(line));
  // An empty `text` still claims one column, while an empty unknown tag reports 0.
  return width == 0 && isText_ ? 1 : width;
}

unsigned long TextElement::cellHeight() {
  return shownLines_.size();
}

void TextElement::paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  paintLines(painter, cell, y, x, 0, shownLines_.size());
}

void TextElement::paintLines(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x,
                             std::size_t first, std::size_t end) {
  const Look look = cell.window->isEnabled() ? Look::label : Look::disabled;
  // With 3 rows, `first` 1 and `end` 9 paint rows 1 and 2 at y + 1 and y + 2: y stays the place of
  // row 0 even when that row is skipped.
  end = std::min(end, shownLines_.size());
  for (std::size_t row = first; row < end; ++row)
    painter.text(y + static_cast<int>(row), x, shownLines_[row], static_cast<int>(cell.columnSpan),
                 look);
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
