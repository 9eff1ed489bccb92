// SPDX-License-Identifier: MIT
#include "preview/HtmlPicture.h"

#include "TextUnits.h"

#include <cstdint>

namespace scrpanel::tools::preview {

namespace {

using run::Colour;
using run::Look;
using run::MemoryScreen;
using run::Style;
using run::Theme;

// The colours of a terminal on a dark background.
const char* cssColour(Colour colour, bool background) {
  // Each named colour returns its own value; Colour::standard leaves the switch for the fallback
  // below, the one place where `background` matters.
  switch (colour) {
  case Colour::black:
    return "#000000";
  case Colour::red:
    return "#cd3131";
  case Colour::green:
    return "#0dbc79";
  case Colour::yellow:
    return "#e5e510";
  case Colour::blue:
    return "#2472c8";
  case Colour::magenta:
    return "#bc3fbc";
  case Colour::cyan:
    return "#11a8cd";
  case Colour::white:
    return "#e5e5e5";
  case Colour::standard:
    break;
  }
  return background ? "#101010" : "#d0d0d0";
}

// Replaces the characters that HTML text and double-quoted attributes treat as markup: a<b becomes
// a&lt;b. Going byte by byte is right for UTF-8, since every byte of a multi-byte sequence is 0x80
// or above.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// The title as the frame draws it: a control character, or a byte that
// starts no UTF-8 sequence, as '?', so that the page stays the UTF-8 it
// says it is and holds nothing a browser or a terminal would act on.
std::string shownTitle(const std::string& title) {
  std::string out;
  for (std::size_t at = 0; at < title.size();) {
    std::uint32_t code = 0;
    const std::size_t length = utf8SequenceAt(title, at, &code);
    if (length == 0 || code < 0x20 || (code >= 0x7f && code < 0xa0)) {
      out += '?';
      // A byte that starts no sequence is passed alone, so the next byte gets its own try. A
      // control character is passed whole: U+0085 takes two bytes and leaves one '?'.
      at += length == 0 ? 1 : length;
      continue;
    }
    out.append(title, at, length);
    at += length;
  }
  return out;
}

bool isField(Look look) {
  return look == Look::field || look == Look::focusedField;
}

// The class carries the number of the Look, and htmlPicture writes the same number into each span;
// the two must stay in step.
std::string rule(Look look, const Style& style) {
  std::string foreground = cssColour(style.foreground, false);
  std::string background = cssColour(style.background, true);
  // Swapped after cssColour has resolved Colour::standard, so a reversed look with two standard
  // colours becomes #101010 on #d0d0d0. Swapping the Colour values first would change nothing for
  // it.
  if (style.reverse)
    std::swap(foreground, background);
  std::string css = ".k" + std::to_string(static_cast<int>(look)) + "{color:" + foreground +
                    ";background:" + background;
  if (style.bold)
    css += ";font-weight:bold";
  if (style.dim)
    css += ";opacity:0.6";
  if (style.underline)
    css += ";text-decoration:underline";
  return css + "}\n";
}

} // namespace

std::string htmlPicture(const MemoryScreen& screen, const Theme& theme, const std::string& title) {
  // The sizes must match the cell sizes in the style sheet below: 80 columns by 24 rows give 800
  // by 480 pixels.
  const std::string width = std::to_string(screen.columns() * 10);
  const std::string height = std::to_string(screen.rows() * 20);
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" +
      escaped(shownTitle(title)) +
      "</title>\n<style>\n"
      "body{margin:0;padding:0;background:#ffffff}\n"
      ".screen{width:" +
      width + "px;height:" + height +
      "px;overflow:hidden;background:#101010;"
      "font:16px/20px monospace}\n"
      ".row{height:20px;overflow:hidden}\n"
      ".c{display:inline-block;width:10px;height:20px;overflow:visible;white-space:pre;"
      "vertical-align:top}\n"
      ".w{width:20px}\n";
  // Each Look gets its rule, used on this screen or not, so every k class written below has one.
  for (std::size_t i = 0; i < run::lookCount; ++i)
    page += rule(static_cast<Look>(i), theme.style(static_cast<Look>(i)));
  page += ".cursor{outline:1px solid #ffffff}\n</style></head>\n<body><div class=\"screen\">\n";
  for (int row = 0; row < screen.rows(); ++row) {
    page += "<div class=\"row\">";
    for (int column = 0; column < screen.columns(); ++column) {
      const MemoryScreen::Cell& cell = screen.at(row, column);
      if (cell.character.empty())
        continue; // the second column of a wide character
      // The bound is tested first, so the last column does not look past its row. A wide character
      // gets 20 pixels and its empty second cell writes no span, so the row keeps its width.
      const bool wide =
          column + 1 < screen.columns() && screen.at(row, column + 1).character.empty();
      page += "<span class=\"c";
      if (wide)
        page += " w";
      page += " k" + std::to_string(static_cast<int>(cell.look));
      if (isField(cell.look))
        page += " field";
      if (row == screen.cursorRow() && column == screen.cursorColumn())
        page += " cursor";
      // No white space goes between the spans: between inline blocks it would show as a gap and
      // shift the columns.
      page += "\">" + escaped(cell.character) + "</span>";
    }
    page += "</div>\n";
  }
  return page + "</div></body></html>\n";
}

} // namespace scrpanel::tools::preview
