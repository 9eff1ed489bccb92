// SPDX-License-Identifier: MIT
#include "run/TerminalView.h"

#include "run/CursesScreen.h"
#include "run/TerminalCheck.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <curses.h>

namespace scrpanel::tools::run {

namespace {

constexpr int escapeDelayMs = 25;
constexpr int pollMs = 250; // how soon a signal is noticed while waiting for a key

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void noteSignal(int number) {
  caughtSignal = number;
}

const int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signal dispositions from before, put back when the view ends. Without
// SA_RESTART a signal also cuts the wait for a key short.
struct SavedHandlers {
  struct sigaction before[4];
  void install() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; ++i)
      sigaction(handledSignals[i], &action, &before[i]);
  }
  void restore() {
    for (int i = 0; i < 4; ++i)
      sigaction(handledSignals[i], &before[i], nullptr);
  }
};
SavedHandlers savedHandlers;

TerminalView::Input keyInput(unsigned short flags, unsigned char character,
                             IKeyboardEvent::VirtualKey key) {
  TerminalView::Input input;
  input.flags = flags;
  input.character = character;
  input.virtualKey = key;
  return input;
}

TerminalView::Input virtualKey(IKeyboardEvent::VirtualKey key) {
  return keyInput(IKeyboardEvent::virtualKeyFlag, 0, key);
}

} // namespace

TerminalView::TerminalView() {
  terminal_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0)
    throw TerminalError(std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno));
  const char* type = std::getenv("TERM");
  if (!type || !*type) {
    end();
    throw TerminalError("TERM is not set, so the terminal cannot be driven");
  }
  const int second = ::fcntl(terminal_, F_DUPFD_CLOEXEC, 3);
  input_ = second >= 0 ? ::fdopen(terminal_, "r") : nullptr;
  output_ = input_ ? ::fdopen(second, "w") : nullptr;
  if (!output_) {
    if (!input_ && second >= 0)
      ::close(second);
    const int error = errno;
    end();
    throw TerminalError(std::string("cannot use the terminal /dev/tty: ") + std::strerror(error));
  }
  if (std::string problem = terminalTypeProblem(type, terminal_); !problem.empty()) {
    end();
    throw TerminalError(problem);
  }
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  screen_ = newterm(type, output_, input_);
  if (!screen_) {
    end();
    throw TerminalError(std::string("cannot start curses on the terminal type '") + type + "'");
  }
  set_term(screen_);
  caughtSignal = 0;
  savedHandlers.install();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(escapeDelayMs);
  wtimeout(stdscr, pollMs);
}

TerminalView::~TerminalView() {
  end();
}

void TerminalView::end() noexcept {
  if (screen_) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    savedHandlers.restore();
  }
  if (output_)
    std::fclose(output_);
  if (input_)
    std::fclose(input_);
  else if (terminal_ >= 0)
    ::close(terminal_);
  output_ = input_ = nullptr;
  terminal_ = -1;
}

void TerminalView::alert() {
  beep();
}

void TerminalView::repaintAll() {
  clearok(curscr, TRUE);
}

TerminalView::Input TerminalView::read() {
  while (true) {
    if (caughtSignal) {
      Input input;
      input.kind = Input::signal;
      input.signalNumber = caughtSignal;
      return input;
    }
    const int c = wgetch(stdscr);
    if (c == ERR) {
      if (caughtSignal)
        continue;
      struct pollfd terminal {
        terminal_, POLLIN, 0
      };
      if (::poll(&terminal, 1, 0) > 0 && (terminal.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        Input input;
        input.kind = Input::lost;
        return input;
      }
      continue;
    }
    switch (c) {
    case KEY_RESIZE: {
      Input input;
      input.kind = Input::resize;
      return input;
    }
    case '\t':
      return virtualKey(IKeyboardEvent::tab);
    case KEY_BTAB:
      return virtualKey(IKeyboardEvent::backTab);
    case '\r':
    case '\n':
      return virtualKey(IKeyboardEvent::newLine);
    case KEY_ENTER:
      return virtualKey(IKeyboardEvent::enter);
    case 27:
      return virtualKey(IKeyboardEvent::escape);
    case KEY_UP:
      return virtualKey(IKeyboardEvent::up);
    case KEY_DOWN:
      return virtualKey(IKeyboardEvent::down);
    case KEY_LEFT:
      return virtualKey(IKeyboardEvent::left);
    case KEY_RIGHT:
      return virtualKey(IKeyboardEvent::right);
    case KEY_HOME:
    case KEY_FIND:
      return virtualKey(IKeyboardEvent::home);
    case KEY_END:
    case KEY_SELECT:
      return virtualKey(IKeyboardEvent::end);
    case KEY_DC:
      return virtualKey(IKeyboardEvent::deleteKey);
    case KEY_IC:
      return virtualKey(IKeyboardEvent::insert);
    case KEY_PPAGE:
      return virtualKey(IKeyboardEvent::pageUp);
    case KEY_NPAGE:
      return virtualKey(IKeyboardEvent::pageDown);
    case KEY_BACKSPACE:
    case 127:
    case 8:
      return virtualKey(IKeyboardEvent::backSpace);
    default:
      break;
    }
    if (c >= KEY_F(1) && c <= KEY_F(12))
      return virtualKey(
          static_cast<IKeyboardEvent::VirtualKey>(IKeyboardEvent::f1 + (c - KEY_F(1))));
    if (c >= 1 && c <= 26) // Ctrl and a letter
      return keyInput(IKeyboardEvent::characterFlag | IKeyboardEvent::ctrlFlag,
                      static_cast<unsigned char>('a' + c - 1), IKeyboardEvent::noKey);
    if (c >= 32 && c <= 255)
      return keyInput(IKeyboardEvent::characterFlag, static_cast<unsigned char>(c),
                      IKeyboardEvent::noKey);
    // Any other key means nothing here.
  }
}

void TerminalView::show(PanelHost& host) {
  CursesScreen screen(utf8_);
  renderer_.paint(host, screen);
  screen.show();
}

} // namespace scrpanel::tools::run
