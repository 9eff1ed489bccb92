// SPDX-License-Identifier: MIT
#include "scrpanel/markup/Reader.h"

#include "scrpanel/markup/ReaderObserver.h"
#include "scrpanel/markup/TagParserInternal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace scrpanel {

ReaderObserver::~ReaderObserver() = default;
void ReaderObserver::lineRead(unsigned long, std::string_view) {}
void ReaderObserver::tagOpened(SourcePosition) {}
void ReaderObserver::tagPieceRead(SourcePosition, std::size_t, std::string_view) {}
void ReaderObserver::attributeRead(XElement*, const TagAttribute&) {}
void ReaderObserver::tagClosed(SourcePosition, SourcePosition, std::string_view, XElement*) {}
void ReaderObserver::textDropped(SourcePosition, std::string_view) {}
void ReaderObserver::textAdded(SourcePosition, std::string_view, XElement*) {}
void ReaderObserver::tagOpenAtEnd(SourcePosition, std::string_view) {}
void ReaderObserver::elementFinished(XElement*, SourcePosition, SourcePosition, bool) {}

} // namespace scrpanel

namespace {

using scrpanel::ReaderObserver;
using scrpanel::ReadExtent;
using scrpanel::ReadLimits;
using scrpanel::ReadOutcome;
using scrpanel::SourcePosition;

// A directory counts as a file that cannot be opened, so that the name with
// ".SCR" gets its turn. Answers the descriptor, or -1 with *error set.
int openForReading(const char* path, int* error) {
  int fd;
  do
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    *error = EISDIR;
    return -1;
  }
  return fd;
}

// What may be read behind the last byte of a line, and of the stand-in at
// the end of the file: the tag scan's step and the copies' words.
constexpr std::size_t readableBehindLine =
    std::max(scrpanel::detail::scan::readableBehind, scrpanel::detail::PaddedBytes::readable);

// Why a LineSource stopped before the end of its input.
enum class SourceStop { none, lineTooLong, inputTooLarge };

// The file's lines, read through one buffer. A line ends at a line feed,
// which is not part of it, and so does a carriage return right before that
// line feed; every other byte, NUL included, is an ordinary character. A
// read error counts as the end of the file. A line is a view into the
// buffer that stays valid until the next readLine.
//
// Limits are checked per line handed out and per read, never per byte: a
// line longer than the limit ends the lines at once, and so does a line
// that needs input beyond the input limit, with stop() telling which. The
// lines that lie within the input limit are all handed out first, however
// far the last read went beyond it, so that a reading that stops early
// (the first panel, an answer found) does not depend on the buffer's size.
class LineSource {
public:
  explicit LineSource(const ReadLimits& limits)
      : lineLimit_(limits.lineLength), inputLimit_(limits.inputBytes) {}
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;
  ~LineSource() {
    if (fd_ >= 0 && owned_)
      ::close(fd_);
  }

  // Reads a descriptor that the caller opened and closes.
  void adopt(int fd) noexcept {
    fd_ = fd;
    owned_ = false;
  }

  // Reads a descriptor that it closes.
  void own(int fd) noexcept {
    fd_ = fd;
    owned_ = true;
  }

  // False when nothing is left: the read fails and the line is empty.
  template <typename Scan> bool readLine(std::string_view& line) {
    for (;;) {
      const char* start = buffer_.get() + begin_;
      std::size_t available = end_ - begin_;
      const void* found =
          available > scanned_ ? Scan::find(start + scanned_, available - scanned_, '\n') : nullptr;
      if (found) {
        std::size_t length = static_cast<const char*>(found) - start;
        if (length > lineLimit_ && length - (start[length - 1] == '\r') > lineLimit_)
          return stopAt(SourceStop::lineTooLong);
        // Only hand the line out once it is known whether more follows, so
        // that atEnd never has to read while the line is in use.
        if (length + 1 < available || endOfFile_ || beyondInput_) {
          line = std::string_view(start, length);
          if (length > 0 && start[length - 1] == '\r')
            line.remove_suffix(1);
          begin_ += length + 1;
          scanned_ = 0;
          return true;
        }
        scanned_ = length;
      } else if (available > lineLimit_ &&
                 available - (!endOfFile_ && start[available - 1] == '\r') > lineLimit_) {
        // A carriage return at the very end of the file ends no line: it
        // is part of the last one, and counts.
        return stopAt(SourceStop::lineTooLong);
      } else if (endOfFile_) {
        line = std::string_view(start, available);
        begin_ = end_;
        scanned_ = 0;
        return available > 0;
      } else {
        scanned_ = available;
      }
      if (beyondInput_)
        return stopAt(SourceStop::inputTooLarge);
      fill();
      if (stop_ != SourceStop::none)
        return false;
    }
  }

