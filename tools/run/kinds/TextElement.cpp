// SPDX-License-Identifier: MIT
#include "run/kinds/TextElement.h"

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

TextElement::TextElement(XElement* source)
    : isText_(lowerCased(source->name().toStdString()) == "text") {
  copyElementInfo(source);
}

unsigned long TextElement::cellWidth() {
  const unsigned long width = substituted(elementText, variables).size();
  return width == 0 && isText_ ? 1 : width;
}

void TextElement::paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  paintLabel(painter, cell, y, x);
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
