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
    enum Kind { key, resize, signal, lost, idle } kind = key;
    unsigned short flags = 0; // as an IKeyboardEvent's key flags
    unsigned char character = 0;
    IKeyboardEvent::VirtualKey virtualKey = IKeyboardEvent::noKey;
    std::string text;     // a character of several bytes (UTF-8), for PanelHost::handleText
    int signalNumber = 0; // for kind signal: any signal that ends a process by default
  };

  // Opens /dev/tty and starts curses on it in raw mode with a short escape
  // delay. Throws TerminalError, with the terminal left as it was. While the
  // view lives, every signal that ends a process by default is noted and
  // read() hands it over; a fault of the program restores the terminal's
  // modes before it ends the process.
  TerminalView();
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;
  // Ends curses: the terminal is as it was before.
  ~TerminalView();

  void show(PanelHost& host);
  // A back title on the top line, above the panel.
  void setBackTitle(std::string title) { renderer_.setBackTitle(std::move(title)); }
  // Waits for the next key, a resize, a signal or the loss of the terminal.
  // With a descriptor `other`, also returns idle when it becomes readable; with
  // timeoutMs of 0 or more, also when that much time has passed.
  Input read(int other = -1, int timeoutMs = -1);
  void alert();
  // The next show draws every cell again.
  void repaintAll();

private:
  void end() noexcept;

  int terminal_ = -1;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  ::screen* screen_ = nullptr;
  bool utf8_ = false;
  PanelRenderer renderer_;
};

} // namespace scrpanel::tools::run

#endif