  // The file holds no further character after the line last read.
  bool atEnd() const noexcept { return begin_ == end_ && endOfFile_; }
  int readError() const noexcept { return readError_; }
  SourceStop stop() const noexcept { return stop_; }
  unsigned long long bytesRead() const noexcept { return bytesRead_; }

private:
  static constexpr std::size_t initialCapacity = 128 * 1024;
  // Behind the capacity, never filled: room to read behind the last line,
  // so that every line has the bytes behind it that the tag scan and the
  // copies of names and values may read (readableBehindLine), though they
  // are no part of it. All of them hold some value, if only the zeros the
  // buffer starts with.
  static constexpr std::size_t padding = readableBehindLine;

  bool stopAt(SourceStop why) noexcept {
    stop_ = why;
    endOfFile_ = true;
    begin_ = end_;
    return false;
  }

  // Moves the unread bytes to the front, grows the buffer when they fill it
  // (a line has no length limit) and reads what fits behind them.
  void fill() {
    if (!buffer_) {
      buffer_.reset(new char[initialCapacity + padding]());
      capacity_ = initialCapacity;
    }
    std::size_t unread = end_ - begin_;
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, unread);
      begin_ = 0;
      end_ = unread;
    }
    if (end_ == capacity_) {
      // A line of the longest length allowed, its carriage return and line
      // feed, and the byte that tells whether more follows.
      std::size_t grownCapacity = 2 * capacity_;
      if (lineLimit_ < grownCapacity - 3)
        grownCapacity = std::max(lineLimit_ + 3, capacity_ + 1);
      std::unique_ptr<char[]> grown(new char[grownCapacity + padding]);
      std::memcpy(grown.get(), buffer_.get(), end_);
      std::memset(grown.get() + end_, 0, grownCapacity + padding - end_);
      buffer_ = std::move(grown);
      capacity_ = grownCapacity;
    }
    std::size_t room = capacity_ - end_;
    // One byte beyond the limit is enough to know it is exceeded.
    if (inputLimit_ != ReadLimits::noInputLimit && inputLimit_ + 1 - bytesRead_ < room)
      room = static_cast<std::size_t>(inputLimit_ + 1 - bytesRead_);
    for (;;) {
      ssize_t count = ::read(fd_, buffer_.get() + end_, room);
      if (count > 0) {
        end_ += static_cast<std::size_t>(count);
        bytesRead_ += static_cast<unsigned long long>(count);
        if (bytesRead_ > inputLimit_) {
          // The byte beyond the limit only tells that more follows.
          end_ -= static_cast<std::size_t>(bytesRead_ - inputLimit_);
          beyondInput_ = true;
        }
        return;
      }
      if (count < 0 && errno == EINTR)
        continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && awaitInput())
        continue;
      if (count < 0)
        readError_ = errno;
      endOfFile_ = true;
      return;
    }
  }

  // A descriptor in non-blocking mode is waited on as a blocking one would
  // be. False when waiting fails.
  bool awaitInput() noexcept {
    struct pollfd wanted = {fd_, POLLIN, 0};
    int ready;
    do
      ready = ::poll(&wanted, 1, -1);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
  }

  std::size_t lineLimit_;
  unsigned long long inputLimit_;
  int fd_ = -1;
  bool owned_ = true;
  SourceStop stop_ = SourceStop::none;
  unsigned long long bytesRead_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;   // first byte not yet handed out
  std::size_t end_ = 0;     // end of the bytes read so far
  std::size_t scanned_ = 0; // bytes after begin_ known to hold no line feed
  bool endOfFile_ = false;
  bool beyondInput_ = false; // the input goes on beyond its limit, from end_
  int readError_ = 0;
};

// Blanks in the sense of the line trimming: spaces, and tabs, so that a file
// indented with tabs reads like one indented with spaces.
inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
// The C library's white-space class.
inline bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view stripBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string_view stripTrailingWhite(std::string_view text) {
  while (!text.empty() && isWhite(text.back()))
    text.remove_suffix(1);
  return text;
}

