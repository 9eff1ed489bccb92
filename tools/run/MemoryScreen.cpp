// SPDX-License-Identifier: MIT
#include "run/MemoryScreen.h"

namespace scrpanel::tools::run {

// Both factors are cast before they are multiplied, so the product is computed in std::size_t and
// not in int.
MemoryScreen::MemoryScreen(int rows, int columns, bool utf8)
    : rows_(rows), columns_(columns), utf8_(utf8),
      cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {}

void MemoryScreen::clear() {
  for (Cell& cell : cells_)
    cell = Cell();
  cursorRow_ = cursorColumn_ = -1;
}

// An empty cell is the second half of a wide character. With one at columns 4 and 5, split at 5
// blanks 4 and split at 4 blanks 5.
void MemoryScreen::split(int row, int column) {
  Cell& cell = cells_[index(row, column)];
  if (cell.character.empty() && column > 0)
    cells_[index(row, column - 1)] = Cell(); // the second half of a wide one
  if (column + 1 < columns_ && cells_[index(row, column + 1)].character.empty())
    cells_[index(row, column + 1)] = Cell(); // the first half of a wide one
}

void MemoryScreen::put(int row, int column, std::string_view character, int width, Look look) {
  split(row, column);
  cells_[index(row, column)] = Cell{std::string(character), look};
  if (width == 2 && column + 1 < columns_) {
    // The first split has already blanked an empty cell here, so this one cannot wipe the
    // character just stored; it only blanks column + 2 when that was a second half. In the last
    // column a wide character keeps its first half alone.
    split(row, column + 1);
    cells_[index(row, column + 1)] = Cell{std::string(), look};
  }
}

void MemoryScreen::putFrame(int row, int column, FramePart part, Look look) {
  static const char* const lines[] = {"─", "│", "┌", "┐", "└", "┘"};
  static const char* const plain[] = {"-", "|", "+", "+", "+", "+"};
  const auto which = static_cast<std::size_t>(part);
  split(row, column);
  cells_[index(row, column)] = Cell{utf8_ ? lines[which] : plain[which], look};
}

void MemoryScreen::placeCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
}

std::string MemoryScreen::line(int row) const {
  std::string shown;
  for (int column = 0; column < columns_; ++column)
    shown += cells_[index(row, column)].character;
  const std::size_t end = shown.find_last_not_of(' ');
  // A row of blanks alone gives npos and becomes the empty string.
  shown.erase(end == std::string::npos ? 0 : end + 1);
  return shown;
}

std::string MemoryScreen::text() const {
  std::string all;
  for (int row = 0; row < rows_; ++row)
    all += line(row) + "\n";
  return all;
}

} // namespace scrpanel::tools::run
