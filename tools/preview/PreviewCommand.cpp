// SPDX-License-Identifier: MIT
// scrpanel preview: the first screen `scrpanel run` shows for a panel, drawn
// in memory by the same renderer and written as text or as an HTML page.
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "FirstPanel.h"
#include "TextUnits.h"
#include "VariableOptions.h"
#include "preview/HtmlPicture.h"
#include "run/MemoryScreen.h"
#include "run/PanelHost.h"
#include "run/PanelRenderer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

namespace scrpanel::tools {

namespace {

constexpr const char* usageText =
    "usage: scrpanel preview [OPTIONS] FILE\n"
    "\n"
    "Draws the first screen that 'scrpanel run' shows for the first panel of FILE\n"
    "(or FILE.SCR; - reads standard input), without a terminal, and writes it to\n"
    "standard output.\n"
    "\n"
    "  --width W           the screen's columns (default 80)\n"
    "  --height H          the screen's rows (default 24)\n"
    "  --var NAME=VALUE    give a variable a value before the panel is drawn\n"
    "  --vars FILE         give variables values from a file of NAME=VALUE lines\n"
    "  --enable GROUP      enable the elements with group=GROUP\n"
    "  --disable GROUP     disable them\n"
    "  --focus NAME        with the focus on the field NAME, as run --focus\n"
    "  --title TEXT        a back title on the top line, as run --title\n"
    "  --no-env            %name% references never come from the environment,\n"
    "                      as run --no-env\n"
    "  --format text|html  lines of characters (the default), or an HTML page\n"
    "                      in the colours of the default theme\n"
    "%s"
    "  -h, --help          show this help\n"
    "\n"
    "Exit status: 0 drawn, 2 a wrong command line, a file that cannot be read or\n"
    "holds a panel that run refuses (each error told as FILE:LINE:COLUMN), or\n"
    "output that cannot be written.\n";

constexpr int largestSide = 1000;

struct PreviewOptions {
  bool help = false;
  bool html = false;
  int width = 80, height = 24;
  VariableOptions variables;
  ReadLimitOptions limits;
  std::vector<std::pair<std::string, bool>> groups; // name, enable
  std::string focus, title;
  bool noEnvironment = false;
  std::string input;
};

std::optional<PreviewOptions> parseOptions(const std::vector<std::string>& arguments) {
  PreviewOptions options;
  const auto side = [](const char* name, int* into) {
    return [name, into](const std::string& value) {
      long number = 0;
      if (!wholeNumberIn(value, 1, largestSide, &number))
        return std::string(name) + " needs a number from 1 to " + std::to_string(largestSide) +
               ", not '" + value + "'";
      *into = static_cast<int>(number);
      return std::string();
    };
  };
  CommandLine line("preview");
  line.taker([&](const std::vector<std::string>& words, std::size_t* i, std::string* problem) {
        return options.variables.take(words, i, problem) || options.limits.take(words, i, problem);
      })
      .value({"--width"}, "a value", side("--width", &options.width))
      .value({"--height"}, "a value", side("--height", &options.height))
      .value({"--format"}, "a value",
             [&](const std::string& value) {
               if (value != "text" && value != "html")
                 return "--format is text or html, not '" + value + "'";
               options.html = value == "html";
               return std::string();
             })
      .groups(&options.groups)
      .value("--focus", &options.focus)
      .value("--title", &options.title)
      .flag("--no-env", &options.noEnvironment);
  if (!line.parseOneFile(arguments, "scrpanel preview [OPTIONS] FILE", &options.input,
                         &options.help))
    return std::nullopt;
  return options;
}

int drawPreview(const PreviewOptions& options) {
  // Characters are measured as the terminal would in this locale, from the
  // first layout on, as run measures them.
  const bool utf8 = localeIsUtf8();
  setUtf8Text(utf8);
  PanelInput input;
  if (std::string problem = input.openOperand(options.input); !problem.empty()) {
    reportError("preview", problem);
    return exitUsage;
  }
  const std::string opened = input.name();
  VariableMap variables;
  options.variables.fill(&variables);
  // A picture needs nothing of the environment once the locale is read: it
  // goes, as run sets it aside, before anything is resolved.
  if (options.noEnvironment)
    ::clearenv();
  // Judged as run judges it, but for the field names: a picture writes no
  // values, so a name that no shell can assign to is no mistake here (run
  // takes it with --json).
  FirstPanel panel;
  if (!panel.read("preview", input, &variables, options.limits, false))
    return exitUsage;
  std::optional<run::PanelHost> host;
  try {
    host.emplace(panel.tree(), &variables, "");
    host->setTextLines(panel.textLines());
    for (const std::string& name : host->fieldNames(true))
      if (options.variables.find(name))
        variables.find(IString(name))->setValue(IString(options.variables.allValues(name)));
    host->start();
  } catch (const run::PanelError& error) {
    reportError("preview", opened + ": " + error.what());
    return exitUsage;
  }
  // A group that no element has is a mistake of the command line, as run
  // takes it: no picture of a command that run refuses.
  if (std::string problem = host->applyGroupOptions(options.groups, opened); !problem.empty()) {
    reportError("preview", problem);
    return exitUsage;
  }
  if (!options.focus.empty() && !host->focusNamed(options.focus)) {
    reportError("preview", "--focus: the panel has no enabled field named '" + options.focus + "'");
    return exitUsage;
  }

  run::MemoryScreen screen(options.height, options.width, utf8);
  run::PanelRenderer renderer;
  renderer.setBackTitle(options.title);
  renderer.paint(*host, screen);
  const std::string title = host->title().empty() ? opened : host->title();
  const std::string picture =
      options.html ? preview::htmlPicture(screen, run::Theme::standard(), title) : screen.text();
  // A picture larger than the stream's buffer is written, and fails, before
  // the flush: errno is taken from both.
  errno = 0;
  std::cout << picture;
  if (!std::cout.flush()) {
    const int error = errno;
    reportError("preview", "cannot write standard output" +
                               (error ? ": " + std::string(std::strerror(error)) : std::string()));
    return exitUsage;
  }
  return exitSuccess;
}

} // namespace

int previewCommand(const std::vector<std::string>& arguments) {
  std::optional<PreviewOptions> options = parseOptions(arguments);
  if (!options)
    return exitUsage;
  if (options->help) {
    printHelp(usageText);
    return exitSuccess;
  }
  return drawPreview(*options);
}

} // namespace scrpanel::tools
