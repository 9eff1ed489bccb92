// SPDX-License-Identifier: MIT
// The reader's observer: where lines, tags, attributes and texts stand,
// which text is dropped and which elements are finished.
#include "scrpanel/markup/Reader.h"
#include "scrpanel/markup/ReaderObserver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using scrpanel::ReaderObserver;
using scrpanel::ReadExtent;
using scrpanel::ReadOptions;
using scrpanel::SourcePosition;
using scrpanel::TagAttribute;
using Events = std::vector<std::string>;

// The column counts from 1 within the line, as in "1:1" for text at the very start of a file.
std::string place(SourcePosition at) {
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

// The dash stands for the element that gathers text before the first tag and has no name; the
// slash marks an ending element, as in "/panel".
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
  // The last word records what became of the element: appended to the caller's sequence, or
  // deleted by the reader. In the second case the pointer is of no use after the call.
  void elementFinished(XElement* element, SourcePosition opened, SourcePosition at,
                       bool appended) override {
    events.push_back("finished " + nameOf(element) + " " + place(opened) + "-" + place(at) +
                     (appended ? " appended" : " deleted"));
  }
  Events events;
};

class ReaderHookTest : public ::testing::Test {
protected:
  // mkdtemp writes the chosen name into its argument, so the pattern has to be a writable array. A
  // constructor cannot use ASSERT macros, so failure is thrown; the destructor then does not run,
  // and nothing is removed under an empty directory name.
  ReaderHookTest() {
    char pattern[] = "/tmp/scrpanel-hook-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    directory = pattern;
  }
  // The error code overload keeps a failed removal from throwing out of a destructor, which would
  // end the test program.
  ~ReaderHookTest() override {
    deleteAll(elements);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

  // The sequence is left empty, so that a later call, such as the destructor's, does not delete
  // the same elements twice.
  static void deleteAll(ElementSequence& sequence) {
    for (XElement* element : sequence)
      delete element;
    sequence.removeAll();
  }

  std::string write(const std::string& content) {
    std::string path = directory + "/panel.SCR";
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The observer type must be default constructible and have an events member that converts to
  // Events. The options hold a pointer to the local observer, which is enough because the reading
  // is over before this returns.
  template <typename Observer = RecordingObserver>
  Events observe(const std::string& path, ReadExtent extent = ReadExtent::wholeFile) {
    Observer observer;
    ReadOptions options;
    options.extent = extent;
    options.observer = &observer;
    // A failed reading marks the test as failed but does not stop it; the events recorded up to
    // then are still returned.
    EXPECT_TRUE(scrpanel::readPanelFile(IString(path), &elements, &variables, options));
    return observer.events;
  }

  std::string directory;
  VariableMap variables;
  ElementSequence elements;
};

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
  // Checked with ASSERT because the next line asks for the second element, which has to exist.
  ASSERT_EQ(elements.numberOfElements(), 4u);
  EXPECT_EQ(elements.elementAtPosition(2)->text(), "  Label: ");
}

TEST_F(ReaderHookTest, ObservedReadingMatchesTheSilentOne) {
  const std::string path = std::string(SCRPANEL_TEST_DATA) + "/reader/positions.SCR";
  ElementSequence silent;
  parseSgmlFile(IString(path), &silent, &variables);
  observe(path);
  // The loop below indexes both sequences by the count of one, so unequal lengths must end the
  // test here.
  ASSERT_EQ(silent.numberOfElements(), elements.numberOfElements());
  for (unsigned long i = 1; i <= silent.numberOfElements(); ++i) {
    XElement* a = silent.elementAtPosition(i);
    XElement* b = elements.elementAtPosition(i);
    EXPECT_EQ(a->name(), b->name());
    EXPECT_EQ(a->text(), b->text());
    EXPECT_EQ(a->isEndingElement(), b->isEndingElement());
    // Attributes are compared by number alone, not by name or value.
    EXPECT_EQ(a->allAttributes()->numberOfElements(), b->allAttributes()->numberOfElements());
  }
  deleteAll(silent);
}

struct DropCase {
  const char* label;
  std::string content;
  Events dropped;
};

TEST_F(ReaderHookTest, DroppedTextIsOnlyTextOfTheFileBeforeTheFirstTag) {
  // In the first row "after" follows a tag, so it becomes that element's text and is not reported.
  // In the second, both lines are dropped with their own places, 1:1 and 3:1.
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
    for (const std::string& event : observe(write(row.content)))
      if (event.rfind("dropped", 0) == 0)
        dropped.push_back(event);
    EXPECT_EQ(dropped, row.dropped);
    // Rows share the fixture's sequence, so it is emptied before the next one.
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

// Each attribute as stored, with the places of its name and of the parts of
// its value.
class AttributeObserver : public ReaderObserver {
public:
  // After the value and the place of the name comes one group for each part: offset and length
  // within the stored value, then the place in the file. In "4+5@1:28", five characters from
  // offset 4 of "Two words" stand at column 28; the two blanks of the file became one, so offsets
  // and columns drift apart.
  void attributeRead(XElement* element, const TagAttribute& attribute) override {
    std::string event = nameOf(element) + " " + std::string(attribute.name) + "=[" +
                        std::string(attribute.value) + "] " + place(attribute.nameAt);
    for (const scrpanel::ValuePart& part : attribute)
      event += " " + std::to_string(part.offset) + "+" + std::to_string(part.length) + "@" +
               place(part.at);
    if (attribute.quoteLeftOpen)
      event += " open";
    events.push_back(event);
  }
  // The count is taken from the element itself, which shows that a repeated attribute is stored
  // once although it was reported twice.
  void tagClosed(SourcePosition, SourcePosition, std::string_view, XElement* element) override {
    events.push_back("closed " + nameOf(element) + " with " +
                     std::to_string(element->allAttributes()->numberOfElements()));
  }
  Events events;
};

TEST_F(ReaderHookTest, AttributesComeWithThePlacesOfTheirWords) {
  // Columns:       1234567890123456789012345678901234567890
  std::string content = "<entry Name=a  title=\"Two  words\" x\n"
                        "  .* a comment inside the tag\n"
                        "   name=b sub = \"three\n"
                        "\tparts here\"  >\n"
                        "</entry w=\"open z>tail\n"
                        "<t q=\"a \"\"\">\n";
  EXPECT_EQ(observe<AttributeObserver>(write(content)),
            (Events{
                // A repeat is reported where it stands, the later one winning.
                "entry name=[a] 1:8 0+1@1:13",
                "entry title=[Two words] 1:16 0+3@1:23 4+5@1:28",
                "entry x=[] 1:35",
                "entry name=[b] 3:4 0+1@3:9",
                // A value over lines: one part per word, tabs included.
                "entry sub=[three parts here] 3:11 0+5@3:18 6+5@4:2 12+4@4:8",
                "closed entry with 4",
                // The ">" cut the quoted value short.
                "/entry w=[open z] 5:9 0+4@5:12 5+1@5:17 open",
                "closed /entry with 1",
                // A closing word of quotes only adds its joining blank alone.
                "t q=[a ] 6:4 0+1@6:7",
                "closed t with 1",
            }));
}

// Blank lines and comment lines are reported too, with their leading blanks, and so is the last
// line, which has no line feed.
TEST_F(ReaderHookTest, EveryLineIsSeenAsItStandsInTheFile) {
  struct LineObserver : ReaderObserver {
    // The text comes without its line end: "  <a>\r\n" is recorded as "1 [  <a>]".
    void lineRead(unsigned long line, std::string_view text) override {
      events.push_back(std::to_string(line) + " [" + std::string(text) + "]");
    }
    Events events;
  };
  // Carriage returns before a line feed end the line; a lone one does not.
  EXPECT_EQ(observe<LineObserver>(write("  <a>\r\n.* c\n\nx\ry\n<b>")),
            (Events{"1 [  <a>]", "2 [.* c]", "3 []", "4 [x\ry]", "5 [<b>]"}));
}

} // namespace
