// SPDX-License-Identifier: MIT
// The reader's observer hook: where tags open and close, which text is
// dropped, which elements are finished, and what became of the file.
#include "scrpanel/markup/Reader.h"
#include "scrpanel/markup/ReaderInternal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using scrpanel::detail::ReaderObserver;
using scrpanel::detail::ReadExtent;
using scrpanel::detail::ReadOutcome;
using scrpanel::detail::readPanelFile;
using scrpanel::detail::SourcePosition;
using Events = std::vector<std::string>;

// A place reads line:column, so two of them joined by a dash give spans such as "2:3-2:16". The
// element that exists before the first tag has no tag of its own and starts at 0:0.
std::string place(SourcePosition at) {
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

// An element without a name is written as "-", which keeps it visible in an event: "finished -
// 0:0-2:3 deleted". Ending elements get a slash in front, so text and /text stay distinct.
std::string nameOf(XElement* element) {
  std::string name = element->name().toStdString();
  if (name.empty())
    name = "-";
  return (element->isEndingElement() ? "/" : "") + name;
}

// Writes every event as one line of text.
class RecordingObserver : public ReaderObserver {
public:
  void tagOpened(SourcePosition at) override { events.push_back("opened " + place(at)); }
  // The view is copied into the event during the call, so the recording does not depend on how
  // long the reader's text lives.
  void tagClosed(SourcePosition opened, SourcePosition at, std::string_view inside,
                 XElement* element) override {
    events.push_back("closed " + place(opened) + "-" + place(at) + " [" + std::string(inside) +
                     "] " + nameOf(element));
  }
  void textDropped(SourcePosition at, std::string_view text) override {
    events.push_back("dropped " + place(at) + " [" + std::string(text) + "]");
  }
  void tagOpenAtEnd(SourcePosition opened, std::string_view inside) override {
    events.push_back("open at end " + place(opened) + " [" + std::string(inside) + "]");
  }
  // The name is read while the call runs. No pointer is kept, since an element with appended false
  // is not handed on to the sequence.
  void elementFinished(XElement* element, SourcePosition opened, SourcePosition at,
                       bool appended) override {
    events.push_back("finished " + nameOf(element) + " " + place(opened) + "-" + place(at) +
                     (appended ? " appended" : " deleted"));
  }
  Events events;
};

class ReaderHookTest : public ::testing::Test {
protected:
  ReaderHookTest() {
    char pattern[] = "/tmp/scrpanel-hook-XXXXXX";
    directory = mkdtemp(pattern);
  }
  // The sequence holds plain pointers that the fixture owns, so they are deleted here, before the
  // members go.
  ~ReaderHookTest() override {
    deleteAll(elements);
    std::system(("rm -rf '" + directory + "'").c_str());
  }

  // Emptying the sequence after the deletes matters: the destructor runs this again after a test
  // that has already called it, and must find nothing left to delete.
  static void deleteAll(ElementSequence& sequence) {
    for (XElement* element : sequence)
      delete element;
    sequence.removeAll();
  }

  // Every call replaces the same panel.SCR. The temporary stream closes at the end of its
  // statement, so the content is written out before the path is returned; binary mode keeps the
  // line ends as given.
  std::string write(const std::string& content) {
    std::string path = directory + "/panel.SCR";
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Elements go to the fixture's sequence, which is not emptied first, so a test that reads
  // repeatedly has to call deleteAll between readings.
  Events observe(const std::string& path, ReadExtent extent = ReadExtent::wholeFile) {
    RecordingObserver observer;
    readPanelFile(IString(path), &elements, &variables, extent, &observer);
    return observer.events;
  }

  std::string directory;
  VariableMap variables;
  ElementSequence elements;
};

// An element is finished where the next tag opens, because its text runs up to there. That is why
// "finished panel 2:3-3:1" comes just before "opened 3:1".
TEST_F(ReaderHookTest, ReportsPositionsThroughTheFile) {
  const std::string path = std::string(SCRPANEL_TEST_DATA) + "/reader/positions.SCR";
  EXPECT_EQ(observe(path), (Events{
                               "dropped 1:1 [stray text]",
                               "finished - 0:0-2:3 deleted",
                               "opened 2:3",
                               "closed 2:3-2:16 [panel name=p] panel",
                               "finished panel 2:3-3:1 appended",
                               "opened 3:1",
                               "closed 3:1-5:15 [entry name=a width=3] entry",
                               "finished entry 3:1-5:25 appended",
                               "opened 5:25",
                               "closed 5:25-5:30 [text] text",
                               "finished text 5:25-5:32 appended",
                               "opened 5:32",
                               "closed 5:32-5:38 [/text] /text",
                               "finished /text 5:32-6:1 appended",
                               "opened 6:1",
                               "open at end 6:1 [b  ]",
                           }));
  // These are panel, entry, text and /text. The nameless element was deleted, and the tag b was
  // still open at the end, so neither counts.
  ASSERT_EQ(elements.numberOfElements(), 4u);
  // Positions count from 1, so this is entry. Its text keeps its outer blanks: nine characters,
  // from column 16 up to the tag at 5:25.
  EXPECT_EQ(elements.elementAtPosition(2)->text(), "  Label: ");
}

// One file is read twice, without and with an observer, into separate sequences, which are then
// compared element by element.
TEST_F(ReaderHookTest, ObservedReadingMatchesTheSilentOne) {
  const std::string path = std::string(SCRPANEL_TEST_DATA) + "/reader/positions.SCR";
  ElementSequence silent;
  parseSgmlFile(IString(path), &silent, &variables);
  observe(path);
  ASSERT_EQ(silent.numberOfElements(), elements.numberOfElements());
  for (unsigned long i = 1; i <= silent.numberOfElements(); ++i) {
    XElement* a = silent.elementAtPosition(i);
    XElement* b = elements.elementAtPosition(i);
    EXPECT_EQ(a->name(), b->name());
    EXPECT_EQ(a->text(), b->text());
    EXPECT_EQ(a->isEndingElement(), b->isEndingElement());
    EXPECT_EQ(a->allAttributes()->numberOfElements(), b->allAttributes()->numberOfElements());
  }
  // The fixture's destructor knows nothing of this local sequence.
  deleteAll(silent);
}

struct DropCase {
  const char* label;
  std::string content;
  Events dropped;
};

TEST_F(ReaderHookTest, DroppedTextIsOnlyTextOfTheFileBeforeTheFirstTag) {
  const std::vector<DropCase> cases = {
      {"in front of the first tag", "  before <a>after\n", {"dropped 1:3 [before ]"}},
      {"lines without any tag", "one\n\ntwo", {"dropped 1:1 [one]", "dropped 3:1 [two]"}},
      // The blank that finishes the last element is not text of the file.
      {"only the end of the file", "\n\n", {}},
      {"after an empty tag", "<>x\n", {}},
  };
  for (const DropCase& row : cases) {
    SCOPED_TRACE(row.label);
    Events dropped;
    // A search from the right that may start at position 0 at the latest matches just a prefix, so
    // the word "dropped" inside another event would not count.
    for (const std::string& event : observe(write(row.content)))
      if (event.rfind("dropped", 0) == 0)
        dropped.push_back(event);
    EXPECT_EQ(dropped, row.dropped);
    deleteAll(elements);
  }
}

TEST_F(ReaderHookTest, FirstPanelStopsRightAfterThePanelEnd) {
  Events events = observe(write("<panel>\n</panel> tail\n<more>\n"), ReadExtent::firstPanel);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "finished /panel 2:1-3:1 appended");
  ASSERT_EQ(elements.numberOfElements(), 2u);
  EXPECT_EQ(elements.elementAtPosition(2)->text(), " tail");
}

// The name without its extension leads to panel.SCR, and openedName tells which file it was. The
// failed second reading must leave the one element of the first in place.
TEST_F(ReaderHookTest, OutcomeNamesTheFileOrTheReason) {
  write("<a>\n");
  ReadOutcome bare = readPanelFile(IString(directory + "/panel"), &elements, &variables,
                                   ReadExtent::wholeFile, nullptr);
  EXPECT_TRUE(bare.opened);
  EXPECT_EQ(bare.openedName, IString(directory + "/panel.SCR"));
  EXPECT_EQ(bare.readError, 0);
  EXPECT_EQ(elements.numberOfElements(), 1u);

  ReadOutcome missing = readPanelFile(IString(directory + "/missing"), &elements, &variables,
                                      ReadExtent::wholeFile, nullptr);
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(missing.openError, ENOENT);
  EXPECT_EQ(elements.numberOfElements(), 1u);
}

TEST_F(ReaderHookTest, ReadErrorEndsTheFile) {
  // Reading this process's memory from address 0 fails at once with EIO.
  ReadOutcome unreadable = readPanelFile(IString("/proc/self/mem"), &elements, &variables,
                                         ReadExtent::wholeFile, nullptr);
  // Opening and reading are reported apart, so a system that refuses the open is skipped instead
  // of failing the check of the read error.
  if (!unreadable.opened)
    GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_NE(unreadable.readError, 0);
  EXPECT_EQ(elements.numberOfElements(), 0u);
}

} // namespace
