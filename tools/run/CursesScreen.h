// SPDX-License-Identifier: MIT
// CursesScreen: the Screen of the terminal that curses drives. Each Look
// becomes attributes that a monochrome terminal shows: the focused field in
// bold, the focused button in reverse video, disabled elements dimmed.
#ifndef SCRPANEL_TOOLS_RUN_CURSESSCREEN_H
#define SCRPANEL_TOOLS_RUN_CURSESSCREEN_H

#include "run/Screen.h"

namespace scrpanel::tools::run {

class CursesScreen : public Screen {
public:
  // On the curses screen that is current; `utf8` says whether the locale's
  // characters are UTF-8.
  explicit CursesScreen(bool utf8) noexcept : utf8_(utf8) {}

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
  int cursorRow_ = -1, cursorColumn_ = -1;
};

} // namespace scrpanel::tools::run

#endif
