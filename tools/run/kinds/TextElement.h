// SPDX-License-Identifier: MIT
// `text`: a label showing its text, with %name% references resolved, drawn
// on the canvas by the library's own XElement::draw. Any tag the vocabulary
// lacks is shown the same way.
//
// A text wider than the room the panel leaves it is wrapped at blanks into
// as many rows as it needs (a word longer than a row is cut into pieces);
// `nowrap` keeps it on one row, cut where the screen ends. A text written on
// several lines of the file keeps its line breaks (setFileLines). The layout
// (PanelPlacement.h) wraps it and gives it the rows it is shown in.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_TEXTELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_TEXTELEMENT_H

#include "PanelPlacement.h"
#include "run/kinds/HostElement.h"

#include <string>
#include <vector>

namespace scrpanel::tools::run {

class TextElement : public XElement, public HostElement {
public:
  // Takes name, text, attributes and variable map of source.
  explicit TextElement(XElement* source);
  // The widest and the number of the rows the layout gave it.
  unsigned long cellWidth() override;
  unsigned long cellHeight() override;
  // The element the text was made of, and its text line by line as the
  // file has it, which is then shown so (each line wrapped on its own).
  const XElement* source() const noexcept { return source_; }
  void setFileLines(std::vector<std::string> lines) { fileLines_ = std::move(lines); }
  // What the layout is asked for it: where its tag puts it and its lines,
  // references resolved, before they wrap.
  CellRequest cellRequest();
  // The rows the text is shown in, as the layout wrapped it.
  void setShownLines(std::vector<std::string> lines) { shownLines_ = std::move(lines); }
  const std::vector<std::string>& shownLines() const noexcept { return shownLines_; }
  void paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) override;
  // Paints only its lines from `first` up to (not including) `end`, from 0:
  // those the screen shows, so that a long text costs each key what is seen
  // of it rather than its length.
  void paintLines(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x,
                  std::size_t first, std::size_t end);
  bool ownsWindow(const IWindow* window) const override;
  void enable(int flag) override;
  void disable() override;

private:
  // An unknown tag that shows no text takes no row; a text always does.
  bool isText_;
  bool wraps_;
  const XElement* source_;
  std::vector<std::string> fileLines_;
  // Substituted once per layout and painted as they are, so that the rows
  // drawn are the rows measured whatever the substitution budget left.
  std::vector<std::string> shownLines_;
};

// Draws the static text in a cell: the label of a group or a panel.
void paintLabel(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x);

} // namespace scrpanel::tools::run

#endif
