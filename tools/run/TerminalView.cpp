// SPDX-License-Identifier: MIT
#include "run/TerminalView.h"

#include "TextUnits.h"
#include "run/CursesScreen.h"
#include "run/TerminalCheck.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <curses.h>

namespace scrpanel::tools::run {

namespace {

constexpr int escapeDelayMs = 25;
constexpr int pollMs = 250; // how soon a signal is noticed while waiting for a key

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void noteSignal(int number) {
  caughtSignal = number;
}

// The terminal's mouse reporting is turned off for the time the program is
// stopped, by Ctrl-Z or by a SIGTSTP from elsewhere, and on again when it
// continues: curses' own handler of SIGTSTP, which this one wraps, gives
// the terminal's modes back but knows nothing of the reporting.
constexpr char mouseOn[] = "\033[?1000h\033[?1006h"; // presses (1000), SGR form (1006)
constexpr char mouseOff[] = "\033[?1006l\033[?1000l";
volatile std::sig_atomic_t mouseTerminal = -1; // where it is on
struct sigaction cursesStop {};

void writeAll(int descriptor, const char* bytes, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

extern "C" void stopWithoutMouse(int number) {
  const int errorBefore = errno;
  const int terminal = mouseTerminal;
  if (terminal >= 0)
    writeAll(terminal, mouseOff, sizeof mouseOff - 1);
  cursesStop.sa_handler(number); // returns once the program continues
  if (terminal >= 0)
    writeAll(terminal, mouseOn, sizeof mouseOn - 1);
  errno = errorBefore;
}

// The terminal's modes from before curses, and the sequence that leaves
// curses' screen, for a fault that ends the process at once: the handler
// turns the mouse reporting off, writes the sequence and puts the modes back
// (write and tcsetattr may be called in a handler), then lets the fault take
// its course.
int faultTerminal = -1;
struct termios terminalBefore {};
char leavingScreen[256];
std::size_t leavingScreenLength = 0;

extern "C" void restoreAndDie(int number) {
  if (faultTerminal >= 0) {
    if (mouseTerminal >= 0)
      writeAll(mouseTerminal, mouseOff, sizeof mouseOff - 1);
    writeAll(faultTerminal, leavingScreen, leavingScreenLength);
    ::tcsetattr(faultTerminal, TCSANOW, &terminalBefore);
  }
  std::signal(number, SIG_DFL);
  ::raise(number);
}

// Every signal that ends a process by default: noted, so that the view ends
// and the terminal is restored before we exit with 128 + its number...
std::vector<int> endingSignals() {
  std::vector<int> numbers{SIGHUP, SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,  SIGPIPE,
                           SIGIO,  SIGVTALRM, SIGPROF, SIGPWR,  SIGXCPU, SIGXFSZ, SIGSTKFLT};
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
    numbers.push_back(number);
  return numbers;
}
// ...except the faults of the program itself, which cannot wait.
const int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The signal dispositions from before, put back when the view ends. Without
// SA_RESTART a signal also cuts the wait for a key short.
struct SavedHandlers {
  std::vector<std::pair<int, struct sigaction>> before;
  void install() {
    before.clear();
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = noteSignal;
    for (int number : endingSignals()) {
      // One ignored from the start (nohup, trap '' TERM, a background job's
      // SIGINT) stays ignored, as the one who started the program asked.
      struct sigaction old {};
      if (sigaction(number, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
          old.sa_handler == SIG_IGN)
        continue;
      sigaction(number, &action, &old);
      before.emplace_back(number, old);
    }
    action.sa_handler = restoreAndDie;
    action.sa_flags = SA_RESETHAND;
    for (int number : faultSignals) {
      struct sigaction old {};
      sigaction(number, &action, &old);
      before.emplace_back(number, old);
    }
  }
  void restore() {
    for (const auto& [number, old] : before)
      sigaction(number, &old, nullptr);
    before.clear();
  }
};
SavedHandlers savedHandlers;

// Reads the rest of "Esc O": a modifier's digits and a final byte, a key
// of the keypad or a function key (Home and End of an emulator that calls
// itself a VT100) that the terminal type's entry does not name. None of it
// is a typed key.
// The next byte of a sequence the terminal is sending, or ERR: the rest of
// one may still be on its way, so a byte not there yet is waited for a
// little.
int nextSequenceByte() {
  int c = wgetch(stdscr);
  if (c == ERR) {
    wtimeout(stdscr, 20);
    c = wgetch(stdscr);
    wtimeout(stdscr, 0);
  }
  return c;
}

void skipKeypadSequence() {
  for (int length = 0; length < 8; ++length) {
    const int c = nextSequenceByte();
    if (c >= '0' && c <= '?')
      continue;
    if (c != ERR && (c < 0x40 || c > 0x7E))
      ungetch(c);
    return;
  }
}

TerminalView::Input keyInput(unsigned short flags, unsigned char character,
                             IKeyboardEvent::VirtualKey key) {
  TerminalView::Input input;
  input.flags = flags;
  input.character = character;
  input.virtualKey = key;
  return input;
}

TerminalView::Input idleInput() {
  TerminalView::Input input;
  input.kind = TerminalView::Input::idle;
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
  if (::tcgetattr(terminal_, &terminalBefore) == 0)
    faultTerminal = terminal_;
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // The size is the terminal's own, at the start and after each change:
  // LINES and COLUMNS that a script exported would override it in curses,
  // and say nothing of the terminal the panel is drawn on. Only a terminal
  // that knows no size of its own (a serial line) is left to them.
  struct winsize size {};
  if (::ioctl(terminal_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
  }
  screen_ = newterm(type, output_, input_);
  if (!screen_) {
    end();
    throw TerminalError(std::string("cannot start curses on the terminal type '") + type + "'");
  }
  set_term(screen_);
  const std::string leaving = terminalLeavingSequence();
  leavingScreenLength = std::min(leaving.size(), sizeof leavingScreen);
  std::memcpy(leavingScreen, leaving.data(), leavingScreenLength);
  caughtSignal = 0;
  savedHandlers.install();
  struct sigaction stop {};
  if (::sigaction(SIGTSTP, nullptr, &stop) == 0 && !(stop.sa_flags & SA_SIGINFO) &&
      stop.sa_handler != SIG_DFL && stop.sa_handler != SIG_IGN) {
    cursesStop = stop;
    stop.sa_handler = stopWithoutMouse;
    stopWrapped_ = ::sigaction(SIGTSTP, &stop, nullptr) == 0;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // Mouse reports are read here, whole: a terminfo entry's mouse key, such
  // as xterm's "Esc [ <", would end as KEY_MOUSE and leave the rest of the
  // report to come as typed keys.
  keyok(KEY_MOUSE, FALSE);
  set_escdelay(escapeDelayMs);
  wtimeout(stdscr, pollMs);
}

TerminalView::~TerminalView() {
  end();
}

void TerminalView::setTheme(const Theme& theme) {
  theme_ = theme.hasColours() && !has_colors() ? Theme::monochrome() : theme;
  CursesScreen::start(theme_);
}

void TerminalView::enableMouse() {
  if (mouse_ || !output_)
    return;
  // Report presses and releases (1000) in the SGR form (1006), which has no
  // limit on the columns and rows.
  std::fputs(mouseOn, output_);
  std::fflush(output_);
  mouse_ = true;
  mouseTerminal = ::fileno(output_);
}

void TerminalView::end() noexcept {
  mouseTerminal = -1;
  if (stopWrapped_) {
    ::sigaction(SIGTSTP, &cursesStop, nullptr);
    stopWrapped_ = false;
  }
  if (mouse_ && output_) {
    takePendingRelease();
    std::fputs(mouseOff, output_);
    std::fflush(output_);
    mouse_ = false;
  }
  if (screen_) {
    const std::string clearing = screenClearingSequence();
    endwin();
    if (output_ && !clearing.empty()) {
      std::fputs(clearing.c_str(), output_);
      std::fflush(output_);
    }
    delscreen(screen_);
    screen_ = nullptr;
    savedHandlers.restore();
    faultTerminal = -1;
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

// The whole job stops, as the terminal stops it on Ctrl-Z outside raw mode:
// a program that reads the values through a pipe stops with this one, so
// that the shell sees the job stopped and takes the terminal back.
bool TerminalView::suspend() {
  // Started without job control, no shell would continue it: SIGTSTP is
  // ignored, or the job is the session's own (a terminal that runs the
  // program, or a script, directly), which the system does not stop
  // either. The screen is then not given back for nothing.
  struct sigaction stop;
  if (::sigaction(SIGTSTP, nullptr, &stop) != 0 || stop.sa_handler == SIG_IGN ||
      ::getpgrp() == ::getsid(0))
    return false;
  std::fflush(output_);
  if (stop.sa_handler == SIG_DFL) { // curses keeps no handler: done here
    const bool mouse = mouse_;
    if (mouse)
      writeAll(::fileno(output_), mouseOff, sizeof mouseOff - 1);
    endwin();
    ::kill(0, SIGTSTP);
    reset_prog_mode();
    if (mouse)
      writeAll(::fileno(output_), mouseOn, sizeof mouseOn - 1);
  } else {
    ::kill(0, SIGTSTP); // the handler gives the terminal back and takes it again
  }
  clearok(curscr, TRUE);
  return true;
}

void TerminalView::alert() {
  beep();
}

void TerminalView::takePendingRelease() noexcept {
  if (!releasePending_ || !screen_)
    return;
  // A quick click, or a tap on a touchpad, sends its release at once; a
  // slow one is not reported once the reporting is off.
  constexpr int releaseWaitMs = 250;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(releaseWaitMs);
  while (releasePending_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      break;
    wtimeout(stdscr, static_cast<int>(left.count()));
    const int c = wgetch(stdscr);
    if (c != 27) {
      if (c != ERR)
        ungetch(c); // a key typed meanwhile, as any key typed ahead of the end
      break;
    }
    wtimeout(stdscr, 20);
    if (wgetch(stdscr) != '[')
      break;
    Input ignored;
    readControlSequence(&ignored);
  }
  wtimeout(stdscr, 0);
}

void TerminalView::repaintAll() {
  clearok(curscr, TRUE);
}

bool TerminalView::readControlSequence(Input* input) {
  // What follows "Esc [": parameters and a final byte. Only a mouse report
  // means something: "< BUTTON ; COLUMN ; ROW" and M (pressed) or m
  // (released), or, from a terminal that knows no SGR form, M and three
  // bytes of 32 + button, column and row. Any other sequence curses does
  // not know is dropped whole.
  std::string sequence;
  while (sequence.size() < 32) {
    const int c = nextSequenceByte();
    if (c < 0x20 || c > 0x7E)
      return false;
    sequence += static_cast<char>(c);
    if (c >= 0x40 && c <= 0x7E && !(sequence.size() == 1 && c == '<'))
      break;
  }
  int button = 0, column = 0, row = 0;
  bool pressed = false;
  if (sequence == "M") {
    int bytes[3];
    for (int& byte : bytes) {
      byte = nextSequenceByte();
      if (byte < 32 || byte > 255)
        return false;
      byte -= 32;
    }
    button = bytes[0], column = bytes[1], row = bytes[2];
    // This form has no button in a release, only 3.
    pressed = (button & 64) != 0 || (button & 3) != 3;
  } else {
    char final = 0;
    if (std::sscanf(sequence.c_str(), "<%d;%d;%d%c", &button, &column, &row, &final) != 4 ||
        (final != 'M' && final != 'm'))
      return false; // not a mouse report
    pressed = final == 'M';
  }
  if (!pressed)
    releasePending_ = false;
  if (!pressed || column < 1 || row < 1)
    return false; // a release
  // A button's press, not the wheel's, which has no release.
  if ((button & 64) == 0)
    releasePending_ = true;
  input->kind = Input::mouse;
  input->button = button & ~(4 | 8 | 16); // without Shift, Alt and Ctrl
  input->row = row - 1;
  input->column = column - 1;
  return true;
}

TerminalView::Input TerminalView::read(int other, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (caughtSignal) {
      Input input;
      input.kind = Input::signal;
      input.signalNumber = caughtSignal;
      return input;
    }
    wtimeout(stdscr, 0);
    const int c = wgetch(stdscr);
    if (c == ERR) {
      if (caughtSignal)
        continue;
      int wait = pollMs;
      if (timeoutMs >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0)
          return idleInput();
        wait = std::min<int>(wait, static_cast<int>(left.count()));
      }
      struct pollfd waits[2] = {{terminal_, POLLIN, 0}, {other, POLLIN, 0}};
      if (::poll(waits, other >= 0 ? 2 : 1, wait) > 0) {
        if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
          Input input;
          input.kind = Input::lost;
          return input;
        }
        if (other >= 0 && waits[1].revents)
          return idleInput();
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
    case 27: {
      // Alt and a key come as Esc and the key at once; that means nothing
      // here, and is not Esc.
      const int next = wgetch(stdscr);
      if (next == ERR)
        return virtualKey(IKeyboardEvent::escape);
      if (next == '[') {
        Input input;
        if (readControlSequence(&input))
          return input;
      }
      if (next == 'O')
        skipKeypadSequence();
      continue;
    }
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
    if (c == 26 && suspend()) { // Ctrl-Z
      Input input;
      input.kind = Input::resumed;
      return input;
    }
    if (c >= 1 && c <= 26) // Ctrl and a letter
      return keyInput(IKeyboardEvent::characterFlag | IKeyboardEvent::ctrlFlag,
                      static_cast<unsigned char>('a' + c - 1), IKeyboardEvent::noKey);
    if (utf8_ && c >= 0xC2 && c <= 0xF4) {
      // The rest of a UTF-8 sequence follows at once; the whole is one key.
      std::string bytes(1, static_cast<char>(c));
      const std::size_t length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      wtimeout(stdscr, escapeDelayMs);
      while (bytes.size() < length) {
        const int more = wgetch(stdscr);
        if (more == ERR)
          break;
        if (more < 0x80 || more > 0xBF) {
          ungetch(more);
          break;
        }
        bytes += static_cast<char>(more);
      }
      if (utf8SequenceAt(bytes, 0) == bytes.size()) {
        Input input = keyInput(IKeyboardEvent::characterFlag, static_cast<unsigned char>(c),
                               IKeyboardEvent::noKey);
        input.text = std::move(bytes);
        return input;
      }
      for (std::size_t i = bytes.size(); i-- > 1;) // a broken sequence: byte by byte
        ungetch(static_cast<unsigned char>(bytes[i]));
    }
    if (c >= 32 && c <= 255)
      return keyInput(IKeyboardEvent::characterFlag, static_cast<unsigned char>(c),
                      IKeyboardEvent::noKey);
    // Any other key means nothing here.
  }
}

void TerminalView::show(PanelHost& host) {
  CursesScreen screen(utf8_, theme_);
  renderer_.paint(host, screen);
  screen.show();
}

} // namespace scrpanel::tools::run
