// SPDX-License-Identifier: MIT
// Theme: how each Look of the screen is shown: colours where the terminal
// has them, and the attributes (bold, underline, reverse video, dim) that
// also a monochrome terminal shows.
//
// The monochrome theme is the look without colours. The standard theme tells
// apart the frame, the title and the focused and unfocused fields, shows
// refused keys and mistakes in a warning colour and dims disabled elements.
// SCRPANEL_COLORS overrides it with pairs PART=FOREGROUND[,BACKGROUND]
// separated by ':', ';' or blanks, such as
//   field=black,cyan:focusfield=white,blue
// The parts are those partNames() lists, the colours black, red, green,
// yellow, blue, magenta, cyan, white and default.
#ifndef SCRPANEL_TOOLS_RUN_THEME_H
#define SCRPANEL_TOOLS_RUN_THEME_H

#include "run/Screen.h"

#include <array>
#include <string>

namespace scrpanel::tools::run {

enum class Colour : signed char {
  standard = -1, // the terminal's own
  black,
  red,
  green,
  yellow,
  blue,
  magenta,
  cyan,
  white,
};

struct Style {
  Colour foreground = Colour::standard;
  Colour background = Colour::standard;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool dim = false;
};

class Theme {
public:
  static Theme monochrome();
  static Theme standard();

  const Style& style(Look look) const noexcept { return styles_[static_cast<std::size_t>(look)]; }
  bool hasColours() const noexcept { return colours_; }
  // Applies SCRPANEL_COLORS-shaped text: "" when it is all understood, else
  // what is wrong with the first part that is not (the rest still applies).
  std::string override(const std::string& pairs);

  // "frame, title, ...": the names SCRPANEL_COLORS takes.
  static std::string partNames();
  static const char* colourName(Colour colour);

private:
  std::array<Style, lookCount> styles_{};
  bool colours_ = false;
};

} // namespace scrpanel::tools::run

#endif
