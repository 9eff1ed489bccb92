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

private:
  long rowOffset_ = 0, columnOffset_ = 0;
  std::string backTitle_;
};

} // namespace scrpanel::tools::run

#endif
