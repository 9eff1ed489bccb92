// SPDX-License-Identifier: MIT
#include "run/TerminalView.h"

#include "run/TerminalCheck.h"
#include "scrpanel/platform/IStaticText.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <curses.h>

namespace scrpanel::tools::run {

namespace {

constexpr int escapeDelayMs = 25;
constexpr int pollMs = 250; // how soon a signal is noticed while waiting for a key
constexpr const char* keyHelp = "Tab/Up/Down move  Enter next  F10 done  Esc cancel  Ctrl-U clear";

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

// Writes within the rows and columns the frame may use; everything outside
// is cut.
class Painter {
public:
  Painter(int top, int left, int rows, int columns, bool utf8)
      : top_(top), left_(left), rows_(rows), columns_(columns), utf8_(utf8) {}

  bool visible(int y, int x) const {
    const int row = top_ + y, column = left_ + x;
    return row >= 0 && row < rows_ && column >= 0 && column < columns_;
  }
  void put(int y, int x, chtype c) {
    if (visible(y, x))
      mvaddch(top_ + y, left_ + x, c);
  }
  // The text in at most `width` columns; bytes that are not printable come
  // out as '?'. Returns the columns used.
  int text(int y, int x, const std::string& text, int width, attr_t attributes = A_NORMAL) {
    attron(attributes);
    int used = 0;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size() && used < width;) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c >= 32 && c < 127) {
        put(y, x + used++, c);
        ++i;
        continue;
      }
      wchar_t wide = 0;
      std::size_t length = static_cast<std::size_t>(-1);
      if (utf8_ && c >= 0x80)
        length = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
      if (length == 0 || length > 4) { // no character, or not one this terminal shows
        state = std::mbstate_t{};
        put(y, x + used++, '?');
        ++i;
        continue;
      }
      const int columns = ::wcwidth(wide);
      if (columns <= 0) { // combining marks and the like are left out
        if (columns < 0)
          put(y, x + used++, '?');
        i += length;
        continue;
      }
      if (used + columns > width)
        break;
      if (visible(y, x + used) && visible(y, x + used + columns - 1))
        mvaddnstr(top_ + y, left_ + x + used, text.data() + i, static_cast<int>(length));
      used += columns;
      i += length;
    }
    attroff(attributes);
    return used;
  }
  int screenRow(int y) const { return top_ + y; }
  int screenColumn(int x) const { return left_ + x; }

private:
  int top_, left_, rows_, columns_;
  bool utf8_;
};

