// SPDX-License-Identifier: MIT
// MemoryScreen: a Screen of rows and columns in memory, for a picture of a
// panel without a terminal and for tests that look at what was drawn. The
// frame is drawn with the line-drawing characters a UTF-8 terminal shows
// (+, - and | otherwise).
#ifndef SCRPANEL_TOOLS_RUN_MEMORYSCREEN_H
#define SCRPANEL_TOOLS_RUN_MEMORYSCREEN_H

#include "run/Screen.h"

#include <string>
#include <vector>

namespace scrpanel::tools::run {

class MemoryScreen : public Screen {
public:
  struct Cell {
    // Its bytes, a spacing character's and then its combining marks'; "" for
    // the second column of a wide one.
    std::string character = " ";
    Look look = Look::plain;
  };

  MemoryScreen(int rows, int columns, bool utf8);

  int rows() const noexcept override { return rows_; }
  int columns() const noexcept override { return columns_; }
  bool utf8() const noexcept override { return utf8_; }
  void clear() override;
  void put(int row, int column, std::string_view character, int width, Look look) override;
  void putFrame(int row, int column, FramePart part, Look look) override;
  void placeCursor(int row, int column) override;

  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  // The row's characters, without the blanks at its end.
  std::string line(int row) const;
  // Every row as a line, each ending in a newline.
  std::string text() const;
  int cursorRow() const noexcept { return cursorRow_; }
  int cursorColumn() const noexcept { return cursorColumn_; }

private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  // Blanks what is left of a wide character that (row, column) cuts into.
  void split(int row, int column);

  int rows_, columns_;
  bool utf8_;
  std::vector<Cell> cells_;
  int cursorRow_ = -1, cursorColumn_ = -1;
};

} // namespace scrpanel::tools::run

#endif
