// SPDX-License-Identifier: MIT
// `text`: a label showing its text, with %name% references resolved, drawn
// on the canvas by the library's own XElement::draw. Any tag the vocabulary
// lacks is shown the same way.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_TEXTELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_TEXTELEMENT_H

#include "run/kinds/HostElement.h"

namespace scrpanel::tools::run {

class TextElement : public XElement, public HostElement {
public:
  // Takes name, text, attributes and variable map of source.
  explicit TextElement(XElement* source);
  unsigned long cellWidth() override;
  void paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) override;
  bool ownsWindow(const IWindow* window) const override;
  void enable(int flag) override;
  void disable() override;

private:
  // An unknown tag that shows no text takes no row; a text always does.
  bool isText_;
};

// Draws the static text in a cell: the label of a text, a group or a panel.
void paintLabel(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x);

} // namespace scrpanel::tools::run

#endif
