// SPDX-License-Identifier: MIT
#include "run/CursesScreen.h"

#include <curses.h>

namespace scrpanel::tools::run {

namespace {

attr_t attributesOf(Look look) {
  switch (look) {
  case Look::title:
  case Look::focusedField:
  case Look::defaultButton:
  case Look::status:
    return A_BOLD;
  case Look::focusedButton:
    return A_REVERSE;
  case Look::focusedDefaultButton:
    return A_REVERSE | A_BOLD;
  case Look::disabled:
  case Look::keyHelp:
    return A_DIM;
  case Look::notice:
    return A_REVERSE;
  default:
    return A_NORMAL;
  }
}

} // namespace

int CursesScreen::rows() const noexcept {
  return LINES;
}

int CursesScreen::columns() const noexcept {
  return COLS;
}

void CursesScreen::clear() {
  erase();
  cursorRow_ = cursorColumn_ = -1;
}

void CursesScreen::put(int row, int column, std::string_view character, int, Look look) {
  const attr_t attributes = attributesOf(look);
  if (character.size() == 1) {
    mvaddch(row, column, static_cast<unsigned char>(character[0]) | attributes);
    return;
  }
  attron(attributes);
  mvaddnstr(row, column, character.data(), static_cast<int>(character.size()));
  attroff(attributes);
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
  mvaddch(row, column, shape | attributesOf(look));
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
