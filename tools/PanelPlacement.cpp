// SPDX-License-Identifier: MIT
#include "PanelPlacement.h"

#include "TextUnits.h"

#include <algorithm>

namespace scrpanel::tools {

std::vector<std::string> wrappedLines(const std::string& text, unsigned long width) {
  std::vector<std::string> lines;
  if (width == 0 || textColumns(text) <= width)
    return {text};
  std::size_t at = 0;
  while (at < text.size()) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos)
      break;
    // The characters that fit in `width` columns, and the last blank among
    // them or just after them.
    std::size_t end = at;
    std::size_t blank = std::string::npos;
    unsigned long columns = 0;
    while (end < text.size()) {
      const std::size_t length = characterLength(text, end);
      if (text[end] == ' ')
        blank = end;
      const auto wide = static_cast<unsigned long>(characterColumns(text, end, length));
      if (columns + wide > width)
        break;
      columns += wide;
      end += length;
    }
    if (end < text.size()) {
      if (blank != std::string::npos && blank > at) {
        end = blank;
      } else { // one long word: cut it, though not inside a character
        while (end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
          --end;
        if (end == at) // a character wider than the row takes a row of its own
          end = at + characterLength(text, at);
      }
    }
    std::string line = text.substr(at, end - at);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
    at = end;
  }
  if (lines.empty())
    lines.emplace_back();
  return lines;
}

namespace {

unsigned long firstColumnOf(const CellRequest& request) {
  return request.column > 0 ? static_cast<unsigned long>(request.column) : 1;
}

// Wraps the text's lines within `room` columns (none for nowrap) and
// measures the rows they make; keeps the rows in the cell with keepRows.
void measureText(CellRequest& request, unsigned long room, bool keepRows, PlacedCell* cell) {
  unsigned long rows = 0, widest = 0;
  auto addRow = [&](std::string& row, unsigned long columns) {
    cell->lineColumns.push_back(columns);
    if (keepRows)
      cell->lines.push_back(std::move(row));
    ++rows;
    widest = std::max(widest, columns);
  };
  for (std::string& line : request.lines) {
    const unsigned long columns = textColumns(line);
    if (!request.wraps || columns <= room) { // the line is a row as it is
      addRow(line, columns);
      continue;
    }
    for (std::string& row : wrappedLines(line, room))
      addRow(row, textColumns(row));
  }
  if (rows == 0) {
    std::string none;
    addRow(none, 0);
  }
  cell->width = widest == 0 && request.emptyTakesColumn ? 1 : widest;
  cell->height = rows;
  if (rows == 1 && widest > 0)
    cell->lineColumns.clear(); // one row as wide as the cell
}

void place(std::vector<CellRequest>& requests, std::size_t count, long panelWidth,
           unsigned long textRoom, bool keepRows, PanelLayout* layout) {
  layout->cells.resize(count);
  layout->columns = layout->rows = 0;

  unsigned long room = panelWidth > 0 ? static_cast<unsigned long>(panelWidth) : textRoom;
  for (std::size_t i = 0; i < count; ++i)
    if (!requests[i].isText && requests[i].width > 0)
      room = std::max(room, firstColumnOf(requests[i]) + requests[i].width - 1);

  unsigned long lastRow = 0;
  unsigned long rowBottom = 0; // the lowest row an element of lastRow reaches
  for (std::size_t i = 0; i < count; ++i) {
    CellRequest& request = requests[i];
    PlacedCell& cell = layout->cells[i];
    cell.row = cell.column = 0;
    cell.lines.clear();
    cell.lineColumns.clear();
    const unsigned long first = firstColumnOf(request);
    if (request.isText) {
      measureText(request, room >= first ? room - first + 1 : 1, keepRows, &cell);
    } else {
      cell.width = request.width;
      cell.height = std::max(request.height, 1UL);
    }
    if (cell.width == 0) {
      cell.width = cell.height = 0;
      cell.lines.clear();
      cell.lineColumns.clear();
      continue;
    }
    unsigned long row = rowBottom + 1;
    if (request.row > 0)
      row = static_cast<unsigned long>(request.row);
    else if (request.column > 0 && lastRow > 0)
      row = lastRow;
    cell.row = row;
    cell.column = first;
    const unsigned long bottom = row + cell.height - 1;
    rowBottom = row == lastRow ? std::max(rowBottom, bottom) : bottom;
    lastRow = row;
    layout->columns = std::max(layout->columns, first + cell.width - 1);
    layout->rows = std::max(layout->rows, bottom);
  }
}

} // namespace