// The reporting of the silent public functions: nothing, inlined away.
struct SilentHooks {
  void lineRead(unsigned long, std::string_view) {}
  void tagOpened(SourcePosition) {}
  void tagPieceRead(SourcePosition, std::size_t, std::string_view) {}
  void processTag(std::string_view inside, XElement* element,
                  const scrpanel::detail::TagMasks* masks) {
    scrpanel::detail::processTagInside(inside, element, scratch_, masks);
  }
  void tagClosed(SourcePosition, SourcePosition, std::string_view, XElement*) {}
  void textDropped(SourcePosition, std::string_view) {}
  void textAdded(SourcePosition, std::string_view, XElement*) {}
  void tagOpenAtEnd(SourcePosition, std::string_view) {}
  void elementFinished(XElement*, SourcePosition, SourcePosition, bool) {}

  scrpanel::detail::TagScratch scratch_;
};

class ObserverHooks final {
public:
  explicit ObserverHooks(ReaderObserver& observer) : observer_(observer) {
    sink_.observer = &observer;
  }
  ObserverHooks(const ObserverHooks&) = delete;
  ObserverHooks& operator=(const ObserverHooks&) = delete;

  void lineRead(unsigned long line, std::string_view text) { observer_.lineRead(line, text); }
  void tagOpened(SourcePosition at) {
    tagged_ = true;
    sink_.pieces.clear();
    observer_.tagOpened(at);
  }
  void tagPieceRead(SourcePosition at, std::size_t offset, std::string_view piece) {
    sink_.pieces.push_back({offset, at});
    observer_.tagPieceRead(at, offset, piece);
  }
  void processTag(std::string_view inside, XElement* element,
                  const scrpanel::detail::TagMasks* masks) {
    scrpanel::detail::processTagInside(inside, element, scratch_, &sink_, masks);
  }
  void tagClosed(SourcePosition opened, SourcePosition at, std::string_view inside,
                 XElement* element) {
    observer_.tagClosed(opened, at, inside, element);
  }
  void textDropped(SourcePosition at, std::string_view text) { observer_.textDropped(at, text); }
  void textAdded(SourcePosition at, std::string_view part, XElement* element) {
    observer_.textAdded(at, part, element);
  }
  void tagOpenAtEnd(SourcePosition opened, std::string_view inside) {
    observer_.tagOpenAtEnd(opened, inside);
  }
  void elementFinished(XElement* element, SourcePosition opened, SourcePosition at, bool appended) {
    observer_.elementFinished(element, tagged_ ? opened : SourcePosition{}, at, appended);
    tagged_ = false;
  }

private:
  ReaderObserver& observer_;
  // The element under construction was started by a "<". The one made after
  // the last element of the file finished has no tag of its own.
  bool tagged_ = false;
  scrpanel::detail::AttributeSink sink_; // with the pieces of the tag being read
  scrpanel::detail::TagScratch scratch_;
};

