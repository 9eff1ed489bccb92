// SPDX-License-Identifier: MIT
// readPanelFile and readPanelDescriptor: what became of the input, the name
// opened, the limits, and reading what a descriptor holds.
#include "scrpanel/markup/Reader.h"
#include "scrpanel/markup/ReaderObserver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using scrpanel::ReadExtent;
using scrpanel::ReadLimits;
using scrpanel::ReadOptions;
using scrpanel::ReadOutcome;
using scrpanel::ReadResult;

// Names are joined by single blanks with a slash before ending elements, so a whole sequence can
// be compared as one string such as "panel text /panel".
std::string namesOf(const ElementSequence& elements) {
  std::string names;
  for (XElement* element : elements)
    names += (names.empty() ? "" : " ") + std::string(element->isEndingElement() ? "/" : "") +
             element->name().toStdString();
  return names;
}

class ReadResultTest : public ::testing::Test {
protected:
  // The X characters of the pattern are replaced in place, so directory is set from the array
  // after the call has succeeded.
  ReadResultTest() {
    char pattern[] = "/tmp/scrpanel-result-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    directory = pattern;
  }
  ~ReadResultTest() override {
    clear();
    // Cases take permissions away; give them back before removing.
    namespace fs = std::filesystem;
    std::error_code ignored;
    // The directory comes first, since it cannot be walked without read and search permission. The
    // add option keeps the permission bits that are already there.
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Both the constructor and increment take the error code, so a folder that cannot be read ends
    // the walk instead of throwing from the destructor.
    for (fs::recursive_directory_iterator entry(directory, ignored), end; entry != end;
         entry.increment(ignored)) {
      // Setting permissions follows a symbolic link, which would change its target, possibly
      // outside this directory.
      if (!entry->is_symlink(ignored))
        fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(directory, ignored);
  }

  // Besides serving the destructor, this separates the rows of a table, whose checks look at the
  // whole sequence.
  void clear() {
    for (XElement* element : elements)
      delete element;
    elements.removeAll();
  }

  std::string write(const std::string& name, const std::string& content) {
    std::string path = directory + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The name is passed on as it stands, without the directory in front, so tests can also name
  // paths such as /dev/zero. Elements add up over several calls, whereas elementsAppended in the
  // result counts the one reading.
  ReadResult read(const std::string& name, const ReadOptions& options = {}) {
    return scrpanel::readPanelFile(IString(name), &elements, &variables, options);
  }

  std::string directory;
  VariableMap variables;
  ElementSequence elements;
};

TEST_F(ReadResultTest, OpenedNameIsTheGivenOneOrWithTheExtension) {
  write("panel.SCR", "<panel>\n<text>Hi\n</panel>\n");
  write("plain", "<plain>\n");
  // A folder beside panel.SCR does not hide it.
  ASSERT_EQ(mkdir((directory + "/panel").c_str(), 0755), 0);

  // A file with exactly the given name is taken as it is, and openedName has no extension added.
  ReadResult plain = read(directory + "/plain");
  EXPECT_EQ(plain.outcome, ReadOutcome::opened);
  EXPECT_EQ(plain.openedName, IString(directory + "/plain"));
  EXPECT_EQ(plain.elementsAppended, 1u);

  ReadResult panel = read(directory + "/panel");
  EXPECT_TRUE(panel);
  EXPECT_EQ(panel.openedName, IString(directory + "/panel.SCR"));
  EXPECT_EQ(panel.error, 0);
  EXPECT_EQ(panel.elementsAppended, 3u);
  // The three lines of panel.SCR are 8, 9 and 9 bytes long with their line feeds, which makes 26.
  EXPECT_EQ(panel.bytesRead, 26u);
  EXPECT_EQ(panel.line, 3u);
  EXPECT_EQ(panel.description(), IString(""));
  // Appended after what the sequence held.
  EXPECT_EQ(namesOf(elements), "plain panel text /panel");
}

TEST_F(ReadResultTest, FailingToOpenSaysWhy) {
  ASSERT_EQ(mkdir((directory + "/folder").c_str(), 0755), 0);
  write("file", "<a>\n");
  struct Row {
    const char* label;
    std::string name;
    ReadOutcome outcome;
    int error;
  };
  // ENOTDIR also counts as not found: a path that leads through a regular file names nothing. A
  // folder is a different case, since the name exists but cannot be read as a panel.
  const std::vector<Row> rows = {
      {"neither name exists", directory + "/missing", ReadOutcome::notFound, ENOENT},
      {"a path through a file", directory + "/file/x", ReadOutcome::notFound, ENOTDIR},
      // Not the file named by the bytes before the NUL.
      {"a name holding a NUL byte", directory + "/file" + std::string(1, '\0') + "x",
       ReadOutcome::notFound, ENOENT},
      // The folder's own failure, not the missing name with ".SCR".
      {"a folder without a .SCR beside it", directory + "/folder", ReadOutcome::notReadable,
       EISDIR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ReadResult result = read(row.name);
    EXPECT_EQ(result.outcome, row.outcome);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, row.error);
    EXPECT_EQ(result.openedName, IString(""));
    EXPECT_EQ(result.description(), IString(std::strerror(row.error)));
    EXPECT_EQ(elements.numberOfElements(), 0u);

    // Opening alone has to report the same outcome and error as the full reading, with -1 in place
    // of a descriptor.
    ReadResult opening;
    EXPECT_EQ(scrpanel::openPanelFile(IString(row.name), &opening), -1);
    EXPECT_EQ(opening.outcome, row.outcome);
    EXPECT_EQ(opening.error, row.error);
  }
}

TEST_F(ReadResultTest, OpeningAloneGivesTheDescriptorOfTheFileTheReaderWouldRead) {
  write("panel.SCR", "<panel>\n");
  ASSERT_EQ(mkdir((directory + "/panel").c_str(), 0755), 0);
  ReadResult opened;
  // The caller owns the descriptor it gets. Reading through it does not close it, so the test does
  // that itself at the end.
  int fd = scrpanel::openPanelFile(IString(directory + "/panel"), &opened);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(opened.openedName, IString(directory + "/panel.SCR"));
  EXPECT_TRUE(scrpanel::readPanelDescriptor(fd, &elements, &variables));
  EXPECT_EQ(namesOf(elements), "panel");
  close(fd);
}

// Root passes permission checks, so the open would succeed and prove nothing. For other users the
// outcome must be that of the existing locked.SCR, EACCES, and not the ENOENT of the name without
// extension.
TEST_F(ReadResultTest, AFileWithoutReadPermissionIsNotReadable) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads any file";
  std::string path = write("locked.SCR", "<a>\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ReadResult result = read(directory + "/locked");
  EXPECT_EQ(result.outcome, ReadOutcome::notReadable);
  EXPECT_EQ(result.error, EACCES);
}

TEST_F(ReadResultTest, ReadErrorEndsTheFileThere) {
  // Reading this process's memory from address 0 fails at once with EIO.
  ReadResult result = read("/proc/self/mem");
  // Just a refused open is skipped. Once the file is open, the failing read must show up as
  // readError with its errno.
  if (result.outcome == ReadOutcome::notReadable)
    GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_EQ(result.outcome, ReadOutcome::readError);
  EXPECT_EQ(result.error, EIO);
  EXPECT_EQ(result.bytesRead, 0u);
  EXPECT_EQ(elements.numberOfElements(), 0u);
}

TEST_F(ReadResultTest, LimitsStopTheReadingWhereTheyAreReached) {
  struct Row {
    const char* label;
    std::string content;
    ReadLimits limits;
    ReadOutcome outcome;
    std::string appended; // names of the elements appended
    unsigned long line;
  };
  // Each of the three helpers sets one limit and turns the other two off, so a row can be stopped
  // by nothing but the limit it is about.
  auto lines = [](std::size_t n) {
    return ReadLimits{n, ReadLimits::noInputLimit, ReadLimits::noElementLimit};
  };
  auto bytes = [](unsigned long long n) {
    return ReadLimits{ReadLimits::noLineLimit, n, ReadLimits::noElementLimit};
  };
  auto count = [](unsigned long n) {
    return ReadLimits{ReadLimits::noLineLimit, ReadLimits::noInputLimit, n};
  };
  const std::string longLine(300 * 1024, 'x'); // longer than the first buffer
  const std::vector<Row> rows = {
      // Lines: the line end does not count, a carriage return before it neither.
      {"lines up to the limit", "<a>\r\n<bb>\n<c>", lines(4), ReadOutcome::opened, "a bb c", 3},
      {"a line over it", "<a>\n<bb>\n<ccccc>\n<d>\n", lines(4), ReadOutcome::lineTooLong, "a", 3},
      {"a last line over it", "<a>\n<bbbbb>", lines(4), ReadOutcome::lineTooLong, "", 2},
      // With no line feed after it, a carriage return is a character of the line.
      {"a last line over it by its carriage return", "<a>\n<bb>\r", lines(4),
       ReadOutcome::lineTooLong, "", 2},
      {"a line larger than the buffer", "<a>\n<b>" + longLine + "\n", lines(1024),
       ReadOutcome::lineTooLong, "", 2},
      {"a long line under a larger limit", "<a>\n<b>" + longLine + "\n", lines(1 << 20),
       ReadOutcome::opened, "a b", 2},
      // The whole input.
      {"input of exactly the limit", "<a>\n<b>\n", bytes(8), ReadOutcome::opened, "a b", 2},
      // Every line within the limit is read, however far the last read
      // went beyond it.
      {"input one byte over it", "<a>\n<b>\n ", bytes(8), ReadOutcome::inputTooLarge, "a", 3},
      {"the limit within a line", "<a>\n<b>\n<c>\n", bytes(10), ReadOutcome::inputTooLarge, "a", 3},
      {"the limit far from the end", "<a>\n<b>\n" + longLine, bytes(8), ReadOutcome::inputTooLarge,
       "a", 3},
      // Elements: reaching the limit is fine, one more is not.
      {"elements up to the limit", "<a><b>\n</a>\n", count(3), ReadOutcome::opened, "a b /a", 2},
      {"one element more", "<a><b>\n</a>\n<c>\n", count(3), ReadOutcome::tooManyElements, "a b /a",
       3},
      {"no element allowed", "<a>\n", count(0), ReadOutcome::tooManyElements, "", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ReadOptions options;
    options.limits = row.limits;
    ReadResult result = read(write("limits.SCR", row.content), options);
    EXPECT_EQ(result.outcome, row.outcome);
    EXPECT_EQ(namesOf(elements), row.appended);
    // The two counts agree because clear leaves the sequence empty after each row.
    EXPECT_EQ(result.elementsAppended, elements.numberOfElements());
    EXPECT_EQ(result.line, row.line);
    // Reaching a limit is not a system failure, so no errno is reported with it.
    EXPECT_EQ(result.error, 0);
    clear();
  }
}

// /dev/zero has neither an end nor a line feed, so a reader that missed its limit would go on
// growing its buffer.
TEST_F(ReadResultTest, AnEndlessInputStopsAtTheLimit) {
  ReadOptions options;
  options.limits.inputBytes = 1 << 20;
  ReadResult endless = read("/dev/zero", options);
  EXPECT_EQ(endless.outcome, ReadOutcome::inputTooLarge);
  // One byte past the limit is read, since that is what tells an input of exactly the limit from a
  // larger one.
  EXPECT_EQ(endless.bytesRead, (1u << 20) + 1);

  // The input limit set above goes back to its default before the line limit is tried on the same
  // device.
  options.limits = {};
  options.limits.lineLength = 1 << 20;
  ReadResult oneLine = read("/dev/zero", options);
  EXPECT_EQ(oneLine.outcome, ReadOutcome::lineTooLong);
  // The buffer holds the longest line allowed, and not twice that.
  EXPECT_LE(oneLine.bytesRead, (1u << 20) + 3);
}

TEST_F(ReadResultTest, QuickReadingStopsAtThePanelEnd) {
  ReadOptions options;
  options.extent = ReadExtent::firstPanel;
  options.limits.elements = 2;
  ReadResult result = read(write("two.SCR", "<panel>\n</panel>\n<panel>\n</panel>\n"), options);
  EXPECT_EQ(result.outcome, ReadOutcome::opened);
  EXPECT_EQ(result.line, 3u);
  EXPECT_EQ(namesOf(elements), "panel /panel");
}

class DescriptorTest : public ReadResultTest {};

TEST_F(DescriptorTest, ReadsAPipeFromWhereItStandsAndLeavesItOpen) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Written in pieces, with a tag split across two writes.
  std::thread writer([&] {
    for (const char* piece : {"<panel name=p>\n<te", "xt>Hello\n", "</panel>\n"}) {
      ASSERT_GT(::write(ends[1], piece, std::strlen(piece)), 0);
      // The pause makes it likely that the reader gets the pieces in separate reads and has to
      // join "<te" and "xt>" itself.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The reader sees the end of a pipe once its writing end is closed; without this the reading
    // below would wait forever.
    close(ends[1]);
  });
  ReadResult result = scrpanel::readPanelDescriptor(ends[0], &elements, &variables);
  writer.join();
  EXPECT_EQ(result.outcome, ReadOutcome::opened);
  // No name was involved in reading from a descriptor, so none is reported.
  EXPECT_EQ(result.openedName, IString(""));
  EXPECT_EQ(result.elementsAppended, 3u);
  ASSERT_EQ(elements.numberOfElements(), 3u);
  EXPECT_EQ(elements.elementAtPosition(2)->text(), IString("Hello"));
  // F_GETFD changes nothing and fails with -1 on a descriptor that is no longer open.
  EXPECT_NE(fcntl(ends[0], F_GETFD), -1) << "the descriptor was closed";
  close(ends[0]);
}

TEST_F(DescriptorTest, StartsWhereTheDescriptorStands) {
  int fd = open(write("p.SCR", "<skipped>\n<kept>\n").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // "<skipped>" and its line feed take 10 bytes, so the reading starts at the "<" of kept.
  ASSERT_EQ(lseek(fd, 10, SEEK_SET), 10);
  EXPECT_TRUE(scrpanel::readPanelDescriptor(fd, &elements, &variables));
  EXPECT_EQ(namesOf(elements), "kept");
  close(fd);
}

// A descriptor that yields not one byte came to no line.
TEST_F(DescriptorTest, ADescriptorThatCannotBeReadIsAReadErrorAtNoLine) {
  // A folder can be opened for reading; it is the read that fails with EISDIR. Through a
  // descriptor this is therefore a readError, while the same folder given by name is notReadable.
  int folder = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  int closed = open(write("closed.SCR", "<a>\n").c_str(), O_RDONLY); // opened last: not reused
  ASSERT_GE(closed, 0);
  close(closed);
  const struct {
    const char* label;
    int descriptor;
    int error;
  } rows[] = {{"negative", -1, EBADF}, {"not open", closed, EBADF}, {"a folder", folder, EISDIR}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ReadResult result = scrpanel::readPanelDescriptor(row.descriptor, &elements, &variables);
    EXPECT_EQ(result.outcome, ReadOutcome::readError);
    EXPECT_EQ(result.error, row.error);
    EXPECT_EQ(result.bytesRead, 0u);
    EXPECT_EQ(result.line, 0u);
    EXPECT_EQ(result.elementsAppended, 0u);
  }
  close(folder);
}

// Cuts the file down while the reader is in it, once it has read its first
// element: more than the first buffer's worth of the file is gone.
class Truncator : public scrpanel::ReaderObserver {
public:
  Truncator(std::string path, off_t length) : path_(std::move(path)), length_(length) {}
  void elementFinished(XElement*, scrpanel::SourcePosition, scrpanel::SourcePosition,
                       bool) override {
    // The call comes for each finished element, but the file is cut once, at the first call,
    // whether that element was appended or deleted.
    if (!done_) {
      EXPECT_EQ(truncate(path_.c_str(), length_), 0);
    }
    done_ = true;
  }

private:
  std::string path_;
  off_t length_;
  bool done_ = false;
};

TEST_F(ReadResultTest, AFileCutShortWhileBeingReadGivesWhatWasRead) {
  const std::size_t tags = 200000; // "<e>\n" each: 800,000 bytes
  std::string content;
  for (std::size_t i = 0; i < tags; ++i)
    content += "<e>\n";
  std::string path = write("shrinking.SCR", content);
  // 400,000 bytes are exactly 100,000 tags of 4 bytes, so the cut falls between two tags and
  // leaves no tag open at the end.
  Truncator truncator(path, 400000);
  ReadOptions options;
  options.observer = &truncator;
  ReadResult result = read(path, options);
  // The shorter file simply ends earlier for the reader: the outcome is a normal one, and the
  // counts show what was really there to read.
  EXPECT_EQ(result.outcome, ReadOutcome::opened);
  EXPECT_EQ(result.bytesRead, 400000u);
  EXPECT_EQ(result.elementsAppended, 100000u);
}

} // namespace
