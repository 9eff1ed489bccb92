// SPDX-License-Identifier: MIT
// Where each element of a panel goes on the canvas, and how many rows and
// columns it takes there: one function, placeCells, for `run` and `preview`,
// which draw the panel, and for `lint`, which tells where elements are drawn
// over each other. Widths and heights count the columns and rows a terminal
// gives the characters (TextUnits.h), not bytes.
//
// The rules:
// - An element with `row` goes on that row; one with only `col` goes beside
//   the element before it, on its row; any other goes on the row below the
//   lowest row the elements of the row before reach. Columns count from 1
//   (`col`, else 1). An element whose cell is 0 columns wide shows nothing
//   and takes no row.
// - A text keeps the line breaks of its file and wraps each line at blanks
//   within the room it has: the panel's `width`, else what the terminal
//   shows inside the frame, up to what an 80-column one shows (76), but
//   never narrower than the right edge of the widest other element; less
//   the columns before the text's own first column. `nowrap` keeps each
//   line whole.
//
// Use:
//   std::vector<CellRequest> requests = ...;   // one per element, in panel order
//   PanelLayout layout = placeCells(requests, panelWidth);
//   layout.cells[i].row, .column, .width, .height, .lines (a text's rows)
#ifndef SCRPANEL_TOOLS_PANELPLACEMENT_H
#define SCRPANEL_TOOLS_PANELPLACEMENT_H

#include <cstddef>
#include <string>
#include <vector>

namespace scrpanel::tools {

// What an element asks of the layout.
struct CellRequest {
  long row = -1;    // its `row`; -1 when not given
  long column = -1; // its `col`; -1 when not given
  // Not a text: the columns and rows its cell takes.
  unsigned long width = 0;
  unsigned long height = 1;
  // A text: its lines as they are shown before wrapping (references
  // resolved), and whether they wrap. Its width and height are measured
  // from the rows they make.
  bool isText = false;
  std::vector<std::string> lines;
  bool wraps = true;
  // Whether a text without characters still takes a column and a row (a
  // `text` does; an unknown tag with no text shows nothing).
  bool emptyTakesColumn = true;
  // A list without `height`: it may give up rows, down to fewestGivenRows,
  // where the panel would not fit the screen's rows.
  bool givesRows = false;
};

constexpr unsigned long fewestGivenRows = 3;

struct PlacedCell {
  unsigned long row = 0; // 0: not placed (0 columns wide)
  unsigned long column = 0;
  unsigned long width = 0;  // the widest of its rows
  unsigned long height = 0; // rows
  // A text: the rows it is shown in, and the columns each takes (none when
  // it has one row as wide as the cell).
  std::vector<std::string> lines;
  std::vector<unsigned long> lineColumns;
  // The columns the cell covers on its row `row` + offset (offset from 0):
  // a text's row covers only its own characters, any other cell its width.
  unsigned long columnsOn(unsigned long offset) const noexcept {
    return lineColumns.empty() ? width : offset < lineColumns.size() ? lineColumns[offset] : 0;
  }
};

struct PanelLayout {
  std::vector<PlacedCell> cells; // one per request, in the same order
  // The last column and row any cell reaches.
  unsigned long columns = 0, rows = 0;
};

// The farthest row or column an element may ask for.
constexpr long farthestCell = 10000;

// The columns a text has before it wraps when the panel gives no `width`,
// on a terminal of 80 columns or more.
constexpr unsigned long defaultTextRoom = 76;
// Fewer on a narrower terminal, down to narrowestTextRoom.
constexpr unsigned long narrowestTextRoom = 20;
// The room of a panel without `width` on a terminal of `columns`.
unsigned long textRoomFor(unsigned long columns) noexcept;

// The rows a list without `height` takes at most while the screen is not
// known: what a screen of 24 rows holds inside the panel's frame.
constexpr unsigned long defaultListRows = 20;

// --- The cells of the kinds ---------------------------------------------
// What each kind of element takes, from what it shows; run's kinds and lint
// measure with these. A number given as -1 (or 0) is one the element lacks.

// A button: "[ Caption ]".
unsigned long buttonCellWidth(const std::string& caption);
// A checkbox: "[x] Label", or "[x]" without a label.
unsigned long checkboxCellWidth(const std::string& label);
// A list: its `width`, else "(*) " before the widest item, and a blank and
// the scroll mark after it, up to mostColumns (0: no bound) but never so
// narrow that an item shows nothing before its "...".
unsigned long listCellWidth(long width, unsigned long widestItem, unsigned long mostColumns = 0);
// The columns a screen of screenColumns shows of a panel from its column
// `column` (counted from 1) on, inside the frame and its blank columns: the
// most a list without `width` there takes.
unsigned long listColumnsShown(unsigned long screenColumns, long column);
// Its `height`, else every item up to mostRows; at least 1.
unsigned long listCellHeight(long height, std::size_t items, unsigned long mostRows);
// An entry: its `width`, else its `maxlen` up to 40, else its type's width.
unsigned long entryCellWidth(long width, long maximumLength, unsigned long typeWidth);

// The panel as a screen shows it: the canvas in a frame, with a blank
// column on each side, wide enough for the title and a blank on each side
// of it.
struct PanelBox {
  unsigned long width = 0, height = 0;
};
PanelBox panelBox(unsigned long columns, unsigned long rows, unsigned long titleColumns);

// The terminal that preview draws on unless told otherwise, and that lint
// judges whether a panel is cut on.
constexpr int standardColumns = 80, standardLines = 24;

// Places every request. panelWidth is the panel's `width`, or 0 (or less)
// when it has none; textRoom is the room of the texts then. Where the
// panel takes more than screenRows (0: any number), the cells that give
// rows give them up, the tallest first, so that what follows them stays on
// the screen.
PanelLayout placeCells(std::vector<CellRequest> requests, long panelWidth,
                       unsigned long textRoom = defaultTextRoom, unsigned long screenRows = 0);
// The same for a judge of the layout, who needs no text: every cell as
// placeCells places it, but no rows of text (PlacedCell::lines stays empty;
// lineColumns measures them all the same), for the first `count` requests,
// which are left as they were. `layout` is overwritten, its storage kept
// from one call to the next.
void measureCells(std::vector<CellRequest>& requests, std::size_t count, long panelWidth,
                  unsigned long screenRows, PanelLayout* layout);

// The text cut into rows of at most `width` columns at blanks; runs of
// blanks where a row breaks are dropped. A word longer than a row is cut
// into pieces, though never inside a character. Width 0: one row.
std::vector<std::string> wrappedLines(const std::string& text, unsigned long width);

} // namespace scrpanel::tools

#endif
