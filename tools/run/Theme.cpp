// SPDX-License-Identifier: MIT
#include "run/Theme.h"

#include <algorithm>
#include <cstring>

namespace scrpanel::tools::run {

namespace {

// The SCRPANEL_COLORS name of each Look, in the order of the enumeration.
constexpr const char* partName[lookCount] = {
    "screen",     "frame",     "title",       "label",         "field",
    "focusfield", "button",    "focusbutton", "defaultbutton", "focusdefaultbutton",
    "item",       "focusitem", "disabled",    "message",       "status",
    "warning",    "keyhelp",   "notice",
};

// The order follows Colour from black = 0 to white = 7, because colourNamed casts an index to a
// Colour and colourName uses a Colour as an index. "default" has no entry, as Colour::standard is
// -1.
constexpr const char* colourNames[] = {"black", "red",     "green", "yellow",
                                       "blue",  "magenta", "cyan",  "white"};

Style bold() {
  Style style;
  style.bold = true;
  return style;
}

Style attributes(bool isBold, bool underline, bool reverse, bool dim) {
  Style style;
  style.bold = isBold;
  style.underline = underline;
  style.reverse = reverse;
  style.dim = dim;
  return style;
}

Style coloured(Colour foreground, Colour background, bool isBold = false) {
  Style style;
  style.foreground = foreground;
  style.background = background;
  style.bold = isBold;
  return style;
}

// The match is exact, so "Red" or an empty name is refused. On false, *colour keeps what the
// caller put there.
bool colourNamed(const std::string& name, Colour* colour) {
  if (name == "default") {
    *colour = Colour::standard;
    return true;
  }
  for (std::size_t i = 0; i < std::size(colourNames); ++i) {
    if (name == colourNames[i]) {
      *colour = static_cast<Colour>(i);
      return true;
    }
  }
  return false;
}

} // namespace

// A look that is not set here keeps the plain Style of a new Theme: the terminal's own colours and
// no attributes.
Theme Theme::monochrome() {
  Theme theme;
  auto set = [&](Look look, Style style) { theme.styles_[static_cast<std::size_t>(look)] = style; };
  set(Look::title, bold());
  set(Look::focusedField, bold());
  set(Look::focusedButton, attributes(false, false, true, false));
  set(Look::defaultButton, bold());
  set(Look::focusedDefaultButton, attributes(true, false, true, false));
  set(Look::focusedItem, attributes(false, false, true, false));
  set(Look::disabled, attributes(false, false, false, true));
  set(Look::status, bold());
  set(Look::warning, bold());
  set(Look::keyHelp, attributes(false, false, false, true));
  set(Look::notice, attributes(false, false, true, false));
  return theme;
}

// Starts from the monochrome theme, and each set replaces the whole Style. focusedButton so loses
// its reverse video, while a look not named here, such as disabled with its dim, keeps its
// monochrome style.
Theme Theme::standard() {
  Theme theme = monochrome();
  theme.colours_ = true;
  auto set = [&](Look look, Style style) { theme.styles_[static_cast<std::size_t>(look)] = style; };
  set(Look::frame, coloured(Colour::cyan, Colour::standard));
  set(Look::title, coloured(Colour::yellow, Colour::standard, true));
  set(Look::field, coloured(Colour::black, Colour::cyan));
  set(Look::focusedField, coloured(Colour::black, Colour::yellow, true));
  set(Look::focusedButton, coloured(Colour::white, Colour::blue, true));
  set(Look::focusedDefaultButton, coloured(Colour::white, Colour::blue, true));
  set(Look::focusedItem, coloured(Colour::black, Colour::yellow, true));
  set(Look::warning, coloured(Colour::red, Colour::standard, true));
  set(Look::notice, coloured(Colour::black, Colour::yellow));
  return theme;
}

// Pairs apply from left to right, so a later one for the same part wins. colours_ is not touched:
// hasColours() answers as it did before the call.
std::string Theme::override(const std::string& pairs) {
  std::string problem;
  std::size_t at = 0;
  while (at < pairs.size()) {
    // After the last pair find_first_of gives npos. The clamp to the size keeps end + 1 from
    // wrapping to 0, so the loop ends.
    const std::size_t end = std::min(pairs.find_first_of(":; \t\n", at), pairs.size());
    const std::string pair = pairs.substr(at, end - at);
    at = end + 1;
    // Two separators in a row, as in "field=red; frame=blue", leave an empty piece between them,
    // which is no mistake.
    if (pair.empty())
      continue;
    const std::size_t equals = pair.find('=');
    const std::string part = pair.substr(0, equals);
    const auto* found = std::find_if(std::begin(partName), std::end(partName),
                                     [&](const char* name) { return part == name; });
    std::string colours = equals == std::string::npos ? "" : pair.substr(equals + 1);
    const std::size_t comma = colours.find(',');
    Colour foreground = Colour::standard, background = Colour::standard;
    // "field=black,cyan" gives black on cyan. "field=red" has no comma, so the background becomes
    // the terminal's own, whatever the theme had. "field=red," is refused, since the empty name
    // after the comma is no colour. The colours go to locals first, so a refused pair changes no
    // style.
    const bool understood =
        found != std::end(partName) && !colours.empty() &&
        colourNamed(colours.substr(0, comma), &foreground) &&
        (comma == std::string::npos || colourNamed(colours.substr(comma + 1), &background));
    if (!understood) {
      if (problem.empty())
        problem = "'" + pair + "' is not PART=FOREGROUND[,BACKGROUND] with a part of " +
                  partNames() +
                  " and colours black, red, green, yellow, blue, magenta, cyan, white, default";
      continue;
    }
    // The index in partName is the value of the Look, which is why the two orders must agree.
    // Bold, underline and dim stay as the theme had them.
    Style& style = styles_[static_cast<std::size_t>(found - std::begin(partName))];
    style.foreground = foreground;
    style.background = background;
    style.reverse = false; // the colours say it now
  }
  return problem;
}

std::string Theme::partNames() {
  std::string names;
  for (const char* name : partName)
    names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

const char* Theme::colourName(Colour colour) {
  // standard must be caught first: as -1 it would index before the array.
  return colour == Colour::standard ? "default" : colourNames[static_cast<int>(colour)];
}

} // namespace scrpanel::tools::run
