// SPDX-License-Identifier: MIT
#include "CommandSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace scrpanel::tools {

// Supplies what the commands share: error messages, text with its control bytes made visible,
// limits on reading, opening of input and delivery of output. A PanelInput is opened, then read,
// and problem turns the result into a message. CommandOutput collects what is written to its
// stream and passes it to standard output or to the file named to openFile. Its finish must come
// last: only there does a temporary file take the target's name, and the destructor deletes one
// that is left over. The opening calls and finish return an empty string for success, else the
// reason.
bool sameFile(const std::string& first, const std::string& second) {
  struct stat a, b;
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Messages can quote arguments and file names, so they pass through visibleText to keep escape
// sequences in them from acting on the terminal.
void reportError(std::string_view command, std::string_view message) {
  std::cerr << "scrpanel";
  if (!command.empty())
    std::cerr << ' ' << command;
  std::cerr << ": " << visibleText(message) << std::endl;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF; // the range of the second byte
  // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so none of
  // them counts as a lead.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
    // encode a surrogate.
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
    // U+10FFFF.
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else
    return 0;
  // The length is tested first, so a sequence cut off by the end of the text is never read past
  // it.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
      return 0;
  return length;
}

} // namespace

std::string visibleText(std::string_view text, bool keepLayout) {
  std::string shown;
  appendVisibleText(&shown, text, keepLayout);
  return shown;
}

// Appends to *out without clearing it. Printable ASCII and well-formed UTF-8 pass unchanged; other
// bytes become escapes, so 1B is written as \x1b.
void appendVisibleText(std::string* out, std::string_view text, bool keepLayout) {
  static const char digits[] = "0123456789abcdef";
  // Most text has nothing to show otherwise.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    out->append(text);
    return;
  }
  std::string& shown = *out;
  shown.reserve(shown.size() + text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
      ++at;
      continue;
    }
    if (keepLayout && (c == '\n' || c == '\t')) {
      shown += static_cast<char>(c);
      ++at;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = sequenceLength(text, at);
      if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
        const auto code = static_cast<unsigned char>(text[at + 1]);
        shown += "\\u00";
        shown += digits[code >> 4];
        shown += digits[code & 15];
        at += 2;
        continue;
      }
      if (length != 0) {
        shown.append(text.data() + at, length);
        at += length;
        continue;
      }
    }
    // Only one byte is used up, so decoding resumes right after a bad lead: C3 41 gives \xc3 and
    // then A.
    shown += "\\x";
    shown += digits[c >> 4];
    shown += digits[c & 15];
    ++at;
  }
}

// --- Reading panel files ------------------------------------------------------

const char* const readLimitHelp =
    "  --max-line-bytes N  stop with an error at a line longer than N bytes\n"
    "                      (default 64M; K, M and G count KiB, MiB, GiB)\n"
    "  --max-file-bytes N  stop with an error past N bytes of input (default 1G)\n";

// The text is no printf format: just the first "%s" is replaced, and text without one is printed
// as it is.
void printHelp(const char* text) {
  std::string help(text);
  if (const std::size_t at = help.find("%s"); at != std::string::npos)
    help.replace(at, 2, readLimitHelp);
  std::cout << help;
}

namespace {

// N with an optional K, M or G; false for anything else or beyond 2^62.
bool byteCount(const std::string& text, unsigned long long* count) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  // Eighteen digits fit 64 bits, so std::stoull cannot throw for range.
  if (digits == 0 || digits > 18)
    return false;
  unsigned long long value = std::stoull(text.substr(0, digits));
  const std::string unit = text.substr(digits);
  const int shift = unit.empty()                 ? 0
                    : unit == "K" || unit == "k" ? 10
                    : unit == "M"                ? 20
                    : unit == "G"                ? 30
                                                 : -1;
  // The bound is shifted down rather than the value up, so the test itself cannot overflow. With G
  // the value may be at most 2^32; "64M" passes and gives 64 << 20 = 67108864.
  if (shift < 0 || value > (1ULL << 62) >> shift)
    return false;
  *count = value << shift;
  return true;
}

} // namespace

bool ReadLimitOptions::take(const std::vector<std::string>& arguments, std::size_t* index,
                            std::string* problem) {
  const std::string& word = arguments[*index];
  std::string option = word, operand;
  if (const std::size_t equals = word.find('='); equals != std::string::npos) {
    option = word.substr(0, equals);
    operand = word.substr(equals + 1);
  }
  if (option != "--max-line-bytes" && option != "--max-file-bytes")
    return false;
  // They are equal only when the word held no '='. "--max-line-bytes=" therefore does not take the
  // next word; its empty operand is refused below.
  if (option == word) {
    if (*index + 1 == arguments.size()) {
      *problem = "option '" + option + "' needs a number of bytes";
      return true;
    }
    operand = arguments[++*index];
  }
  unsigned long long count = 0;
  if (!byteCount(operand, &count) || count == 0) {
    *problem = "option '" + option + "': '" + operand +
               "' is not a number of bytes (such as 1048576, 512K, 64M, 2G)";
    return true;
  }
  if (option == "--max-line-bytes")
    lineBytes = static_cast<std::size_t>(count);
  else
    fileBytes = count;
  *problem = "";
  return true;
}

