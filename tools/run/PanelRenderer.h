// SPDX-License-Identifier: MIT
// PanelRenderer: draws a PanelHost on a Screen, the same for the terminal
// and for a picture in memory.
//
// Screen: the panel in a frame with its title, what procedures wrote below
// it, then a status line and a line of key help. A panel larger than the
// screen is cut, scrolls to keep the focused element in view, and the last
// line says by how much it is too large.
#ifndef SCRPANEL_TOOLS_RUN_PANELRENDERER_H
#define SCRPANEL_TOOLS_RUN_PANELRENDERER_H

#include "run/PanelHost.h"
#include "run/Screen.h"

#include <string>

namespace scrpanel::tools::run {

class PanelRenderer {
public:
  // Clears the screen and draws the host on it. The scroll position is kept
  // from one call to the next, so that the panel does not jump.
  void paint(PanelHost& host, Screen& screen);
  // A back title on the top line of the screen, above the panel; "" for none.
  void setBackTitle(std::string title) { backTitle_ = std::move(title); }
  // The rows of a screen of `lines` that the canvas gets inside the frame.
  long canvasRows(int lines) const noexcept;
  // The canvas cell (column and row, from 1) that the last paint drew at the
  // screen cell (row and column from 0); false outside the panel's canvas.
  bool canvasCellAt(int row, int column, unsigned long* canvasColumn,
                    unsigned long* canvasRow) const;

private:
  long rowOffset_ = 0, columnOffset_ = 0;
  std::string backTitle_;
  // Where the last paint put canvas cell (1, 1) less one column, and the
  // screen rows the frame was drawn in.
  int top_ = 0, left_ = 0, firstFrameRow_ = 0, frameEnd_ = 0;
};

} // namespace scrpanel::tools::run

#endif
