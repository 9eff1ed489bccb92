// SPDX-License-Identifier: MIT
// scrpanel run: shows the first panel of a file in the terminal, lets the
// user fill it in, and writes the values for a script to read.
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "FirstPanel.h"
#include "TextUnits.h"
#include "VariableOptions.h"
#include "run/PanelHost.h"
#include "run/RexxCapture.h"
#include "run/TerminalView.h"
#include "run/Theme.h"
#include "run/ValueOutput.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace scrpanel::tools {

namespace {

using run::NamedValues;
using run::PanelHost;

enum RunStatus : int {
  runFinished = 0,
  runCancelled = 1,  // Cancel, or in batch mode values that are refused
  runUsage = 2,      // a wrong command line, a file or terminal that cannot be used
  runTimedOut = 124, // --timeout passed without a key
  runInterrupted = 130,
  runEscaped = 255,
};

constexpr const char* usageText =
    "usage: scrpanel run [OPTIONS] FILE\n"
    "\n"
    "Shows the first panel of FILE (or FILE.SCR) in the terminal and lets you fill\n"
    "it in. On OK the values are written to standard output as NAME='VALUE' lines\n"
    "that a POSIX shell can eval; nothing is written on Cancel or Esc. The screen is\n"
    "drawn on /dev/tty, so eval \"$(scrpanel run form.SCR)\" works.\n"
    "With FILE -, the panel is read from standard input (a here-document) and the\n"
    "keys still come from /dev/tty; procedures are then looked for in the current\n"
    "folder.\n"
    "\n"
    "  --var NAME=VALUE  give a variable a value before the panel is shown\n"
    "  --vars FILE       give variables values from a file of NAME=VALUE lines\n"
    "                    (empty lines and lines that start with # are skipped)\n"
    "  --enable GROUP    enable the elements with group=GROUP\n"
    "  --disable GROUP   disable them\n"
    "  --focus NAME      start with the focus on the field NAME\n"
    "  --title TEXT      a back title on the top line of the screen\n"
    "  --timeout SECONDS end with status 124 when no key comes for that long\n"
    "  --no-mouse        leave the terminal's mouse reporting off\n"
    "  --no-color        draw without colours (so does NO_COLOR set to anything)\n"
    "  --json            write one JSON object instead; a value that is not UTF-8\n"
    "                    is refused\n"
    "  --json-bytes      as --json, with a byte that is not UTF-8 written as \\udcXX\n"
    "  --output-fd N     write the values to descriptor N instead of standard output\n"
    "  --batch           no terminal: judge the values as they are and write them,\n"
    "                    or write NAME: reason lines on standard error\n"
    "  --allow-rexx      let REXX buttons run their procedures, from the panel's\n"
    "                    folder only, in the interpreter's restricted mode\n"
    "  --trust-rexx      the same without restriction: host commands, file writes\n"
    "  --no-env          %name% references never come from the environment\n"
    "%s"
    "  -h, --help        show this help\n"
    "\n"
    "Keys: Tab, Shift-Tab, Up and Down move between fields; Left, Right, Home, End,\n"
    "Backspace and Delete edit; Ctrl-U clears a field; Enter moves on (on a menu,\n"
    "taking the item under the cursor) or presses a button; PgUp and PgDn scroll a\n"
    "panel taller than the screen; F10 or the OK button finishes; Esc ends without\n"
    "values; Ctrl-L repaints; Ctrl-Z stops the program until the shell continues it\n"
    "(fg).\n"
    "\n"
    "Exit status: 0 OK, 1 Cancel (or refused values with --batch), 2 a wrong command\n"
    "line, or a file, terminal or output that cannot be used, 124 --timeout passed,\n"
    "130 Ctrl-C, 128+N the signal N (the terminal is restored, nothing is written),\n"
    "255 Esc.\n";

struct RunOptions {
  bool help = false;
  bool batch = false;
  bool json = false;
  bool jsonBytes = false;
  bool allowRexx = false;
  bool trustRexx = false;
  bool noEnvironment = false;
  int outputFd = STDOUT_FILENO;
  VariableOptions variables;
  ReadLimitOptions limits;
  std::vector<std::pair<std::string, bool>> groups; // name, enable
  std::string focus;
  std::string title;
  bool mouse = true;
  bool colour = true;
  long timeoutSeconds = 0;
  std::string input;
};

std::optional<RunOptions> parseOptions(const std::vector<std::string>& arguments) {
  RunOptions options;
  CommandLine line("run");
  line.taker([&](const std::vector<std::string>& words, std::size_t* i, std::string* problem) {
        return options.variables.take(words, i, problem) || options.limits.take(words, i, problem);
      })
      .flag({"--no-color"}, [&] { options.colour = false; })
      .flag({"--no-mouse"}, [&] { options.mouse = false; })
      .flag("--batch", &options.batch)
      .flag("--json", &options.json)
      .flag({"--json-bytes"}, [&] { options.json = options.jsonBytes = true; })
      .flag("--no-env", &options.noEnvironment)
      .flag("--allow-rexx", &options.allowRexx)
      .flag({"--trust-rexx"}, [&] { options.allowRexx = options.trustRexx = true; })
      .value({"--output-fd"}, "a value",
             [&](const std::string& value) {
               long fd = 0;
               if (!wholeNumberIn(value, 0, 999999999, &fd))
                 return "--output-fd needs a descriptor number, not '" + value + "'";
               options.outputFd = static_cast<int>(fd);
               return std::string();
             })
      .value("--focus", &options.focus)
      .value("--title", &options.title)
      .value({"--timeout"}, "a value",
             [&](const std::string& value) {
               constexpr long aYear = 86400L * 365;
               if (!wholeNumberIn(value, 1, aYear, &options.timeoutSeconds))
                 return "--timeout needs a number of seconds from 1 to " + std::to_string(aYear) +
                        ", not '" + value + "'";
               return std::string();
             })
      .groups(&options.groups);
  if (!line.parseOneFile(arguments, "scrpanel run [OPTIONS] FILE", &options.input, &options.help))
    return std::nullopt;
  return options;
}

// "" when the descriptor is open for writing, else what is wrong with it.
std::string outputFdProblem(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (fd == STDOUT_FILENO) {
    if (flags < 0)
      return "standard output is closed";
    if ((flags & O_ACCMODE) == O_RDONLY)
      return "standard output is not open for writing";
    return "";
  }
  if (flags < 0)
    return "--output-fd: descriptor " + std::to_string(fd) + " is not open";
  if ((flags & O_ACCMODE) == O_RDONLY)
    return "--output-fd: descriptor " + std::to_string(fd) + " is not open for writing";
  return "";
}

// The environment, set aside while a panel is shown with --no-env, so that
// no %name% reference can show an environment variable. What the program
// itself takes from it is read first (the locale) or put back for the moment
// it is read (the terminal's type and description for curses); a REXX
// procedure gets it all back in its own process.
class EnvironmentSetAside {
public:
  void setAside() {
    for (char** entry = environ; entry && *entry; ++entry)
      saved_.emplace_back(*entry);
    ::clearenv();
    run::setProcedureEnvironment(&saved_);
  }
  bool active() const noexcept { return !saved_.empty(); }
  // Puts back the variables curses reads when it starts, the locale's among
  // them, so that the screen is drawn in the characters the panel is read
  // in; clear() removes them.
  void putBackForTerminal() {
    for (const std::string& assignment : saved_) {
      for (const char* name :
           {"TERM=", "TERMINFO=", "TERMINFO_DIRS=", "HOME=", "LANG=", "LC_ALL=", "LC_CTYPE="})
        if (assignment.rfind(name, 0) == 0)
          ::setenv(std::string(name, std::strlen(name) - 1).c_str(),
                   assignment.c_str() + std::strlen(name), 1);
    }
  }
  void clear() { ::clearenv(); }

private:
  std::vector<std::string> saved_;
};

EnvironmentSetAside environmentSetAside;

std::string hexByte(unsigned char byte) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

// Why `--json` refuses `text`, "" when it is UTF-8: "SUBJECT is not valid
// UTF-8 (byte ...)", for a value and a field name alike.
std::string notUtf8(const std::string& subject, std::string_view text) {
  const std::size_t at = run::invalidUtf8At(text);
  if (at == std::string::npos)
    return "";
  return subject + " is not valid UTF-8 (byte " + hexByte(static_cast<unsigned char>(text[at])) +
         " at offset " + std::to_string(at) + "); --json-bytes writes such bytes as \\udcXX";
}

// "" when everything was written, else why not.
std::string writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return std::strerror(n < 0 ? errno : EIO);
    written += static_cast<std::size_t>(n);
  }
  return "";
}

