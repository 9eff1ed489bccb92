// SPDX-License-Identifier: MIT
#include "run/Screen.h"

#include <cwchar>

namespace scrpanel::tools::run {

// Clips drawing to the painter's window and passes what is left to the screen. Callers'
// coordinates are relative to the painter's offset; the bounds tested here are the screen's own.
// The single-cell calls drop a cell outside them without a word, while text() also splits a string
// into cells and counts clipped ones as used.
bool Painter::visible(int y, int x) const noexcept {
  const int row = top_ + y, column = left_ + x;
  return row >= firstRow_ && row < rows_ && column >= 0 && column < columns_;
}

void Painter::put(int y, int x, char c, Look look) {
  if (visible(y, x))
    screen_.put(top_ + y, left_ + x, std::string_view(&c, 1), 1, look);
}

void Painter::putFrame(int y, int x, FramePart part, Look look) {
  if (visible(y, x))
    screen_.putFrame(top_ + y, left_ + x, part, look);
}

void Painter::placeCursor(int y, int x) {
  if (visible(y, x))
    screen_.placeCursor(top_ + y, left_ + x);
}

int Painter::text(int y, int x, const std::string& text, int width, Look look) {
  // A cell is put once its zero-width characters are known, the ones that
  // follow the last character that fits included.
  std::string cell;
  int cellAt = 0, cellColumns = 0;
  const auto putCell = [&] {
    // Both end columns must be visible: a two-column character starting at screen column -1 is
    // dropped whole, not halved.
    if (!cell.empty() && visible(y, x + cellAt) && visible(y, x + cellAt + cellColumns - 1))
      screen_.put(top_ + y, left_ + x + cellAt, cell, cellColumns, look);
    cell.clear();
  };
  int used = 0;
  std::mbstate_t state{};
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::string_view shown = "?";
    int columns = 1;
    if (c >= 32 && c < 127) {
      shown = std::string_view(text.data() + i, 1);
    } else if (utf8() && c >= 0x80) {
      wchar_t wide = 0;
      const std::size_t read = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
      // mbrtowc returns (size_t)-1 or -2 for invalid or cut-off bytes, both above 4. The state is
      // reset for the next call, and length stays 1, so decoding resumes one byte on.
      if (read == 0 || read > 4) { // no character, or not one this terminal shows
        state = std::mbstate_t{};
      } else {
        length = read;
        if (const int wcColumns = ::wcwidth(wide); wcColumns >= 0)
          shown = std::string_view(text.data() + i, read), columns = wcColumns;
      }
    }
    i += length;
    if (columns == 0) {
      if (cell.empty()) { // nothing to join: a blank of its own
        if (width < 1)
          break;
        cell = " ", cellAt = 0, cellColumns = 1, used = 1;
      }
      cell.append(shown);
      continue;
    }
    putCell();
    // With width 5 and used 4, a two-column character ends the text and 4 is returned. The cell is
    // already empty then, so the last putCell() draws nothing twice.
    if (used + columns > width)
      break;
    cell.assign(shown);
    cellAt = used, cellColumns = columns;
    used += columns;
  }
  putCell();
  return used;
}

} // namespace scrpanel::tools::run