ReadLimits ReadLimitOptions::limits() const {
  ReadLimits limits;
  limits.lineLength = lineBytes;
  limits.inputBytes = fileBytes;
  return limits;
}

PanelInput::~PanelInput() {
  if (fd_ >= 0)
    ::close(fd_);
}

namespace {

// The descriptor of the file open for reading, or -1 with *error set.
int openForReading(const std::string& name, int* error) {
  int fd;
  do
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat status;
  // Opening a directory read-only succeeds, so it has to be refused here, with the error a caller
  // would expect.
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    *error = EISDIR;
    return -1;
  }
  return fd;
}

} // namespace

std::string PanelInput::open(const std::string& name) {
  int given = 0;
  fd_ = openForReading(name, &given);
  if (fd_ >= 0) {
    name_ = name;
    return "";
  }
  // Any failure of the plain name, a directory included, leads to this second try: PANEL may open
  // PANEL.SCR. name_ then holds the name that worked, for later messages.
  const std::string withExtension = name + ".SCR";
  int second = 0;
  fd_ = openForReading(withExtension, &second);
  if (fd_ >= 0) {
    name_ = withExtension;
    return "";
  }
  // Name the second file only when it exists but cannot be read.
  if (given != EISDIR && second != ENOENT && second != ENOTDIR)
    return "cannot open " + withExtension + ": " + std::strerror(second);
  // A directory is reported as such here, whatever became of the second name.
  return "cannot open " + name + ": " + std::strerror(given);
}

std::string PanelInput::openStandardInput() {
  // A duplicate, so that the destructor closes this copy and not standard input itself. Starting
  // at 3 keeps it clear of the standard descriptors.
  fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0)
    return std::string("cannot read standard input: ") + std::strerror(errno);
  name_ = "(standard input)";
  fromStandardInput_ = true;
  return "";
}

std::string PanelInput::openOperand(const std::string& operand) {
  return operand == "-" ? openStandardInput() : open(operand);
}

