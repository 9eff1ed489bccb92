// SPDX-License-Identifier: MIT
// TerminalView: shows a PanelHost on the terminal with curses and reads its
// keys. The screen is the terminal itself (/dev/tty), never standard output,
// so the values a script reads from standard output stay apart from it.
//
// What the screen shows is PanelRenderer's business.
#ifndef SCRPANEL_TOOLS_RUN_TERMINALVIEW_H
#define SCRPANEL_TOOLS_RUN_TERMINALVIEW_H

#include "run/PanelHost.h"
#include "run/PanelRenderer.h"
#include "run/Theme.h"

#include <cstdio>
#include <stdexcept>
#include <string>

struct screen;

namespace scrpanel::tools::run {

// No terminal, or one that curses cannot drive.
class TerminalError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TerminalView {
public:
  struct Input {
    // resumed: Ctrl-Z stopped the program and the shell continued it.
    enum Kind { key, resize, signal, lost, idle, mouse, resumed } kind = key;
    unsigned short flags = 0; // as an IKeyboardEvent's key flags
    unsigned char character = 0;
    IKeyboardEvent::VirtualKey virtualKey = IKeyboardEvent::noKey;
    std::string text;     // a character of several bytes (UTF-8), for PanelHost::handleText
    int signalNumber = 0; // for kind signal: any signal that ends a process by default
    // For kind mouse: the button pressed (0 the first, 64 and 65 the wheel
    // up and down) and the screen cell, from 0.
    int button = 0;
    int row = 0, column = 0;
  };

  // Opens /dev/tty and starts curses on it in raw mode with a short escape
  // delay. Throws TerminalError, with the terminal left as it was. While the
  // view lives, every signal that ends a process by default is noted and
  // read() hands it over; a fault of the program gives the terminal back
  // (its modes, its own screen, no mouse reporting) before it ends the
  // process.
  TerminalView();
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;
  // Ends curses: the terminal is as it was before.
  ~TerminalView();

  void show(PanelHost& host);
  // The theme the screen is drawn in; the standard one is given colours only
  // where the terminal has them. Before the first show.
  void setTheme(const Theme& theme);
  // Turns on the terminal's mouse reporting (SGR encoding): clicks and the
  // wheel come from read() as kind mouse. It is turned off when the view ends.
  void enableMouse();
  // The canvas cell (column and row, from 1) drawn at the screen cell of
  // the last show, if a cell of the panel is drawn there.
  bool canvasCellAt(int row, int column, unsigned long* canvasColumn,
                    unsigned long* canvasRow) const {
    return renderer_.canvasCellAt(row, column, canvasColumn, canvasRow);
  }
  // A back title on the top line, above the panel.
  void setBackTitle(std::string title) { renderer_.setBackTitle(std::move(title)); }
  // Waits for the next key, a resize, a signal or the loss of the terminal.
  // Ctrl-Z stops the program, as the terminal would outside raw mode, when
  // it runs under job control.
  // With a descriptor `other`, also returns idle when it becomes readable; with
  // timeoutMs of 0 or more, also when that much time has passed.
  Input read(int other = -1, int timeoutMs = -1);
  void alert();
  // The next show draws every cell again.
  void repaintAll();

private:
  void end() noexcept;
  // Reads the rest of a control sequence after "Esc ["; true when it was a
  // mouse report worth handing over, which *input then holds.
  bool readControlSequence(Input* input);
  // After a press whose release has not come yet (a click that ended the
  // session), waits a moment for that release and reads it, so that it is
  // not left in the terminal's input for the shell or the script's next
  // read.
  void takePendingRelease() noexcept;
  // Gives the terminal back and stops the program until it is continued;
  // false, and nothing done, when nothing could continue it.
  bool suspend();

  int terminal_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  ::screen* screen_ = nullptr;
  bool utf8_ = false;
  bool mouse_ = false;
  bool releasePending_ = false; // a button was pressed and not yet released
  bool stopWrapped_ = false;    // SIGTSTP goes through stopWithoutMouse
  PanelRenderer renderer_;
  Theme theme_ = Theme::monochrome();
};

} // namespace scrpanel::tools::run

#endif
