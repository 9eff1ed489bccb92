// SPDX-License-Identifier: MIT
// `text`: a label showing its text, with %name% references resolved, drawn
// on the canvas by the library's own XElement::draw. Any tag the vocabulary
// lacks is shown the same way.
//
// A text wider than the room the panel leaves it is wrapped at blanks into
// as many rows as it needs (a word longer than a row is cut into pieces);
// `nowrap` keeps it on one row, cut where the screen ends. A text written on
// several lines of the file keeps its line breaks (setFileLines).
#ifndef SCRPANEL_TOOLS_RUN_KINDS_TEXTELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_TEXTELEMENT_H

#include "run/kinds/HostElement.h"

#include <string>
#include <vector>

namespace scrpanel::tools::run {

class TextElement : public XElement, public HostElement {
public:
  // Takes name, text, attributes and variable map of source.
  explicit TextElement(XElement* source);
  unsigned long cellWidth() override;
  unsigned long cellHeight() override;
  // The columns the text may take before it wraps; 0 for no limit.
  void setRoom(unsigned long columns) noexcept { room_ = columns; }
  // The element the text was made of, and its text line by line as the
  // file has it, which is then shown so (each line wrapped on its own).
  const XElement* source() const noexcept { return source_; }
  void setFileLines(std::vector<std::string> lines) { fileLines_ = std::move(lines); }
  // The rows the text is shown in.
  std::vector<std::string> shownLines();
  void paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) override;
  bool ownsWindow(const IWindow* window) const override;
  void enable(int flag) override;
  void disable() override;

private:
  // An unknown tag that shows no text takes no row; a text always does.
  bool isText_;
  bool wraps_;
  unsigned long room_ = 0;
  const XElement* source_;
  std::vector<std::string> fileLines_;
  // The rows cellWidth measured, for the cellHeight that layout asks next:
  // the text is substituted once per layout, as once per paint, so that both
  // spend the panel's substitution budget alike and agree on the rows.
  std::size_t measuredRows_ = 0;
};

// The text cut into rows of at most `width` columns at blanks; runs of
// blanks where a row breaks are dropped.
std::vector<std::string> wrappedLines(const std::string& text, unsigned long width);

// Draws the static text in a cell: the label of a group or a panel.
void paintLabel(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x);

} // namespace scrpanel::tools::run

#endif
