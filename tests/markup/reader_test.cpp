// SPDX-License-Identifier: MIT
// parseSgmlFile and quickParse: files become flat element sequences.
#include "scrpanel/markup/Reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;
using Attributes = std::map<std::string, std::string>;

// Copying into a std::map sorts the attributes by name, so comparisons don't depend on the order
// in which the element lists them. Should a name occur twice, the later value replaces the earlier
// one.
Attributes attributesOf(XElement* element) {
  Attributes result;
  for (const XAttribute& attribute : *element->allAttributes())
    result[attribute.name().toStdString()] = attribute.attributeValue().toStdString();
  return result;
}

// One line per element: "/" for an ending element, the name, the attributes
// in key order, and the text between bars.
std::string describe(XElement* element) {
  std::string line = element->isEndingElement() ? "/" : "";
  line += element->name().toStdString();
  for (const auto& [name, value] : attributesOf(element))
    line += " " + name + "=\"" + value + "\"";
  // The blank before the first bar is part of the format, not of the text. So "a ||" means empty
  // text and "a | |" means a text of one blank, a difference many rows below rest on.
  return line + " |" + element->text().toStdString() + "|";
}

// A scratch directory for panel files, removed with what it holds.
class ScratchDirectory {
public:
  ScratchDirectory() {
    // mkdtemp writes the chosen name over the six X in place, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/scrpanel-reader-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    // With an error code, remove_all reports a failed removal there instead of throwing, which
    // would end the program if it happened in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string write(const std::string& name, const std::string& content) const {
    std::string path = path_ + "/" + name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test reads it. Binary mode and the std::string's own length keep CR, LF and NUL
    // bytes as given. An existing file of the same name is overwritten.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// Reads into its own sequence and map, and deletes the elements it got.
class ReaderTest : public ::testing::Test {
protected:
  // The elements point to the fixture's variable map. This body runs before the members are
  // destroyed, so they are deleted while that map still exists. Whatever a test leaves in the
  // sequence must therefore come from new and must not be deleted elsewhere.
  ~ReaderTest() override {
    for (XElement* element : elements)
      delete element;
  }

  // Returns descriptions of only those elements that this call appended. Earlier ones stay in the
  // sequence, so one test can read many files without clearing it.
  std::vector<std::string> read(const std::string& path, bool firstPanel = false) {
    unsigned long before = elements.numberOfElements();
    if (firstPanel)
      quickParse(IString(path), &elements, &variables);
    else
      parseSgmlFile(IString(path), &elements, &variables);
    std::vector<std::string> lines;
    // Positions count from 1, so the first new element is at before + 1: with one element already
    // held, the loop starts at 2. If nothing was appended, it doesn't run and the result is empty.
    for (unsigned long i = before + 1; i <= elements.numberOfElements(); ++i) {
      XElement* element = elements.elementAtPosition(i);
      // A non-fatal check is needed here, because the ASSERT macros only work in functions that
      // return void.
      EXPECT_EQ(element->variableMap(), &variables) << describe(element);
      lines.push_back(describe(element));
    }
    EXPECT_EQ(variables.numberOfElements(), 0u); // the reader never touches the map
    return lines;
  }

  // Each call overwrites the same scratch file, so only the latest content is on disk.
  std::vector<std::string> readContent(const std::string& content, bool firstPanel = false) {
    return read(scratch.write("panel.SCR", content), firstPanel);
  }

  ScratchDirectory scratch;
  VariableMap variables;
  ElementSequence elements;
};

using Lines = std::vector<std::string>;

TEST_F(ReaderTest, WorkedExampleGivesFiveElements) {
  const std::string path = std::string(SCRPANEL_TEST_DATA) + "/reader/address.SCR";
  // The panel's ending tag is the last element of the example, so stopping there and reading to
  // the end must give the same five elements.
  for (bool firstPanel : {false, true}) {
    SCOPED_TRACE(firstPanel ? "quickParse" : "parseSgmlFile");
    for (XElement* element : elements)
      delete element;
    // The loop above has just deleted the elements. Their pointers must leave the sequence too, or
    // the fixture's destructor would delete them a second time.
    elements.removeAll();
    read(path, firstPanel);
    // This one is fatal, because the lines below fetch positions 1 to 5 and use the pointers
    // without a check.
    ASSERT_EQ(elements.numberOfElements(), 5u);

    XElement* panel = elements.elementAtPosition(1);
    EXPECT_EQ(panel->name(), "panel");
    EXPECT_EQ(panel->isEndingElement(), 0);
    EXPECT_EQ(attributesOf(panel), (Attributes{{"name", "address"}, {"title", "Change address"}}));
    EXPECT_EQ(panel->text(), "");

    XElement* text = elements.elementAtPosition(2);
    EXPECT_EQ(text->name(), "text");
    EXPECT_EQ(text->isEndingElement(), 0);
    EXPECT_TRUE(attributesOf(text).empty());
    EXPECT_EQ(text->text(), "Street:");

    XElement* textEnd = elements.elementAtPosition(3);
    EXPECT_EQ(textEnd->name(), "text");
    EXPECT_EQ(textEnd->isEndingElement(), 1);
    EXPECT_TRUE(attributesOf(textEnd).empty());
    EXPECT_EQ(textEnd->text(), "");

    XElement* entry = elements.elementAtPosition(4);
    EXPECT_EQ(entry->name(), "entry");
    EXPECT_EQ(entry->isEndingElement(), 0);
    // An attribute written without a value, such as required, is present with an empty value
    // rather than left out.
    EXPECT_EQ(attributesOf(entry),
              (Attributes{{"name", "street"}, {"required", ""}, {"width", "30"}}));
    EXPECT_EQ(entry->text(), "");

    XElement* panelEnd = elements.elementAtPosition(5);
    EXPECT_EQ(panelEnd->name(), "panel");
    EXPECT_EQ(panelEnd->isEndingElement(), 1);
    EXPECT_TRUE(attributesOf(panelEnd).empty());
    EXPECT_EQ(panelEnd->text(), " ");

    for (XElement* element : elements)
      EXPECT_EQ(element->variableMap(), &variables);
  }
}

// The content is a std::string so that it can hold NUL bytes. Rows that do so use the s suffix,
// since a plain literal would be cut at the first NUL.
struct FileCase {
  const char* label;
  std::string content;
  Lines expected;
};

// Expected lines are in the format of describe. A tag with nothing but blanks or line ends after
// it up to the end of the file gets one blank as text, while a tag directly followed by another
// gets none: "<a><b>" and a line feed give "a ||" and "b | |".
const std::vector<FileCase> fileCases = {
    // Nothing to append.
    {"empty file", "", {}},
    {"comments and empty lines only", ".* one\n\n   \n  .* two\n", {}},
    {"text only", "no tags here\nat all\n", {}},
    {"empty, blank and closing tags make no element", "<a>x<>y<   >z</>w\n", {"a |x|"}},

    // Comments.
    {"indented comment", "<a>\n   .* not text\nreal\n<b>\n", {"a |real|", "b | |"}},
    {"tab-indented comment", "<a>\n\t.* not text\n<b>\n", {"a ||", "b | |"}},
    {"comment marker later in a line is text", "<a>x .* y\n", {"a |x .* y|"}},
    {"comment inside a multi-line tag",
     "<entry name=x\n   .* a note\n  width=3>\n",
     {"entry name=\"x\" width=\"3\" | |"}},
    {"comment as the last line finishes the element", "<a>\n.* end\n", {"a | |"}},

    // Tags and their text.
    {"two tags on one line", "<a><b>\n", {"a ||", "b | |"}},
    {"text before the first tag is lost", "lost words\nmore <a>x\n", {"a |x|"}},
    {"tag over three lines",
     "<t title=\"Change\n    my\n  address\">\n",
     {"t title=\"Change my address\" | |"}},
    {"lone < at the end of a line", "<\na>\n", {"a | |"}},
    {"first > closes the tag, quoted or not",
     "<text value=\"a>b\">\n",
     {"text value=\"a\" |b\">|"}},
    {"< inside a tag is a character", "<a x=<b>\n", {"a x=\"<b\" | |"}},
    {"text over lines with an empty and a comment line",
     "<a>one\n\n.* c\ntwo\n  three\n<b>\n",
     {"a |one two three|", "b | |"}},

    // The trailing-blank rules.
    {"blank before < is kept", "<label>Name: <entry>\n", {"label |Name: |", "entry | |"}},
    {"trailing white space of a text line goes",
     "<a>\nStreet:\f\v\n<b>\n",
     {"a |Street:|", "b | |"}},
    {"last line is taken unchanged", "<a>\nStreet:\f", {"a |Street:\f|"}},
    {"last line before the final line feed is unchanged", "<a>\nStreet:\f\n", {"a |Street:\f|"}},
    {"one more empty line ends the text in two blanks", "<a>\nhello\n\n", {"a |hello  |"}},
    {"file ends right after a tag", "<a>", {"a | |"}},
    {"file ends right after a tag and a line feed", "<a>\n", {"a | |"}},
    {"trailing blanks after the last tag", "<a>   \n", {"a | |"}},

    // Line ends and bytes.
    {"CRLF line ends",
     "<panel name=a>\r\n<text>Street:\r\n</text>\r\n",
     {"panel name=\"a\" ||", "text |Street:|", "/text | |"}},
    {"CRLF after text on the last line", "<a>x\r\n", {"a |x|"}},
    {"CR inside a line stays", "<a>x\ry\n", {"a |x\ry|"}},
    {"lone CR at the very end stays", "<a>x\r", {"a |x\r|"}},
    {"NUL bytes are characters", "<a\0b n=1\0>t\0x\n<c>\0"s, {"a\0b n=\"1\0\" |t\0x|"s, "c |\0|"s}},
    {"bytes above 127",
     "<caf\xc3\xa9 x=\xa0y t=\"gr\xfc\xdf Gott\">\xe9t\xe9\n",
     {"caf\xc3\xa9 t=\"gr\xfc\xdf Gott\" x=\"\xa0y\" |\xe9t\xe9|"}},

    // Unfinished input.
    {"unclosed tag at the end", "<a>x\n<b name=1\nmore", {"a |x|"}},
    {"unclosed tag at the end with a line feed",
     "<a>x\n<b name=1>\n<c\n",
     {"a |x|", "b name=\"1\" ||"}},
};

// All rows share one fixture and its growing sequence. They stay independent because read reports
// only what each call added.
TEST_F(ReaderTest, EdgeCases) {
  for (const FileCase& row : fileCases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(readContent(row.content), row.expected);
  }
}

TEST_F(ReaderTest, QuickParseStopsAfterFirstPanel) {
  const std::string twoPanels = "<panel name=one>\n<a>\n</panel>  tail  \n"
                                "<panel name=two>\n<b>\n</panel>\n";
  // The text after the closing tag still belongs to it, up to the next tag. Its leading blanks
  // stay and its trailing ones go, because this is not the last line of the file.
  EXPECT_EQ(readContent(twoPanels, true),
            (Lines{"panel name=\"one\" ||", "a ||", "/panel |  tail|"}));
  // The three elements from the call above are still in the sequence, but the count of 6 covers
  // only this full read.
  EXPECT_EQ(readContent(twoPanels).size(), 6u);

  // Only "panel" in lower case ends the first panel, and only as a closing tag.
  EXPECT_EQ(readContent("<PANEL>\n</PANEL>\n<x/panel>\n<panel>\n</panel>\n<after>\n", true),
            (Lines{"PANEL ||", "/PANEL ||", "x/panel ||", "panel ||", "/panel ||"}));
}

TEST_F(ReaderTest, QuickParseWithoutPanelEndReadsEverything) {
  EXPECT_EQ(readContent("<panel>\n<a>x\n", true), (Lines{"panel ||", "a |x|"}));
}

TEST_F(ReaderTest, AppendsAfterWhatTheSequenceHolds) {
  // The sequence takes this element over, and the fixture deletes it with the others.
  XElement* earlier = new XElement;
  earlier->setName("earlier");
  elements.addAsLast(earlier);
  EXPECT_EQ(readContent("<a>\n"), (Lines{"a | |"}));
  ASSERT_EQ(elements.numberOfElements(), 2u);
  EXPECT_EQ(elements.elementAtPosition(1), earlier);
}

TEST_F(ReaderTest, OpensTheNameThenTheNameWithScr) {
  scratch.write("plain.SCR", "<plain>\n");
  scratch.write("both", "<bare>\n");
  scratch.write("both.SCR", "<extended>\n");
  scratch.write("twice.SCR.SCR", "<twice>\n");
  scratch.write("lower.scr", "<lower>\n");
  mkdir((scratch.path() + "/folder").c_str(), 0700);
  scratch.write("folder.SCR", "<folder>\n");

  const std::string at = scratch.path() + "/";
  EXPECT_EQ(read(at + "plain"), (Lines{"plain | |"}));
  EXPECT_EQ(read(at + "plain.SCR"), (Lines{"plain | |"}));
  // Both files exist here, so this shows that the name as given wins over the one with the
  // extension.
  EXPECT_EQ(read(at + "both"), (Lines{"bare | |"}));
  // A name that already ends in .SCR still gets the extension when no such file exists, so
  // twice.SCR leads to twice.SCR.SCR.
  EXPECT_EQ(read(at + "twice.SCR"), (Lines{"twice | |"}));
  // The extension is appended in capitals only.
  EXPECT_EQ(read(at + "lower"), Lines{});
  // A directory is no panel file: the name with the extension is read instead.
  EXPECT_EQ(read(at + "folder"), (Lines{"folder | |"}));
}

TEST_F(ReaderTest, MissingFileAppendsNothing) {
  XElement* earlier = new XElement;
  elements.addAsLast(earlier);
  EXPECT_EQ(read(scratch.path() + "/missing"), Lines{});
  EXPECT_EQ(read(scratch.path() + "/missing", true), Lines{});
  EXPECT_EQ(elements.numberOfElements(), 1u);
}

TEST_F(ReaderTest, LongLinesAndLineEndsAtEveryBufferOffset) {
  // A line far longer than any read buffer, and a tag spread over it.
  std::string longText(300000, 'x');
  // The line end after "<b" separates the name from the attribute just as a blank would.
  EXPECT_EQ(readContent("<a>" + longText + "\n<b\n" + longText + "=1>\n"),
            (Lines{"a |" + longText + "|", "b " + longText + "=\"1\" | |"}));

  // Files around 128 KiB, so that a CRLF pair, the final line feed and the
  // empty last line land on every side of a buffer boundary.
  for (std::size_t size = 131060; size <= 131080; ++size) {
    SCOPED_TRACE("file size " + std::to_string(size));
    // The fixed parts take 8 bytes, 5 for "<a>" with its CRLF and 3 for the line ends after the
    // text, so the file has exactly size bytes. The loop thus runs from 12 bytes below 131072 to 8
    // above it.
    std::string text(size - 8, 'y');
    EXPECT_EQ(readContent("<a>\r\n" + text + "\r\n\n"), (Lines{"a |" + text + "  |"}));
  }
}

// A tag that closes on its own line, its words at every place of a long
// inside, and such a tag ending at every place around the end of the read
// buffer, where nothing beyond the line may be read.
TEST_F(ReaderTest, OneLineTagsOfAnyLengthAndPlace) {
  const std::string words = " Na=1 TITLE=\"Change  Address\"\t" + std::string(79, 'k') + "=vQ " +
                            std::string(70, 'm') + "Z x = 5";
  // Derived from words by the reader's rules: names become lower case, values keep theirs, two
  // blanks inside quotes shrink to one, "x = 5" is a single attribute, and a name without a value
  // gets an empty one. The order is that of the sorted map, not of the tag.
  const std::string element = "entry " + std::string(79, 'k') + "=\"vQ\" " + std::string(70, 'm') +
                              "z=\"\" na=\"1\" title=\"Change Address\" x=\"5\"";
  // With a pad of 0 the name still ends properly, because words itself begins with a blank.
  for (std::size_t pad = 0; pad <= 300; ++pad) {
    SCOPED_TRACE("blanks after the name: " + std::to_string(pad));
    EXPECT_EQ(readContent("  <entry" + std::string(pad, ' ') + words + ">Street:</entry>\n"),
              (Lines{element + " |Street:|", "/entry | |"}));
  }
  // The tag with its words and brackets is 197 bytes, and "<a>" and the line feed add 4, so the
  // first file below has filler + 201 bytes. It grows from 131001 to 131081, and its closing > is
  // byte 131072 when filler is 130871.
  for (std::size_t filler = 130800; filler <= 130880; ++filler) {
    SCOPED_TRACE("text in front: " + std::to_string(filler));
    std::string text(filler, 'y');
    // No line feed follows the tag, so > is the very last byte of the file and the element gets
    // the single blank.
    EXPECT_EQ(readContent("<a>" + text + "\n<entry" + words + ">"),
              (Lines{"a |" + text + "|", element + " | |"}));
    // With more lines behind it, so that the tag stays at the buffer's end.
    EXPECT_EQ(readContent("<a>" + text + "\n<entry" + words + ">\n</entry>\n"),
              (Lines{"a |" + text + "|", element + " ||", "/entry | |"}));
  }
}

} // namespace
