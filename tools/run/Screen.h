// SPDX-License-Identifier: MIT
// Screen: what the element kinds and the panel renderer draw on, one
// character cell at a time. The curses back end puts the cells on the
// terminal; the memory back end keeps them for `scrpanel preview`. Each cell
// carries a Look, the part of the panel it belongs to, which a back end
// turns into attributes or colours.
//
// Painter draws on a Screen through a window of rows and columns at an
// offset, cutting whatever falls outside it, and turns UTF-8 text into cells
// of the terminal width of each character.
#ifndef SCRPANEL_TOOLS_RUN_SCREEN_H
#define SCRPANEL_TOOLS_RUN_SCREEN_H

#include <cstddef>
#include <string>
#include <string_view>

namespace scrpanel::tools::run {

enum class Look : unsigned char {
  plain,
  frame,
  title,
  label,
  field,        // an entry field without the focus
  focusedField, // the entry field with the focus
  button,
  focusedButton,
  defaultButton,        // the button F10 presses, without the focus
  focusedDefaultButton, // the same with the focus
  item,                 // a list item or a checkbox without the focus
  focusedItem,          // the list item under the cursor, or the checkbox, with the focus
  disabled,
  message, // what procedures wrote
  status,
  warning, // a refused key or a mistake on the status line
  keyHelp,
  notice, // the panel does not fit
};
constexpr std::size_t lookCount = static_cast<std::size_t>(Look::notice) + 1;

// The frame's line-drawing characters.
enum class FramePart : unsigned char {
  horizontal,
  vertical,
  topLeft,
  topRight,
  bottomLeft,
  bottomRight,
};

class Screen {
public:
  virtual ~Screen() = default;
  virtual int rows() const noexcept = 0;
  virtual int columns() const noexcept = 0;
  // Whether characters beyond ASCII are UTF-8 and shown as such.
  virtual bool utf8() const noexcept = 0;
  // Every cell blank and plain; no cursor.
  virtual void clear() = 0;
  // One cell's character that takes `width` columns (1 or 2) from (row,
  // column), both within the screen: the bytes of a spacing character, then
  // those of any zero-width characters (combining marks) drawn with it.
  virtual void put(int row, int column, std::string_view character, int width, Look look) = 0;
  virtual void putFrame(int row, int column, FramePart part, Look look) = 0;
  // Where the cursor stands when the screen is shown; -1, -1 hides it.
  virtual void placeCursor(int row, int column) = 0;
};

class Painter {
public:
  // Draws at screen (top + y, left + x), within the rows from `firstRow` up
  // to (not including) `rows` and the first `columns` columns of the screen.
  Painter(Screen& screen, int top, int left, int rows, int columns, int firstRow = 0) noexcept
      : screen_(screen), top_(top), left_(left), rows_(rows), columns_(columns),
        firstRow_(firstRow) {}

  bool visible(int y, int x) const noexcept;
  void put(int y, int x, char c, Look look);
  void putFrame(int y, int x, FramePart part, Look look);
  // The text in at most `width` columns; a byte that is not a printable
  // character comes out as '?'. A zero-width character joins the cell of the
  // character before it, or a blank when it starts the text (see
  // characterColumns). Returns the columns used.
  int text(int y, int x, const std::string& text, int width, Look look);
  // Puts the cursor at (y, x) when that cell is visible.
  void placeCursor(int y, int x);
  bool utf8() const noexcept { return screen_.utf8(); }

private:
  Screen& screen_;
  int top_, left_, rows_, columns_, firstRow_;
};

} // namespace scrpanel::tools::run

#endif
