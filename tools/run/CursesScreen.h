// SPDX-License-Identifier: MIT
// CursesScreen: the Screen of the terminal that curses drives. Each Look
// becomes the attributes and colours of a Theme: start() sets up the colour
// pairs of a theme with colours, one per Look.
#ifndef SCRPANEL_TOOLS_RUN_CURSESSCREEN_H
#define SCRPANEL_TOOLS_RUN_CURSESSCREEN_H

#include "run/Screen.h"
#include "run/Theme.h"

namespace scrpanel::tools::run {

class CursesScreen : public Screen {
public:
  // On the curses screen that is current; `utf8` says whether the locale's
  // characters are UTF-8.
  CursesScreen(bool utf8, const Theme& theme) noexcept : utf8_(utf8), theme_(theme) {}
  // Once after curses started: the colour pairs of the theme. A theme with
  // colours on a terminal without them is shown without them.
  static void start(const Theme& theme);

  int rows() const noexcept override;
  int columns() const noexcept override;
  bool utf8() const noexcept override { return utf8_; }
  void clear() override;
  void put(int row, int column, std::string_view character, int width, Look look) override;
  void putFrame(int row, int column, FramePart part, Look look) override;
  void placeCursor(int row, int column) override;
  // Puts what was drawn on the terminal, with the cursor where it was placed.
  void show();

private:
  bool utf8_;
  const Theme& theme_;
  int cursorRow_ = -1, cursorColumn_ = -1;
};

} // namespace scrpanel::tools::run

#endif
