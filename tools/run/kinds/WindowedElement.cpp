// SPDX-License-Identifier: MIT
#include "run/kinds/WindowedElement.h"

namespace scrpanel::tools::run {

void WindowedElement::draw(IMultiCellCanvas* canvas, unsigned long windowId, unsigned long,
                           unsigned long column, unsigned long row, unsigned long columnSpan,
                           unsigned long rowSpan) {
  setStartingColumn(column);
  setStartingRow(row);
  window_ = new KindWindow(windowId, canvas);
  addWindow(window_);
  canvas->addToCell(window_, column, row, columnSpan, rowSpan);
}

void WindowedElement::erase(IMultiCellCanvas* canvas) {
  // A canvas that went before its windows leaves them no longer valid, and
  // XElement::erase leaves such a window to whoever made it: this element.
  KindWindow* orphan = window_ && !window_->isWindowValid() ? window_ : nullptr;
  XElement::erase(canvas);
  delete orphan;
  window_ = nullptr;
}

} // namespace scrpanel::tools::run
