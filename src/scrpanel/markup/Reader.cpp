// SPDX-License-Identifier: MIT
#include "scrpanel/markup/Reader.h"

#include "scrpanel/markup/ReaderInternal.h"
#include "scrpanel/markup/TagParserInternal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace scrpanel::detail {

ReaderObserver::~ReaderObserver() = default;
void ReaderObserver::tagOpened(SourcePosition) {}
void ReaderObserver::tagClosed(SourcePosition, SourcePosition, std::string_view, XElement*) {}
void ReaderObserver::tagPieceRead(SourcePosition, std::size_t, std::string_view) {}
void ReaderObserver::textDropped(SourcePosition, std::string_view) {}
void ReaderObserver::textAdded(SourcePosition, std::string_view, XElement*) {}
void ReaderObserver::tagOpenAtEnd(SourcePosition, std::string_view) {}
void ReaderObserver::elementFinished(XElement*, SourcePosition, SourcePosition, bool) {}

} // namespace scrpanel::detail

namespace {

using scrpanel::detail::ReaderObserver;
using scrpanel::detail::ReadExtent;
using scrpanel::detail::ReadOutcome;
using scrpanel::detail::SourcePosition;

// The file's lines, read through one buffer. A line ends at a line feed,
// which is not part of it, and so does a carriage return right before that
// line feed; every other byte, NUL included, is an ordinary character. A
// read error counts as the end of the file. A line is a view into the
// buffer that stays valid until the next readLine.
class LineSource {
public:
  LineSource() = default;
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;
  ~LineSource() {
    if (fd_ >= 0)
      ::close(fd_);
  }

  // A directory counts as a file that cannot be opened, so that the name
  // with ".SCR" gets its turn. Answers 0 or the errno of the failure.
  int open(const char* path) {
    int fd;
    do
      fd = ::open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
      return errno;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
      ::close(fd);
      return EISDIR;
    }
    fd_ = fd;
    return 0;
  }

  // False when nothing is left: the read fails and the line is empty.
  bool readLine(std::string_view& line) {
    for (;;) {
      const char* start = buffer_.get() + begin_;
      std::size_t available = end_ - begin_;
      const void* found = available > scanned_
                              ? std::memchr(start + scanned_, '\n', available - scanned_)
                              : nullptr;
      if (found) {
        std::size_t length = static_cast<const char*>(found) - start;
        // Only hand the line out once it is known whether more follows, so
        // that atEnd never has to read while the line is in use.
        if (length + 1 < available || endOfFile_) {
          line = std::string_view(start, length);
          if (length > 0 && start[length - 1] == '\r')
            line.remove_suffix(1);
          begin_ += length + 1;
          scanned_ = 0;
          return true;
        }
        scanned_ = length;
      } else if (endOfFile_) {
        line = std::string_view(start, available);
        begin_ = end_;
        scanned_ = 0;
        return available > 0;
      } else {
        scanned_ = available;
      }
      fill();
    }
  }

  // The file holds no further character after the line last read.
  bool atEnd() const noexcept { return begin_ == end_ && endOfFile_; }
  int readError() const noexcept { return readError_; }

private:
  static constexpr std::size_t initialCapacity = 128 * 1024;

  // Moves the unread bytes to the front, grows the buffer when they fill it
  // (a line has no length limit) and reads what fits behind them.
  void fill() {
    if (!buffer_) {
      buffer_.reset(new char[initialCapacity]);
      capacity_ = initialCapacity;
    }
    std::size_t unread = end_ - begin_;
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, unread);
      begin_ = 0;
      end_ = unread;
    }
    if (end_ == capacity_) {
      std::unique_ptr<char[]> grown(new char[2 * capacity_]);
      std::memcpy(grown.get(), buffer_.get(), end_);
      buffer_ = std::move(grown);
      capacity_ *= 2;
    }
    for (;;) {
      ssize_t count = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
      if (count > 0) {
        end_ += static_cast<std::size_t>(count);
        return;
      }
      if (count < 0 && errno == EINTR)
        continue;
      if (count < 0)
        readError_ = errno;
      endOfFile_ = true;
      return;
    }
  }

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;   // first byte not yet handed out
  std::size_t end_ = 0;     // end of the bytes read so far
  std::size_t scanned_ = 0; // bytes after begin_ known to hold no line feed
  bool endOfFile_ = false;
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

