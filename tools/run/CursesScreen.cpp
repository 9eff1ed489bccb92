// SPDX-License-Identifier: MIT
#include "run/CursesScreen.h"

#include <cwchar>

#include <curses.h>

namespace scrpanel::tools::run {

namespace {

short cursesColour(Colour colour) {
  switch (colour) {
  case Colour::black:
    return COLOR_BLACK;
  case Colour::red:
    return COLOR_RED;
  case Colour::green:
    return COLOR_GREEN;
  case Colour::yellow:
    return COLOR_YELLOW;
  case Colour::blue:
    return COLOR_BLUE;
  case Colour::magenta:
    return COLOR_MAGENTA;
  case Colour::cyan:
    return COLOR_CYAN;
  case Colour::white:
    return COLOR_WHITE;
  case Colour::standard:
    break;
  }
  return -1;
}

bool coloured(const Style& style) {
  return style.foreground != Colour::standard || style.background != Colour::standard;
}

// The look's style, where it leaves a colour to the terminal with the
// screen's colour instead: a part on a coloured screen is not drawn in holes
// of the terminal's own background.
Style styleOn(const Theme& theme, Look look) {
  Style style = theme.style(look);
  const Style& screen = theme.style(Look::plain);
  if (style.foreground == Colour::standard)
    style.foreground = screen.foreground;
  if (style.background == Colour::standard)
    style.background = screen.background;
  return style;
}

attr_t attributesOf(const Theme& theme, Look look) {
  const Style style = styleOn(theme, look);
  attr_t attributes = A_NORMAL;
  if (style.bold)
    attributes |= A_BOLD;
  if (style.underline)
    attributes |= A_UNDERLINE;
  if (style.reverse)
    attributes |= A_REVERSE;
  if (style.dim)
    attributes |= A_DIM;
  if (theme.hasColours() && coloured(style) && has_colors())
    attributes |= COLOR_PAIR(static_cast<int>(look) + 1);
  return attributes;
}

} // namespace

void CursesScreen::start(const Theme& theme) {
  if (!theme.hasColours() || !has_colors() || start_color() == ERR)
    return;
  use_default_colors(); // "default" is the terminal's own colour
  for (std::size_t i = 0; i < lookCount; ++i) {
    const Style style = styleOn(theme, static_cast<Look>(i));
    if (coloured(style))
      init_pair(static_cast<short>(i + 1), cursesColour(style.foreground),
                cursesColour(style.background));
  }
}

int CursesScreen::rows() const noexcept {
  return LINES;
}

int CursesScreen::columns() const noexcept {
  return COLS;
}

void CursesScreen::clear() {
  // Blank cells, and the characters drawn without colours of their own,
  // take the colours SCRPANEL_COLORS gives the screen.
  bkgdset(' ' | attributesOf(theme_, Look::plain));
  erase();
  cursorRow_ = cursorColumn_ = -1;
}

void CursesScreen::put(int row, int column, std::string_view character, int, Look look) {
  const attr_t attributes = attributesOf(theme_, look);
  if (character.size() == 1) {
    mvaddch(row, column, static_cast<unsigned char>(character[0]) | attributes);
    return;
  }
  // One cchar_t holds the spacing character and its combining marks, so the
  // marks stay in its cell; it has room for CCHARW_MAX - 1 of them.
  wchar_t wide[CCHARW_MAX + 1] = {};
  std::size_t count = 0;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < character.size() && count < CCHARW_MAX;) {
    const std::size_t length =
        std::mbrtowc(&wide[count], character.data() + at, character.size() - at, &state);
    if (length == 0 || length > character.size() - at)
      break;
    at += length;
    ++count;
  }
  wide[count] = L'\0';
  cchar_t cell;
  if (count == 0 || setcchar(&cell, wide, attributes & ~A_COLOR,
                             static_cast<short>(PAIR_NUMBER(attributes)), nullptr) == ERR)
    return;
  mvadd_wch(row, column, &cell);
}

void CursesScreen::putFrame(int row, int column, FramePart part, Look look) {
  chtype shape = ACS_HLINE;
  switch (part) {
  case FramePart::horizontal:
    shape = ACS_HLINE;
    break;
  case FramePart::vertical:
    shape = ACS_VLINE;
    break;
  case FramePart::topLeft:
    shape = ACS_ULCORNER;
    break;
  case FramePart::topRight:
    shape = ACS_URCORNER;
    break;
  case FramePart::bottomLeft:
    shape = ACS_LLCORNER;
    break;
  case FramePart::bottomRight:
    shape = ACS_LRCORNER;
    break;
  }
  mvaddch(row, column, shape | attributesOf(theme_, look));
}

void CursesScreen::placeCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
}

void CursesScreen::show() {
  if (cursorRow_ >= 0) {
    move(cursorRow_, cursorColumn_);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

} // namespace scrpanel::tools::run