// One call's working state and the line loop over it, with the tag scan
// `Scan`. Reading stops before the end of the input at a limit: the
// element limit here, the line and input limits in the LineSource.
template <typename Hooks, typename Scan> class PanelReader {
public:
  PanelReader(LineSource& input, ElementSequence* elements, VariableMap* variables,
              const scrpanel::ReadOptions& options, Hooks& hooks)
      : input_(input), elements_(elements), variables_(variables),
        stopAtPanelEnd_(options.extent == ReadExtent::firstPanel),
        elementLimit_(options.limits.elements), hooks_(hooks) {}

  void run() {
    current_.reset(new XElement(variables_));
    bool failed = false;
    while (!failed) {
      ++line_;
      failed = !input_.template readLine<Scan>(rest_);
      if (failed && input_.stop() != SourceStop::none)
        break;
      if (!failed) {
        linesRead_ = line_;
        hooks_.lineRead(line_, rest_);
      }
      lineStart_ = rest_.data();
      lineLength_ = rest_.size();
      atEnd_ = input_.atEnd();

      rest_ = stripBlanks(rest_);
      if (rest_.size() >= 2 && rest_[0] == '.' && rest_[1] == '*')
        rest_ = {};
      padAtEnd();
      while (!rest_.empty()) {
        if (inTag_ ? !closeTag() : !takeText())
          return; // quickParse has what it wants, or a limit is reached
      }
    }
    if (inTag_ && input_.stop() == SourceStop::none)
      hooks_.tagOpenAtEnd(tagOpened_, tagInside_);
    // The element under construction was never appended.
    current_.reset();
  }

  unsigned long elementsAppended() const noexcept { return appended_; }
  bool tooManyElements() const noexcept { return tooManyElements_; }
  // The line reached, and the last line the input yielded.
  unsigned long line() const noexcept { return line_; }
  unsigned long linesRead() const noexcept { return linesRead_; }

private:
  // When nothing is left of the line and nothing of the file, a single blank
  // stands in for the rest: it carries the last element to its finish. It
  // has room behind it, as a line in the buffer has.
  void padAtEnd() {
    static constexpr char standIn[readableBehindLine] = " ";
    padded_ = rest_.empty() && atEnd_;
    if (padded_)
      rest_ = std::string_view(standIn, 1);
  }

  SourcePosition at(const char* where) const {
    if (padded_)
      return {line_, static_cast<unsigned long>(lineLength_ + 1)};
    return {line_, static_cast<unsigned long>(where - lineStart_ + 1)};
  }

  // In a tag. Answers false when reading stops here.
  bool closeTag() {
    // A tag that closes on the line it opens on, the common case, is
    // scanned once, for its end and for its words.
    bool masked = false;
    const char* found;
    if (tagInside_.empty()) {
      std::size_t end =
          scrpanel::detail::findTagEnd<Scan>(rest_.data(), rest_.size(), masks_, masked);
      found = end < rest_.size() ? rest_.data() + end : nullptr;
    } else {
      found = Scan::find(rest_.data(), rest_.size(), '>');
    }
    if (!found) {
      // The tag goes on in the next line; its parts are joined by one blank.
      std::string_view part = stripBlanks(rest_);
      if (!part.empty())
        hooks_.tagPieceRead(at(part.data()), tagInside_.size(), part);
      tagInside_.append(part.data(), part.size());
      tagInside_ += ' ';
      rest_ = {};
      return true;
    }
    std::size_t p = found - rest_.data();
    if (p > 0)
      hooks_.tagPieceRead(at(rest_.data()), tagInside_.size(), rest_.substr(0, p));
    std::string_view inside;
    if (tagInside_.empty()) {
      inside = rest_.substr(0, p); // the common case: the whole tag on one line
    } else {
      tagInside_.append(rest_.data(), p);
      // Room behind the inside, as a line in the buffer has.
      tagInside_.append(scrpanel::detail::PaddedBytes::readable, '\0');
      inside = std::string_view(tagInside_)
                   .substr(0, tagInside_.size() - scrpanel::detail::PaddedBytes::readable);
    }
    SourcePosition closedAt = at(rest_.data() + p);
    hooks_.processTag(inside, current_.get(), masked ? &masks_ : nullptr);
    hooks_.tagClosed(tagOpened_, closedAt, inside, current_.get());
    tagInside_.clear();
    inTag_ = false;
    rest_.remove_prefix(p + 1);
    padAtEnd();
    return true;
  }

  // Outside a tag. Answers false when reading stops here.
  bool takeText() {
    // Most tags open a line: no search for those.
    const void* found =
        rest_[0] == '<' ? rest_.data() : Scan::find(rest_.data(), rest_.size(), '<');
    if (!found) {
      if (!atEnd_) {
        addText(stripTrailingWhite(rest_));
        rest_ = {};
        return true;
      }
      // The last line of the file is taken as it is.
      addText(rest_);
      SourcePosition end = at(rest_.data() + rest_.size());
      rest_ = {};
      return finishElement(end);
    }
    std::size_t p = static_cast<const char*>(found) - rest_.data();
    if (p > 0)
      addText(rest_.substr(0, p));
    SourcePosition openedAt = at(rest_.data() + p);
    rest_.remove_prefix(p + 1);
    inTag_ = true;
    if (!finishElement(openedAt))
      return false;
    sawTag_ = true;
    tagOpened_ = openedAt;
    hooks_.tagOpened(openedAt);
    return true;
  }

  void addText(std::string_view part) {
    if (!sawTag_ && !padded_)
      hooks_.textDropped(at(part.data()), part);
    // The first part, mostly the only one, is built in its place.
    if (scrpanel::detail::ElementAccess::text(current_.get()).length() == 0)
      scrpanel::detail::ElementAccess::setEmptyText(current_.get(), part);
    else
      scrpanel::detail::ElementAccess::appendText(current_.get(), part);
    hooks_.textAdded(at(part.data()), part, current_.get());
  }

  // Appends the element under construction when it has a name, else deletes
  // it, and starts the next one. False when quickParse is done.
  bool finishElement(SourcePosition finishedAt) {
    SourcePosition opened = sawTag_ ? tagOpened_ : SourcePosition{};
    if (scrpanel::detail::ElementAccess::name(current_.get()).length() == 0) {
      hooks_.elementFinished(current_.get(), opened, finishedAt, false);
      current_.reset(new XElement(variables_));
      return true;
    }
    if (appended_ == elementLimit_) {
      tooManyElements_ = true;
      return false;
    }
    elements_->addAsLast(current_.get());
    ++appended_;
    XElement* appended = current_.release();
    hooks_.elementFinished(appended, opened, finishedAt, true);
    if (stopAtPanelEnd_ && appended->isEndingElement() &&
        scrpanel::detail::ElementAccess::name(appended) == "panel")
      return false;
    current_.reset(new XElement(variables_));
    return true;
  }

  LineSource& input_;
  ElementSequence* elements_;
  VariableMap* variables_;
  bool stopAtPanelEnd_;
  unsigned long elementLimit_;
  Hooks& hooks_;
  unsigned long appended_ = 0;
  bool tooManyElements_ = false;

  std::unique_ptr<XElement> current_; // the element under construction
  std::string_view rest_;             // what is left of the current line
  std::string tagInside_;             // a tag's inside, collected over lines
  scrpanel::detail::TagMasks masks_;  // of a tag inside that lies in the line
  bool inTag_ = false;
  bool atEnd_ = false;  // the file holds no further character
  bool padded_ = false; // rest_ is the stand-in blank, not text of the file
  bool sawTag_ = false;
  SourcePosition tagOpened_;
  unsigned long line_ = 0;
  unsigned long linesRead_ = 0;
  const char* lineStart_ = nullptr;
  std::size_t lineLength_ = 0;
};

} // namespace