// Keeps the span [first, last] of a line of `total` cells in a window of
// `shown` cells that starts at *offset.
void scrollToShow(long* offset, long first, long last, long shown, long total) {
  if (total <= shown) {
    *offset = 0;
    return;
  }
  if (last >= *offset + shown)
    *offset = last - shown + 1;
  if (first < *offset)
    *offset = first;
  *offset = std::clamp(*offset, 0L, total - shown);
}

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
  erase();
  const int lines = LINES, columns = COLS;
  const std::string title = host.title();
  const long innerWidth = std::max<long>(host.columns(), static_cast<long>(title.size()) + 2);
  const long boxWidth = innerWidth + 4; // frame and one blank on each side
  const long boxHeight = static_cast<long>(host.rows()) + 2;
  const long frameRows = std::max(0, lines - 2); // the status and help lines below
  const bool fitsAcross = boxWidth <= columns;
  const bool fitsDown = boxHeight <= frameRows;

  // Scroll only as far as the focus needs: a field's cursor (or a button)
  // and the rows around it. Column c of the canvas is at x c+1 in the frame.
  XElement* focused = host.focused();
  long focusRow = 0, firstColumn = 0, lastColumn = 0;
  if (focused) {
    focusRow = static_cast<long>(focused->startingRow());
    firstColumn = static_cast<long>(focused->startingColumn()) + 1;
    lastColumn = firstColumn;
    if (auto* entry = dynamic_cast<EntryElement*>(focused)) {
      unsigned long caret = 0;
      for (const IMultiCellCanvas::Cell& cell : host.canvas().cells())
        if (cell.window == entry->window())
          entry->shownText(cell.columnSpan, &caret);
      firstColumn = lastColumn = firstColumn + static_cast<long>(caret);
    } else if (auto* button = dynamic_cast<ButtonElement*>(focused)) {
      lastColumn = firstColumn + static_cast<long>(button->cellWidth()) - 1;
    }
  }
  scrollToShow(&rowOffset_, std::max(0L, focusRow - 1), focusRow + 1, frameRows, boxHeight);
  scrollToShow(&columnOffset_, std::max(0L, firstColumn - 1), lastColumn + 1, columns, boxWidth);
  const int top = static_cast<int>(-rowOffset_);
  const int left =
      fitsAcross ? static_cast<int>((columns - boxWidth) / 2) : static_cast<int>(-columnOffset_);
  Painter frame(top, left, static_cast<int>(frameRows), columns, utf8_);

  const int right = static_cast<int>(boxWidth - 1), bottom = static_cast<int>(boxHeight - 1);
  for (int x = 1; x < right; ++x) {
    frame.put(0, x, ACS_HLINE);
    frame.put(bottom, x, ACS_HLINE);
  }
  for (int y = 1; y < bottom; ++y) {
    frame.put(y, 0, ACS_VLINE);
    frame.put(y, right, ACS_VLINE);
  }
  frame.put(0, 0, ACS_ULCORNER);
  frame.put(0, right, ACS_URCORNER);
  frame.put(bottom, 0, ACS_LLCORNER);
  frame.put(bottom, right, ACS_LRCORNER);
  if (!title.empty())
    frame.text(0, 2, " " + title + " ", static_cast<int>(boxWidth - 4), A_BOLD);

  int cursorRow = -1, cursorColumn = -1;
  for (const IMultiCellCanvas::Cell& cell : host.canvas().cells()) {
    const int y = static_cast<int>(cell.row);
    const int x = static_cast<int>(cell.column) + 1;
    const int width = static_cast<int>(cell.columnSpan);
    const attr_t dim = cell.window->isEnabled() ? A_NORMAL : A_DIM;
    if (auto* label = dynamic_cast<IStaticText*>(cell.window)) {
      frame.text(y, x, label->text().toStdString(), width, dim);
    } else if (auto* field = dynamic_cast<EntryWindow*>(cell.window)) {
      EntryElement* entry = field->entry();
      unsigned long caret = 0;
      const std::string shown = entry->shownText(cell.columnSpan, &caret);
      frame.text(y, x, shown, width, entry->hasFocus() ? A_BOLD : dim);
      if (entry->hasFocus() && frame.visible(y, x + static_cast<int>(caret))) {
        cursorRow = frame.screenRow(y);
        cursorColumn = frame.screenColumn(x + static_cast<int>(caret));
      }
    } else if (auto* window = dynamic_cast<ButtonWindow*>(cell.window)) {
      ButtonElement* button = window->button();
      const std::string caption = button->caption();
      const bool focus = button->hasFocus();
      const std::string shown = focus ? "[>" + caption + "<]" : "[ " + caption + " ]";
      attr_t look = focus ? A_REVERSE : dim;
      if (button->isDefault())
        look |= A_BOLD;
      frame.text(y, x, shown, width, look);
    }
  }

  // What procedures wrote, as much as fits below the frame; the status line
  // takes the last of it when nothing fits.
  const std::vector<std::string>& messages = host.messages();
  const long messageRows = fitsDown ? frameRows - boxHeight : 0;
  const long shownMessages = std::min<long>(messageRows, static_cast<long>(messages.size()));
  Painter screen(0, 0, lines, columns, utf8_);
  for (long i = 0; i < shownMessages; ++i)
    screen.text(static_cast<int>(boxHeight + i), 1,
                messages[messages.size() - static_cast<std::size_t>(shownMessages - i)],
                columns - 1);
  std::string status = host.status();
  if (status.empty() && shownMessages == 0 && !messages.empty())
    status = messages.back();
  if (lines >= 2)
    screen.text(lines - 2, 0, status, columns, A_BOLD);
  if (!fitsAcross || !fitsDown) {
    std::string cut;
    if (!fitsAcross)
      cut = std::to_string(boxWidth - columns) + " columns";
    if (!fitsDown)
      cut += (cut.empty() ? "" : " and ") + std::to_string(boxHeight - frameRows) + " rows";
    cut += " cut";
    const std::string sizes = " (needs " + std::to_string(boxWidth) + "x" +
                              std::to_string(boxHeight + 2) + ", has " + std::to_string(columns) +
                              "x" + std::to_string(lines) + ")";
    // The longest of these that fits.
    const std::string notices[] = {
        "Panel larger than terminal" + sizes + ": " + cut + "; it scrolls with the focus",
        "Panel larger than terminal" + sizes + ": " + cut,
        "Panel larger than terminal: " + cut,
    };
    std::string notice = "Panel too large: " + cut;
    for (const std::string& candidate : notices) {
      if (candidate.size() <= static_cast<std::size_t>(columns)) {
        notice = candidate;
        break;
      }
    }
    screen.text(lines - 1, 0, notice, columns, A_REVERSE);
  } else {
    screen.text(lines - 1, 0, keyHelp, columns, A_DIM);
  }

  if (cursorRow >= 0) {
    move(cursorRow, cursorColumn);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

} // namespace scrpanel::tools::run
