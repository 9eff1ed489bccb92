// SPDX-License-Identifier: MIT
// What the kinds that show themselves in one window of their own share: an
// entry, a button, a list, a checkbox. The window is made when the element
// is drawn and put in its cell; erasing the element deletes it with the
// element's other windows, also after the canvas it was on went, and the
// element forgets it.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_WINDOWEDELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_WINDOWEDELEMENT_H

#include "run/kinds/HostElement.h"

namespace scrpanel::tools::run {

class WindowedElement : public XElement, public HostElement {
public:
  void draw(IMultiCellCanvas* canvas, unsigned long windowId, unsigned long reserved,
            unsigned long column, unsigned long row, unsigned long columnSpan,
            unsigned long rowSpan) override;
  void erase(IMultiCellCanvas* canvas) override;
  bool ownsWindow(const IWindow* window) const override { return window && window == window_; }
  IWindow* keyWindow() const noexcept override { return window_; }
  // The window while the element is drawn, else null.
  KindWindow* window() const noexcept { return window_; }

protected:
  WindowedElement() = default;

private:
  KindWindow* window_ = nullptr;
};

} // namespace scrpanel::tools::run

#endif