// Where a write to the descriptor lands when it is a regular file (its end
// when it appends), else -1.
off_t regularFileEnd(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND))
    return status.st_size;
  return ::lseek(fd, 0, SEEK_CUR);
}

int writeValues(const RunOptions& options, const NamedValues& values,
                const std::vector<std::string>& listNames) {
  if (options.json && !options.jsonBytes) {
    for (const auto& [name, value] : values) {
      if (std::string problem = notUtf8("the value of " + name, value); !problem.empty()) {
        reportError("run", problem);
        return runUsage;
      }
    }
  }
  if (!options.json) {
    for (const auto& [name, value] : values) {
      if (value.find('\0') != std::string::npos) {
        reportError("run",
                    "the value of " + name +
                        " holds a NUL byte, which a shell variable cannot hold (use --json)");
        return runUsage;
      }
    }
  }
  // On a terminal, a value's control bytes are spelled out rather than obeyed.
  const std::string text = options.json
                               ? run::jsonObject(values, listNames)
                               : run::shellAssignments(values, ::isatty(options.outputFd) == 1);
  // A reader that went away, or a file that may grow no more, is an error to
  // report, not a signal to die of.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const off_t fileStart = regularFileEnd(options.outputFd);
  if (std::string problem = writeAll(options.outputFd, text); !problem.empty()) {
    // Part of the values in a file would read as all of them: a file is cut
    // back to what it held before.
    if (fileStart >= 0 && ::ftruncate(options.outputFd, fileStart) == 0)
      ::lseek(options.outputFd, fileStart, SEEK_SET);
    reportError("run", "cannot write the values to descriptor " + std::to_string(options.outputFd) +
                           ": " + problem);
    return runUsage;
  }
  return runFinished;
}

