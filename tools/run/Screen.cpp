// SPDX-License-Identifier: MIT
#include "run/Screen.h"

#include <cwchar>

namespace scrpanel::tools::run {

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
  int used = 0;
  std::mbstate_t state{};
  for (std::size_t i = 0; i < text.size() && used < width;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127) {
      put(y, x + used++, static_cast<char>(c), look);
      ++i;
      continue;
    }
    wchar_t wide = 0;
    std::size_t length = static_cast<std::size_t>(-1);
    if (utf8() && c >= 0x80)
      length = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
    if (length == 0 || length > 4) { // no character, or not one this terminal shows
      state = std::mbstate_t{};
      put(y, x + used++, '?', look);
      ++i;
      continue;
    }
    const int columns = ::wcwidth(wide);
    if (columns <= 0) { // combining marks and the like are left out
      if (columns < 0)
        put(y, x + used++, '?', look);
      i += length;
      continue;
    }
    if (used + columns > width)
      break;
    if (visible(y, x + used) && visible(y, x + used + columns - 1))
      screen_.put(top_ + y, left_ + x + used, std::string_view(text.data() + i, length), columns,
                  look);
    used += columns;
    i += length;
  }
  return used;
}

} // namespace scrpanel::tools::run