inline IString toIString(std::string_view text) {
  return IString(text.data(), text.size());
}

// The reporting of the silent public functions: nothing, inlined away.
struct SilentHooks {
  void tagOpened(SourcePosition) {}
  void tagClosed(SourcePosition, SourcePosition, std::string_view, XElement*) {}
  void tagPieceRead(SourcePosition, std::size_t, std::string_view) {}
  void textDropped(SourcePosition, std::string_view) {}
  void textAdded(SourcePosition, std::string_view, XElement*) {}
  void tagOpenAtEnd(SourcePosition, std::string_view) {}
  void elementFinished(XElement*, SourcePosition, SourcePosition, bool) {}
};

struct ObserverHooks {
  ReaderObserver& observer;
  // The element under construction was started by a "<". The one made after
  // the last element of the file finished has no tag of its own.
  bool tagged = false;
  void tagOpened(SourcePosition at) {
    tagged = true;
    observer.tagOpened(at);
  }
  void tagClosed(SourcePosition opened, SourcePosition at, std::string_view inside,
                 XElement* element) {
    observer.tagClosed(opened, at, inside, element);
  }
  void tagPieceRead(SourcePosition at, std::size_t offset, std::string_view piece) {
    observer.tagPieceRead(at, offset, piece);
  }
  void textDropped(SourcePosition at, std::string_view text) { observer.textDropped(at, text); }
  void textAdded(SourcePosition at, std::string_view part, XElement* element) {
    observer.textAdded(at, part, element);
  }
  void tagOpenAtEnd(SourcePosition opened, std::string_view inside) {
    observer.tagOpenAtEnd(opened, inside);
  }
  void elementFinished(XElement* element, SourcePosition opened, SourcePosition at, bool appended) {
    observer.elementFinished(element, tagged ? opened : SourcePosition{}, at, appended);
    tagged = false;
  }
};

