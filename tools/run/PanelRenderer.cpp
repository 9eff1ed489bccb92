// SPDX-License-Identifier: MIT
#include "run/PanelRenderer.h"

#include "TextUnits.h"
#include "run/kinds/TextElement.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace scrpanel::tools::run {

namespace {

constexpr const char* keyHelp = "Tab/Up/Down move  Enter next  F10 done  Esc cancel  Ctrl-U clear";

// Keeps the span [first, last] of a line of `total` cells in a window of
// `shown` cells that starts at *offset.
void scrollToShow(long* offset, long first, long last, long shown, long total) {
  if (total <= shown) {
    *offset = 0;
    return;
  }
  if (last >= *offset + shown)
    *offset = last - shown + 1;
  if (first < *offset)
    *offset = first;
  *offset = std::clamp(*offset, 0L, total - shown);
}

// The help in full, wrapped, in a box in the middle of the screen. A help
// longer than the screen holds is cut after the rows that fit, with "...",
// so that the box keeps its frame and its last line.
void paintHelpBox(Painter& painter, const std::string& help, int lines, int columns) {
  const int inner = std::max(1, std::min(columns - 6, 60));
  std::vector<std::string> rows = wrappedLines(help, static_cast<unsigned long>(inner));
  // Above the status lines: the frame, the help, a blank row and the key's.
  const std::size_t helpRows = static_cast<std::size_t>(std::max(1, lines - 2 - 2 - 2));
  if (rows.size() > helpRows) {
    rows.resize(helpRows);
    rows.back() = shortenedText(rows.back() + " ...", inner);
  }
  rows.push_back("");
  rows.push_back("Any key closes this.");
  const int width = inner + 4, height = static_cast<int>(rows.size()) + 2;
  const int top = std::max(0, (lines - 2 - height) / 2), left = std::max(0, (columns - width) / 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      painter.put(top + y, left + x, ' ', Look::plain);
  for (int x = 1; x < width - 1; ++x) {
    painter.putFrame(top, left + x, FramePart::horizontal, Look::frame);
    painter.putFrame(top + height - 1, left + x, FramePart::horizontal, Look::frame);
  }
  for (int y = 1; y < height - 1; ++y) {
    painter.putFrame(top + y, left, FramePart::vertical, Look::frame);
    painter.putFrame(top + y, left + width - 1, FramePart::vertical, Look::frame);
  }
  painter.putFrame(top, left, FramePart::topLeft, Look::frame);
  painter.putFrame(top, left + width - 1, FramePart::topRight, Look::frame);
  painter.putFrame(top + height - 1, left, FramePart::bottomLeft, Look::frame);
  painter.putFrame(top + height - 1, left + width - 1, FramePart::bottomRight, Look::frame);
  painter.text(top, left + 2, " Help ", width - 4, Look::title);
  for (std::size_t i = 0; i < rows.size(); ++i)
    painter.text(top + 1 + static_cast<int>(i), left + 2, rows[i], inner,
                 i + 1 == rows.size() ? Look::keyHelp : Look::label);
}

// "1 row", "2 rows".
std::string counted(long count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

} // namespace

bool PanelRenderer::canvasCellAt(int row, int column, unsigned long* canvasColumn,
                                 unsigned long* canvasRow) const {
  if (row < firstFrameRow_ || row >= frameEnd_ || row - top_ < 1 || column - left_ < 1)
    return false;
  *canvasRow = static_cast<unsigned long>(row - top_);
  *canvasColumn = static_cast<unsigned long>(column - left_);
  return true;
}

long PanelRenderer::canvasRows(int lines) const noexcept {
  const int titleRows = backTitle_.empty() ? 0 : 1;
  // The status and help lines below, the back title above, the frame.
  return std::max(0L, static_cast<long>(lines) - 2 - titleRows - 2);
}

void PanelRenderer::paint(PanelHost& host, Screen& screen) {
  // A list takes the rows this screen has, once they are known, and a text
  // of a panel without `width` the columns.
  host.setScreenRows(static_cast<unsigned long>(canvasRows(screen.rows())));
  host.setScreenColumns(static_cast<unsigned long>(std::max(0, screen.columns())));
  host.beginDrawing(); // the panel's texts share one substitution budget
  screen.clear();
  const int lines = screen.rows(), columns = screen.columns();
  std::string title = host.title();
  // A title wider than the screen is cut where the panel itself fits, so
  // that the frame stays whole.
  const unsigned long titleRoom = columns > 6 ? static_cast<unsigned long>(columns - 6) : 0;
  if (textColumns(title) > titleRoom &&
      panelBox(host.columns(), host.rows(), 0).width <= static_cast<unsigned long>(columns))
    title = shortenedText(title, static_cast<int>(titleRoom));
  const PanelBox box = panelBox(host.columns(), host.rows(), textColumns(title));
  const auto boxWidth = static_cast<long>(box.width);
  const auto boxHeight = static_cast<long>(box.height);
  const int titleRows = backTitle_.empty() ? 0 : 1;
  // The status and help lines below, the back title above.
  const long frameRows = std::max(0, lines - 2 - titleRows);
  const bool fitsAcross = boxWidth <= columns;
  const bool fitsDown = boxHeight <= frameRows;

  // Scroll only as far as the focus needs: what of the focused element must
  // be seen (a field's cursor, a whole button) and the rows around it.
  // Column c of the canvas is at x c+1 in the frame.
  long focusRow = 0, firstColumn = 0, lastColumn = 0;
  if (XElement* focused = host.focused()) {
    focusRow = static_cast<long>(focused->startingRow());
    firstColumn = lastColumn = static_cast<long>(focused->startingColumn()) + 1;
    HostElement* kind = dynamic_cast<HostElement*>(focused);
    for (const IMultiCellCanvas::Cell& cell : host.canvas().cells()) {
      if (!kind->ownsWindow(cell.window))
        continue;
      unsigned long first = 0, last = 0;
      kind->focusSpan(cell, &first, &last);
      lastColumn = firstColumn + static_cast<long>(last);
      firstColumn += static_cast<long>(first);
      break;
    }
  }
  // PgUp and PgDn that the focus had no use for move the view by pages of
  // the frame's rows, less one that stays in view; the next other key
  // scrolls back to the focus.
  if (const long pages = host.takeViewScroll(); pages != 0 && !fitsDown)
    rowOffset_ =
        std::clamp(rowOffset_ + pages * std::max(frameRows - 1, 1L), 0L, boxHeight - frameRows);
  else
    scrollToShow(&rowOffset_, std::max(0L, focusRow - 1), focusRow + 1, frameRows, boxHeight);
  scrollToShow(&columnOffset_, std::max(0L, firstColumn - 1), lastColumn + 1, columns, boxWidth);
  const int top = titleRows - static_cast<int>(rowOffset_);
  const int left =
      fitsAcross ? static_cast<int>((columns - boxWidth) / 2) : static_cast<int>(-columnOffset_);
  Painter frame(screen, top, left, titleRows + static_cast<int>(frameRows), columns, titleRows);
  top_ = top;
  left_ = left + 1; // canvas column c is at x c + 1 in the frame
  firstFrameRow_ = titleRows;
  frameEnd_ = titleRows + static_cast<int>(frameRows);

  const int right = static_cast<int>(boxWidth - 1), bottom = static_cast<int>(boxHeight - 1);
  for (int x = 1; x < right; ++x) {
    frame.putFrame(0, x, FramePart::horizontal, Look::frame);
    frame.putFrame(bottom, x, FramePart::horizontal, Look::frame);
  }
  for (int y = 1; y < bottom; ++y) {
    frame.putFrame(y, 0, FramePart::vertical, Look::frame);
    frame.putFrame(y, right, FramePart::vertical, Look::frame);
  }
  frame.putFrame(0, 0, FramePart::topLeft, Look::frame);
  frame.putFrame(0, right, FramePart::topRight, Look::frame);
  frame.putFrame(bottom, 0, FramePart::bottomLeft, Look::frame);
  frame.putFrame(bottom, right, FramePart::bottomRight, Look::frame);
  if (!title.empty())
    frame.text(0, 2, " " + title + " ", static_cast<int>(boxWidth - 4), Look::title);

  // The rows of the frame that the screen shows; a text is painted only
  // there, since a long one (a log shown whole) has many thousands of rows.
  const long shownFrom = titleRows - top, shownTo = titleRows + frameRows - top;
  for (const IMultiCellCanvas::Cell& cell : host.canvas().cells()) {
    HostElement* owner = host.ownerOf(cell.window);
    if (!owner)
      continue;
    const int y = static_cast<int>(cell.row), x = static_cast<int>(cell.column) + 1;
    if (auto* text = dynamic_cast<TextElement*>(owner)) {
      const long row = static_cast<long>(cell.row);
      const auto first = static_cast<std::size_t>(std::max(0L, shownFrom - row));
      const auto end = static_cast<std::size_t>(std::max(0L, shownTo - row));
      text->paintLines(frame, cell, y, x, first, end);
    } else {
      owner->paint(frame, cell, y, x);
    }
  }

  // What procedures wrote, as much as fits below the frame; the status line
  // takes the last of it when nothing fits.
  const std::vector<std::string>& messages = host.messages();
  const long messageRows = fitsDown ? frameRows - boxHeight : 0;
  const long shownMessages = std::min<long>(messageRows, static_cast<long>(messages.size()));
  Painter whole(screen, 0, 0, lines, columns);
  if (titleRows)
    whole.text(0, 0, backTitle_, columns, Look::title);
  for (long i = 0; i < shownMessages; ++i)
    whole.text(titleRows + static_cast<int>(boxHeight + i), 1,
               messages[messages.size() - static_cast<std::size_t>(shownMessages - i)], columns - 1,
               Look::message);
  std::string status = host.status();
  if (status.empty() && shownMessages == 0 && !messages.empty())
    status = messages.back();
  const std::string help = host.help();
  if (status.empty())
    status = help;
  if (lines >= 2)
    whole.text(lines - 2, 0, shortenedText(status, columns), columns,
               host.statusWarns() ? Look::warning : Look::status);
  if (!fitsAcross || !fitsDown) {
    std::string cut;
    if (!fitsAcross)
      cut = counted(boxWidth - columns, "column");
    if (!fitsDown)
      cut += (cut.empty() ? "" : " and ") + counted(boxHeight - frameRows, "row");
    cut += " cut";
    const std::string sizes = " (needs " + std::to_string(boxWidth) + "x" +
                              std::to_string(boxHeight + 2 + titleRows) + ", has " +
                              std::to_string(columns) + "x" + std::to_string(lines) + ")";
    // The longest of these that fits.
    const std::string notices[] = {
        "Panel larger than terminal" + sizes + ": " + cut + "; it scrolls with the focus",
        "Panel larger than terminal" + sizes + ": " + cut,
        "Panel larger than terminal: " + cut,
    };
    std::string notice = "Panel too large: " + cut;
    for (const std::string& candidate : notices) {
      if (candidate.size() <= static_cast<std::size_t>(columns)) {
        notice = candidate;
        break;
      }
    }
    whole.text(lines - 1, 0, notice, columns, Look::notice);
  } else {
    whole.text(lines - 1, 0, help.empty() ? keyHelp : std::string(keyHelp) + "  F1 help", columns,
               Look::keyHelp);
  }
  if (host.helpOpen()) {
    paintHelpBox(whole, help, lines, columns);
    screen.placeCursor(-1, -1);
  }
}

} // namespace scrpanel::tools::run