// Compares device and inode, so another path or a link to the open file matches as well. False
// when nothing is open or `other` does not exist.
bool PanelInput::isFile(const std::string& other) const {
  struct stat a, b;
  return fd_ >= 0 && ::fstat(fd_, &a) == 0 && ::stat(other.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

ReadResult PanelInput::read(ElementSequence* elements, VariableMap* variables, ReadExtent extent,
                            ReaderObserver* observer, const ReadLimitOptions& limits) {
  ReadOptions options;
  options.extent = extent;
  options.limits = limits.limits();
  options.observer = observer;
  return readPanelDescriptor(fd_, elements, variables, options);
}

// `limits` must be the ones given to read, as the messages quote their numbers.
std::string PanelInput::problem(const ReadResult& result, const ReadLimitOptions& limits) const {
  switch (result.outcome) {
  case ReadOutcome::opened:
    return "";
  case ReadOutcome::outOfMemory:
    return "out of memory reading " + name_ + " (" + std::to_string(result.bytesRead) +
           " bytes read)";
  case ReadOutcome::lineTooLong:
    return name_ + ":" + std::to_string(result.line) + ": the line is longer than " +
           std::to_string(limits.lineBytes) + " bytes (--max-line-bytes raises the limit)";
  case ReadOutcome::inputTooLarge:
    return name_ + ": the file holds more than " + std::to_string(limits.fileBytes) +
           " bytes (--max-file-bytes raises the limit)";
  case ReadOutcome::tooManyElements:
    return name_ + ": too many elements";
  default:
    // A result without an error number is shown as a general input/output error.
    return "cannot read " + name_ + ": " + std::strerror(result.error ? result.error : EIO);
  }
}

// Standard output is the first target; openFile may point the collector elsewhere.
CommandOutput::CommandOutput() : collector_(std::cout.rdbuf()) {
  stream_.std::ios::rdbuf(&collector_);
  stream_.clear();
}

CommandOutput::~CommandOutput() {
  abandon();
}

// Can be called repeatedly: clearing temporary_ makes a second call harmless. After a successful
// finish the name is already empty, so the delivered file is not deleted.
void CommandOutput::abandon() noexcept {
  if (file_.is_open())
    file_.close();
  if (!temporary_.empty())
    ::unlink(temporary_.c_str());
  temporary_.clear();
}

namespace {

// The file a name leads to: a symbolic link's target, else the name.
std::string resolvedTarget(const std::string& name) {
  // The link has to be followed by hand, because a rename onto it would replace the link and not
  // the file it leads to.
  struct stat status;
  if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
    return name;
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (!resolved)
    return name; // a link to nothing: write beside it, as if it were absent
  std::string target(resolved);
  std::free(resolved);
  return target;
}

mode_t creationMode() {
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

} // namespace

// A regular or absent target is not touched here: the output goes to a temporary file that finish
// renames, so the old content stays until the new is complete.
std::string CommandOutput::openFile(const std::string& fileName) {
  target_ = resolvedTarget(fileName);
  struct stat status;
  const bool exists = ::stat(target_.c_str(), &status) == 0;
  // Devices and pipes are written in place, since a rename would put a regular file where they
  // were.
  if (exists && !S_ISREG(status.st_mode)) {
    errno = 0;
    if (!file_.open(target_, std::ios::out | std::ios::trunc))
      return std::strerror(errno ? errno : EIO);
    collector_.retarget(&file_);
    // Only a character device can be one; opening a FIFO to ask would wait
    // for its reader.
    if (S_ISCHR(status.st_mode)) {
      const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      namedTerminal_ = fd >= 0 && ::isatty(fd);
      if (fd >= 0)
        ::close(fd);
    }
    return "";
  }
  const std::size_t slash = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // In the same folder, so that the rename stays within one file system: "out/a.txt" gives
  // "out/.a.txt.XXXXXX", whose last six characters mkostemp fills in.
  std::string pattern = folder + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) // a file that is there is not what the reason is about
    return (exists ? "cannot make the new file beside it: " : "") +
           std::string(std::strerror(errno));
  temporary_ = pattern;
  // mkostemp makes the file private to its owner, so it gets the old file's mode, or the usual one
  // for a new file. errno is saved before close can change it.
  const int error = ::fchmod(fd, exists ? status.st_mode & 07777 : creationMode()) != 0 ? errno : 0;
  ::close(fd);
  errno = 0;
  if (error != 0 || !file_.open(temporary_, std::ios::out | std::ios::trunc)) {
    // Worked out before abandon, whose calls may change errno.
    const int reason = error ? error : errno ? errno : EIO;
    abandon();
    return std::strerror(reason);
  }
  collector_.retarget(&file_);
  return "";
}

// The order matters: buffered bytes go out and the file is closed before errors are judged, and
// only output without an error is synced and renamed.
std::string CommandOutput::finish() {
  collector_.drain(true);
  errno = 0;
  const bool flushed = file_.is_open() ? file_.close() != nullptr : std::cout.flush().good();
  if (!flushed)
    collector_.noteError(errno ? errno : EIO);
  if (stream_.fail())
    collector_.noteError(EIO);
  if (!temporary_.empty() && collector_.error() == 0) {
    // On disk before it takes the old file's place.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
      collector_.noteError(errno);
    if (fd >= 0)
      ::close(fd);
    if (collector_.error() == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0)
      collector_.noteError(errno);
    // The rename used up the temporary name; clearing it keeps abandon from unlinking anything
    // under that name.
    if (collector_.error() == 0)
      temporary_.clear();
  }
  if (collector_.error() != 0)
    abandon();
  return collector_.error() ? std::strerror(collector_.error()) : "";
}

// Judges the target as it is now, so with a named file it has to follow openFile.
void CommandOutput::showControlBytesOnTerminal() {
  if (file_.is_open() ? namedTerminal_ : ::isatty(STDOUT_FILENO))
    collector_.showControlBytes();
}

// Sends the buffered bytes to the target and returns whether it took them all. When control bytes
// are shown, held_ carries an unfinished sequence over to the next call; `last` lets it go as it
// stands.
bool CommandOutput::Collector::drain(bool last) {
  std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // Declared outside the block because `pending` may view it until the write below.
  std::string shown;
  if (visible_) {
    held_.append(pending);
    std::size_t cut = held_.size();
    if (!last) // a sequence's lead byte within its last three bytes may wait for the rest
      for (std::size_t back = 1; back <= 3 && back <= held_.size(); ++back) {
        const auto c = static_cast<unsigned char>(held_[held_.size() - back]);
        if (c < 0x80)
          break;
        if (c >= 0xC0) {
          // If the bytes end in E2 82, the lead is found at back = 2 and needs 3, so both are held
          // until the third arrives. A complete sequence leaves the cut at the end.
          const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
          if (length > back)
            cut = held_.size() - back;
          break;
        }
      }
    shown = visibleText(std::string_view(held_).substr(0, cut), true);
    held_.erase(0, cut);
    pending = shown;
  }
  const auto size = static_cast<std::streamsize>(pending.size());
  errno = 0;
  const bool all = target_->sputn(pending.data(), size) == size;
  if (!all)
    noteError(errno ? errno : EIO);
  // The buffer is emptied even after a failed write, so no bytes are sent twice; finish reports
  // the noted error.
  setp(buffer_, buffer_ + sizeof buffer_);
  return all;
}

CommandOutput::Collector::int_type CommandOutput::Collector::overflow(int_type character) {
  if (!drain())
    return traits_type::eof();
  // The drain has just made room, so sputc stores the character without coming back here.
  if (!traits_type::eq_int_type(character, traits_type::eof()))
    return sputc(traits_type::to_char_type(character));
  return traits_type::not_eof(character);
}

} // namespace scrpanel::tools