unsigned long textRoomFor(unsigned long columns) noexcept {
  // The frame and a blank column inside it on each side.
  const unsigned long inside = columns > 4 ? columns - 4 : 0;
  return std::clamp(inside, narrowestTextRoom, defaultTextRoom);
}

namespace {

// Takes up to `rows` rows from the first `count` requests that give rows,
// one at a time from the tallest; false when none could give any.
bool giveRows(std::vector<CellRequest>& requests, std::size_t count, unsigned long rows) {
  bool given = false;
  for (; rows > 0; --rows) {
    CellRequest* tallest = nullptr;
    for (std::size_t i = 0; i < count; ++i)
      if (requests[i].givesRows && requests[i].height > fewestGivenRows &&
          (!tallest || requests[i].height > tallest->height))
        tallest = &requests[i];
    if (!tallest)
      break;
    --tallest->height;
    given = true;
  }
  return given;
}

// Places the first `count` requests, within screenRows where cells can
// give rows for it: measured first, and placed again once they have.
void placeWithin(std::vector<CellRequest>& requests, std::size_t count, long panelWidth,
                 unsigned long textRoom, unsigned long screenRows, bool keepRows,
                 PanelLayout* layout) {
  const auto end = requests.begin() + static_cast<std::ptrdiff_t>(count);
  if (screenRows > 0 &&
      std::any_of(requests.begin(), end, [](const CellRequest& r) { return r.givesRows; })) {
    place(requests, count, panelWidth, textRoom, false, layout);
    const bool given =
        layout->rows > screenRows && giveRows(requests, count, layout->rows - screenRows);
    if (!given && !keepRows)
      return; // measured as it is
  }
  place(requests, count, panelWidth, textRoom, keepRows, layout);
}

} // namespace

PanelLayout placeCells(std::vector<CellRequest> requests, long panelWidth, unsigned long textRoom,
                       unsigned long screenRows) {
  PanelLayout layout;
  placeWithin(requests, requests.size(), panelWidth, textRoom, screenRows, true, &layout);
  return layout;
}

void measureCells(std::vector<CellRequest>& requests, std::size_t count, long panelWidth,
                  unsigned long screenRows, PanelLayout* layout) {
  placeWithin(requests, count, panelWidth, defaultTextRoom, screenRows, false, layout);
}

unsigned long buttonCellWidth(const std::string& caption) {
  return textColumns(caption) + 4;
}

unsigned long checkboxCellWidth(const std::string& label) {
  return 3 + (label.empty() ? 0 : 1 + textColumns(label));
}

unsigned long listCellWidth(long width, unsigned long widestItem, unsigned long mostColumns) {
  if (width > 0)
    return static_cast<unsigned long>(width);
  const unsigned long natural = widestItem + 6;
  if (mostColumns == 0)
    return natural;
  // "(*) ", a few characters of the item and "...", a blank and the mark.
  constexpr unsigned long narrowest = 12;
  return std::min(natural, std::max(mostColumns, narrowest));
}

unsigned long listColumnsShown(unsigned long screenColumns, long column) {
  const long shown = static_cast<long>(screenColumns) - 4 - (std::max(column, 1L) - 1);
  return static_cast<unsigned long>(std::max(shown, 1L));
}

unsigned long listCellHeight(long height, std::size_t items, unsigned long mostRows) {
  if (height > 0)
    return static_cast<unsigned long>(height);
  return std::max<unsigned long>(1, std::min<unsigned long>(items, mostRows));
}

unsigned long entryCellWidth(long width, long maximumLength, unsigned long typeWidth) {
  if (width > 0)
    return static_cast<unsigned long>(width);
  return maximumLength > 0 ? static_cast<unsigned long>(std::min(maximumLength, 40L)) : typeWidth;
}

PanelBox panelBox(unsigned long columns, unsigned long rows, unsigned long titleColumns) {
  return {std::max(columns, titleColumns + 2) + 4, rows + 2};
}

} // namespace scrpanel::tools