namespace scrpanel {

namespace {

template <typename Scan, typename Hooks>
void readWith(LineSource& input, ElementSequence* elements, VariableMap* variables,
              const ReadOptions& options, Hooks& hooks, ReadResult* result, bool answerMemory) {
  PanelReader<Hooks, Scan> reader(input, elements, variables, options, hooks);
  try {
    reader.run();
  } catch (const std::bad_alloc&) {
    if (!answerMemory)
      throw;
    result->outcome = ReadOutcome::outOfMemory;
  }
  result->elementsAppended = reader.elementsAppended();
  result->bytesRead = input.bytesRead();
  // The reader counts the line it tries to read; a reading that got no byte
  // at all came to no line.
  result->line = result->bytesRead != 0 ? reader.line() : 0;
  if (result->outcome == ReadOutcome::outOfMemory)
    return;
  if (input.stop() == SourceStop::lineTooLong)
    result->outcome = ReadOutcome::lineTooLong;
  else if (input.stop() == SourceStop::inputTooLarge)
    result->outcome = ReadOutcome::inputTooLarge;
  else if (reader.tooManyElements())
    result->outcome = ReadOutcome::tooManyElements;
  else if ((result->error = input.readError()) != 0)
    result->outcome = ReadOutcome::readError;
  else
    result->outcome = ReadOutcome::opened;
  if (result->outcome == ReadOutcome::opened)
    result->line = reader.linesRead();
}

// The reading with the tag scan `Scan`: silent when there is no observer,
// so that the designed functions pay nothing for observing.
template <typename Scan>
void readBy(LineSource& input, ElementSequence* elements, VariableMap* variables,
            const ReadOptions& options, ReadResult* result, bool answerMemory) {
  if (options.observer) {
    ObserverHooks hooks(*options.observer);
    readWith<Scan>(input, elements, variables, options, hooks, result, answerMemory);
  } else {
    SilentHooks hooks;
    readWith<Scan>(input, elements, variables, options, hooks, result, answerMemory);
  }
}

#if SCRPANEL_WIDE_SCAN
// The readings with the wide scans: the line loops are inlined here, and so
// compiled for the processors that have them.
SCRPANEL_WIDE_TARGET __attribute__((flatten)) void
readWide(LineSource& input, ElementSequence* elements, VariableMap* variables,
         const ReadOptions& options, ReadResult* result, bool answerMemory) {
  readBy<detail::scan::WideScan>(input, elements, variables, options, result, answerMemory);
}
SCRPANEL_WIDEST_TARGET __attribute__((flatten)) void
readWidest(LineSource& input, ElementSequence* elements, VariableMap* variables,
           const ReadOptions& options, ReadResult* result, bool answerMemory) {
  readBy<detail::scan::WidestScan>(input, elements, variables, options, result, answerMemory);
}
#endif

std::atomic<detail::scan::Width> scanLimit{detail::scan::Width::widest};

void readInput(LineSource& input, ElementSequence* elements, VariableMap* variables,
               const ReadOptions& options, ReadResult* result, bool answerMemory) {
#if SCRPANEL_WIDE_SCAN
  using detail::scan::Width;
  const Width limit = scanLimit.load(std::memory_order_relaxed);
  if (limit == Width::widest && detail::scan::widestScanAvailable()) {
    readWidest(input, elements, variables, options, result, answerMemory);
    return;
  }
  if (limit != Width::narrow && detail::scan::wideScanAvailable()) {
    readWide(input, elements, variables, options, result, answerMemory);
    return;
  }
#endif
  readBy<detail::scan::NarrowScan>(input, elements, variables, options, result, answerMemory);
}

ReadResult readNamed(const IString& fileName, ElementSequence* elements, VariableMap* variables,
                     const ReadOptions& options, bool answerMemory) {
  ReadResult result;
  LineSource input(options.limits);
  int fd = openPanelFile(fileName, &result);
  if (fd < 0)
    return result;
  input.own(fd);
  readInput(input, elements, variables, options, &result, answerMemory);
  return result;
}

} // namespace

namespace detail::scan {
void limitReaderScan(Width widest) noexcept {
  scanLimit.store(widest, std::memory_order_relaxed);
}
} // namespace detail::scan

int openPanelFile(const IString& fileName, ReadResult* result) {
  // No file's name holds a NUL byte; opening the name only up to it would
  // read another file than the one asked for.
  if (fileName.view().find('\0') != std::string_view::npos) {
    result->outcome = ReadOutcome::notFound;
    result->error = ENOENT;
    return -1;
  }
  int given = 0;
  int fd = openForReading(fileName.c_str(), &given);
  if (fd >= 0) {
    result->openedName = fileName;
    return fd;
  }
  // The extension is appended as it is, whatever the name already ends with.
  IString withExtension = fileName + ".SCR";
  int second = 0;
  fd = openForReading(withExtension.c_str(), &second);
  if (fd >= 0) {
    result->openedName = withExtension;
    return fd;
  }
  // The given name's failure tells more, unless that name does not exist.
  int error = given == ENOENT || given == ENOTDIR ? second : given;
  result->outcome =
      error == ENOENT || error == ENOTDIR ? ReadOutcome::notFound : ReadOutcome::notReadable;
  result->error = error;
  return -1;
}

IString ReadResult::description() const {
  switch (outcome) {
  case ReadOutcome::opened:
    return IString();
  case ReadOutcome::notFound:
  case ReadOutcome::notReadable:
  case ReadOutcome::readError:
    return IString(std::strerror(error));
  case ReadOutcome::lineTooLong:
    return IString("line too long");
  case ReadOutcome::inputTooLarge:
    return IString("input too large");
  case ReadOutcome::tooManyElements:
    return IString("too many elements");
  case ReadOutcome::outOfMemory:
    return IString("out of memory");
  }
  return IString();
}

ReadResult readPanelFile(const IString& fileName, ElementSequence* elements, VariableMap* variables,
                         const ReadOptions& options) {
  try {
    return readNamed(fileName, elements, variables, options, true);
  } catch (const std::bad_alloc&) {
    // Not even the name could be copied.
    ReadResult result;
    result.outcome = ReadOutcome::outOfMemory;
    return result;
  }
}

ReadResult readPanelDescriptor(int descriptor, ElementSequence* elements, VariableMap* variables,
                               const ReadOptions& options) {
  ReadResult result;
  LineSource input(options.limits);
  input.adopt(descriptor);
  readInput(input, elements, variables, options, &result, true);
  return result;
}

} // namespace scrpanel

void parseSgmlFile(IString fileName, ElementSequence* elements, VariableMap* variables) {
  scrpanel::readNamed(fileName, elements, variables, scrpanel::ReadOptions(), false);
}

void quickParse(IString fileName, ElementSequence* elements, VariableMap* variables) {
  scrpanel::ReadOptions options;
  options.extent = scrpanel::ReadExtent::firstPanel;
  scrpanel::readNamed(fileName, elements, variables, options, false);
}