int runBatch(const RunOptions& options, PanelHost& host) {
  host.pressDefaultButton();
  std::vector<PanelHost::Problem> problems = host.problems();
  const std::string refused = host.finishingRefused();
  if (!problems.empty() || !refused.empty()) {
    // A reason may quote a value from elsewhere (--vars), which must not
    // drive the terminal.
    std::string lines = refused.empty() ? "" : visibleText(refused) + "\n";
    for (const PanelHost::Problem& problem : problems)
      lines += visibleText(problem.name) + ": " + visibleText(problem.reason) + "\n";
    std::cerr << lines << std::flush;
    return runCancelled;
  }
  return writeValues(options, host.savedValues(), host.fieldNames(true));
}

int runInTerminal(const RunOptions& options, PanelHost& host, const run::Theme& theme) {
  using Clock = std::chrono::steady_clock;
  PanelHost::Outcome outcome = PanelHost::Outcome::carryOn;
  int signalNumber = 0;
  bool timedOut = false;
  {
    if (environmentSetAside.active())
      environmentSetAside.putBackForTerminal();
    std::optional<run::TerminalView> made;
    try {
      made.emplace();
    } catch (...) {
      if (environmentSetAside.active())
        environmentSetAside.clear();
      throw;
    }
    if (environmentSetAside.active())
      environmentSetAside.clear();
    run::TerminalView& view = *made;
    view.setBackTitle(options.title);
    if (options.mouse)
      view.enableMouse();
    view.setTheme(theme);
    // --timeout: the time the user has from the last key or click on.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
    while (outcome == PanelHost::Outcome::carryOn) {
      view.show(host);
      int waitMs = -1;
      // At most an hour at a time: the milliseconds of a longer --timeout do
      // not fit the wait's int, and the loop waits again until the deadline.
      constexpr long long longestWaitMs = 60LL * 60 * 1000;
      if (options.timeoutSeconds > 0)
        waitMs = static_cast<int>(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count(),
            0, longestWaitMs));
      // While a procedure runs, its output and its end wake the view too,
      // and the status line learns soon that it is still running.
      const bool procedureRan = host.procedureRunning();
      run::TerminalView::Input input =
          procedureRan ? view.read(host.procedureDescriptor(), 100) : view.read(-1, waitMs);
      host.pollProcedure(0);
      // The user waits for a procedure: the count starts once it has ended.
      if (input.kind == run::TerminalView::Input::key ||
          input.kind == run::TerminalView::Input::mouse ||
          input.kind == run::TerminalView::Input::resumed || procedureRan)
        deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
      else if (input.kind == run::TerminalView::Input::idle && options.timeoutSeconds > 0 &&
               !host.procedureRunning() && Clock::now() >= deadline) {
        timedOut = true;
        break;
      }
      switch (input.kind) {
      case run::TerminalView::Input::key:
        outcome = input.text.empty()
                      ? host.handleKey(input.flags, input.character, input.virtualKey)
                      : host.handleText(input.text);
        switch (outcome) {
        case PanelHost::Outcome::refused:
          view.alert();
          outcome = PanelHost::Outcome::carryOn;
          break;
        case PanelHost::Outcome::repaint:
          view.repaintAll();
          outcome = PanelHost::Outcome::carryOn;
          break;
        default:
          break;
        }
        break;
      case run::TerminalView::Input::mouse: {
        unsigned long column = 0, row = 0;
        if (!view.canvasCellAt(input.row, input.column, &column, &row)) {
          if (input.button == 0)
            outcome = host.click(0, 0); // outside the panel: closes the help box
          break;
        }
        if (input.button == 64 || input.button == 65)
          host.wheel(column, row, input.button == 64 ? -1 : +1);
        else if (input.button == 0)
          outcome = host.click(column, row);
        break;
      }
      case run::TerminalView::Input::resize:
      case run::TerminalView::Input::resumed:
      case run::TerminalView::Input::idle:
        break;
      case run::TerminalView::Input::signal:
        signalNumber = input.signalNumber;
        outcome = PanelHost::Outcome::interrupted;
        break;
      case run::TerminalView::Input::lost:
        throw run::TerminalError("lost the terminal");
      }
    }
  } // the terminal is restored before anything is written
  if (timedOut)
    return runTimedOut;

  switch (outcome) {
  case PanelHost::Outcome::finished:
    return writeValues(options, host.savedValues(), host.fieldNames(true));
  case PanelHost::Outcome::cancelled:
    return runCancelled;
  case PanelHost::Outcome::escaped:
    return runEscaped;
  default:
    return signalNumber && signalNumber != SIGINT ? 128 + signalNumber : runInterrupted;
  }
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int runPanel(const RunOptions& options) {
  // Before anything opens: a file opened now could take a closed descriptor's number.
  if (std::string problem = outputFdProblem(options.outputFd); !problem.empty()) {
    reportError("run", problem);
    return runUsage;
  }
  // "-": the panel comes from standard input (a here-document), the keys
  // from the terminal as always; procedures are looked for in the current
  // folder.
  PanelInput input;
  if (std::string problem = input.openOperand(options.input); !problem.empty()) {
    reportError("run", problem);
    return runUsage;
  }
  const std::string opened = input.name();
  const std::string panelPath = input.procedureBase();
  VariableMap variables;
  options.variables.fill(&variables);
  // In a UTF-8 locale an entry field's character is a UTF-8 sequence.
  setUtf8Text(localeIsUtf8());
  if (options.noEnvironment)
    environmentSetAside.setAside(); // before anything is resolved

  // The file is read once, from the descriptor that opened, and every
  // mistake of the panel is told at once, each where it stands.
  FirstPanel panel;
  if (!panel.read("run", input, &variables, options.limits, !options.json))
    return runUsage;

  std::optional<PanelHost> host;
  try {
    host.emplace(panel.tree(), &variables, folderOf(panelPath));
    host->setTextLines(panel.textLines());
    if (!options.json) {
      for (const std::string& name : host->fieldNames())
        if (!run::isShellName(name))
          throw run::PanelError("the field name '" + name +
                                "' cannot be a shell variable's name (use --json)");
        else if (isNameTheShellActsOn(name))
          throw run::PanelError("the field name '" + name +
                                "' would change how the shell runs the rest of a script that "
                                "evals the values (use another name, or --json)");
    } else if (!options.jsonBytes) {
      // Refused before the panel is shown, as a value is at the end.
      for (const std::string& name : host->fieldNames())
        if (std::string problem = notUtf8("the field name '" + name + "'", name); !problem.empty())
          throw run::PanelError(problem);
    }
    host->setRexxPolicy(PanelHost::RexxPolicy{options.allowRexx, options.trustRexx, panelPath,
                                              identityOf(input.descriptor())});
    // A checklist takes every --var of its name.
    for (const std::string& name : host->fieldNames(true))
      if (options.variables.find(name))
        variables.find(IString(name))->setValue(IString(options.variables.allValues(name)));
    host->start();
  } catch (const run::PanelError& error) {
    reportError("run", opened + ": " + error.what());
    return runUsage;
  }
  if (std::string problem = host->applyGroupOptions(options.groups, opened); !problem.empty()) {
    reportError("run", problem);
    return runUsage;
  }
  if (!options.focus.empty() && !host->focusNamed(options.focus)) {
    reportError("run", "--focus: the panel has no enabled field named '" + options.focus + "'");
    return runUsage;
  }
  if (options.batch)
    return runBatch(options, *host);
  // Colours unless NO_COLOR is set (to anything) or --no-color is given;
  // SCRPANEL_COLORS overrides the standard theme's pairs. A mistake there is
  // a matter of looks, set once for every script: the panel is shown with
  // the pairs understood, and the status line tells what was not.
  run::Theme theme = run::Theme::monochrome();
  if (options.colour && !std::getenv("NO_COLOR")) {
    theme = run::Theme::standard();
    if (const char* pairs = std::getenv("SCRPANEL_COLORS"))
      if (std::string problem = theme.override(pairs); !problem.empty())
        host->addNotice("SCRPANEL_COLORS: " + problem);
  }
  return runInTerminal(options, *host, theme);
}

} // namespace

int runCommand(const std::vector<std::string>& arguments) {
  // Status 1 means Cancel here, so no failure may leave with it: not one of
  // the command line (a --vars file that cannot be read), nor of the help.
  try {
    std::optional<RunOptions> options = parseOptions(arguments);
    if (!options)
      return runUsage;
    if (options->help) {
      std::signal(SIGPIPE, SIG_IGN);
      std::string help = usageText;
      help.replace(help.find("%s"), 2, readLimitHelp);
      if (std::string problem = writeAll(STDOUT_FILENO, help); !problem.empty()) {
        reportError("run", "cannot write the help: " + problem);
        return runUsage;
      }
      return runFinished;
    }
    return runPanel(*options);
  } catch (const std::bad_alloc&) {
    reportError("run", "out of memory");
    return runUsage;
  } catch (const std::exception& error) {
    reportError("run", error.what());
    return runUsage;
  }
}

} // namespace scrpanel::tools