// One call's working state and the line loop over it.
template <typename Hooks> class PanelReader {
public:
  PanelReader(LineSource& input, ElementSequence* elements, VariableMap* variables,
              ReadExtent extent, Hooks hooks)
      : input_(input), elements_(elements), variables_(variables),
        stopAtPanelEnd_(extent == ReadExtent::firstPanel), hooks_(hooks) {}

  void run() {
    current_.reset(new XElement(variables_));
    bool failed = false;
    while (!failed) {
      failed = !input_.readLine(rest_);
      ++line_;
      lineStart_ = rest_.data();
      lineLength_ = rest_.size();
      atEnd_ = input_.atEnd();

      rest_ = stripBlanks(rest_);
      if (rest_.size() >= 2 && rest_[0] == '.' && rest_[1] == '*')
        rest_ = {};
      padAtEnd();
      while (!rest_.empty()) {
        if (inTag_ ? !closeTag() : !takeText())
          return; // quickParse has what it wants; nothing is under construction
      }
    }
    if (inTag_)
      hooks_.tagOpenAtEnd(tagOpened_, tagInside_);
    // The element under construction was never appended.
    current_.reset();
  }

private:
  // When nothing is left of the line and nothing of the file, a single blank
  // stands in for the rest: it carries the last element to its finish.
  void padAtEnd() {
    padded_ = rest_.empty() && atEnd_;
    if (padded_)
      rest_ = std::string_view(" ", 1);
  }

  SourcePosition at(const char* where) const {
    if (padded_)
      return {line_, static_cast<unsigned long>(lineLength_ + 1)};
    return {line_, static_cast<unsigned long>(where - lineStart_ + 1)};
  }

  // In a tag. Answers false when reading stops here.
  bool closeTag() {
    const void* found = std::memchr(rest_.data(), '>', rest_.size());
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
    std::size_t p = static_cast<const char*>(found) - rest_.data();
    if (p > 0)
      hooks_.tagPieceRead(at(rest_.data()), tagInside_.size(), rest_.substr(0, p));
    std::string_view inside;
    if (tagInside_.empty()) {
      inside = rest_.substr(0, p); // the common case: the whole tag on one line
    } else {
      tagInside_.append(rest_.data(), p);
      inside = tagInside_;
    }
    SourcePosition closedAt = at(rest_.data() + p);
    scrpanel::detail::processTagInside(inside, current_.get());
    hooks_.tagClosed(tagOpened_, closedAt, inside, current_.get());
    tagInside_.clear();
    inTag_ = false;
    rest_.remove_prefix(p + 1);
    padAtEnd();
    return true;
  }

  // Outside a tag. Answers false when reading stops here.
  bool takeText() {
    const void* found = std::memchr(rest_.data(), '<', rest_.size());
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
    current_->addText(toIString(part));
    hooks_.textAdded(at(part.data()), part, current_.get());
  }

  // Appends the element under construction when it has a name, else deletes
  // it, and starts the next one. False when quickParse is done.
  bool finishElement(SourcePosition finishedAt) {
    SourcePosition opened = sawTag_ ? tagOpened_ : SourcePosition{};
    IString name = current_->name();
    if (name.length() == 0) {
      hooks_.elementFinished(current_.get(), opened, finishedAt, false);
      current_.reset(new XElement(variables_));
      return true;
    }
    elements_->addAsLast(current_.get());
    XElement* appended = current_.release();
    hooks_.elementFinished(appended, opened, finishedAt, true);
    if (stopAtPanelEnd_ && appended->isEndingElement() && name == "panel")
      return false;
    current_.reset(new XElement(variables_));
    return true;
  }

  LineSource& input_;
  ElementSequence* elements_;
  VariableMap* variables_;
  bool stopAtPanelEnd_;
  Hooks hooks_;

  std::unique_ptr<XElement> current_; // the element under construction
  std::string_view rest_;             // what is left of the current line
  std::string tagInside_;             // a tag's inside, collected over lines
  bool inTag_ = false;
  bool atEnd_ = false;  // the file holds no further character
  bool padded_ = false; // rest_ is the stand-in blank, not text of the file
  bool sawTag_ = false;
  SourcePosition tagOpened_;
  unsigned long line_ = 0;
  const char* lineStart_ = nullptr;
  std::size_t lineLength_ = 0;
};

} // namespace

namespace scrpanel::detail {

ReadOutcome readPanelFile(const IString& fileName, ElementSequence* elements,
                          VariableMap* variables, ReadExtent extent, ReaderObserver* observer) {
  ReadOutcome outcome;
  LineSource input;
  // The extension is appended as it is, whatever the name already ends with.
  IString withExtension = fileName + ".SCR";
  if (int error = input.open(fileName.c_str())) {
    if ((error = input.open(withExtension.c_str()))) {
      outcome.openError = error;
      return outcome;
    }
    outcome.openedName = withExtension;
  } else {
    outcome.openedName = fileName;
  }
  outcome.opened = true;

  if (observer)
    PanelReader<ObserverHooks>(input, elements, variables, extent, ObserverHooks{*observer}).run();
  else
    PanelReader<SilentHooks>(input, elements, variables, extent, SilentHooks{}).run();
  outcome.readError = input.readError();
  return outcome;
}

} // namespace scrpanel::detail

void parseSgmlFile(IString fileName, ElementSequence* elements, VariableMap* variables) {
  scrpanel::detail::readPanelFile(fileName, elements, variables,
                                  scrpanel::detail::ReadExtent::wholeFile, nullptr);
}

void quickParse(IString fileName, ElementSequence* elements, VariableMap* variables) {
  scrpanel::detail::readPanelFile(fileName, elements, variables,
                                  scrpanel::detail::ReadExtent::firstPanel, nullptr);
}
