// SPDX-License-Identifier: MIT
#include "scrpanel/diag/DebugDump.h"
#include "scrpanel/model/XCompoundElement.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A scratch file for one dump; removed when the test ends.
class ScratchFile {
public:
  ScratchFile() {
    char name[] = "/tmp/scrpanel_dump_XXXXXX";
    // mkstemp creates the file and writes the chosen name over the X characters, so the name must
    // be a writable array and is copied to path_ only afterwards. The descriptor is closed at once
    // because the file is opened again by name.
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
      close(fd);
    path_ = name;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  // Opens the file anew on each call, so it can be used while a test still holds its output stream
  // open; it then shows what has been flushed so far. Binary mode keeps the line ends as written.
  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

private:
  std::string path_;
};

std::string dumpOf(XElement& element, int times = 1) {
  ScratchFile file;
  {
    // The inner block ends the stream's life, which flushes and closes the file before it is read
    // back. Repeated dumps go to the same open stream, one after the other.
    std::ofstream out(file.path());
    for (int i = 0; i < times; ++i)
      element.writeDebugInfo(&out);
  }
  return file.contents();
}

// Splits at each line end and marks a last piece that lacks one. "a\n" gives one line "a", while
// "a\nb" gives "a" and "b<no line end>", so a dump that forgets its final line end fails the
// comparison.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size())
    lines.push_back(text.substr(start) + "<no line end>");
  return lines;
}

void addAttribute(XElement& element, const char* name, const char* value) {
  element.addOrReplaceAttribute(XAttribute(name, value));
}

// The tree of the dump's description: a panel holding a padded data element,
// its closing element and a list compound with one value.
struct WorkedExample {
  XCompoundElement panel;
  XElement data;
  XElement dataEnd;
  XCompoundElement list;
  XElement value;

  // The values cover the format's cases: one with a blank is quoted, an empty one leaves the name
  // alone, and padded text is trimmed. The panel gets name before mode, yet the dump sorts them.
  WorkedExample() {
    panel.setName("panel");
    addAttribute(panel, "name", "address");
    addAttribute(panel, "mode", "first last");
    data.setName("data");
    addAttribute(data, "size", "10");
    addAttribute(data, "required", "");
    data.setText("  number  ");
    dataEnd.setName("data");
    // A plain element does not close its own tag, so "</data>" in the dump comes from this
    // separate element. The compounds write their closing tags themselves, and value, which has no
    // such partner, stays open.
    dataEnd.setIsEndingElement(1);
    list.setName("list");
    list.setText("first");
    value.setName("value");
    list.addElement(&value);
    panel.addElement(&data);
    panel.addElement(&dataEnd);
    panel.addElement(&list);
  }
};

// The opening tag's ">" follows the last attribute, so "<panel" stands without one and "name =
// address>" carries it. A tag without attributes, such as "<list>", is complete on its line.
const std::vector<std::string> workedExampleLines = {
    "<panel",
    "     mode = \"first last\"",
    "     name = address>",
    "<data",
    "     required",
    "     size = 10>",
    "number",
    "</data>",
    "<list>",
    "first",
    "<value>",
    "</list>",
    "</panel>",
};

TEST(DebugDump, WorkedExampleLineByLine) {
  WorkedExample tree;
  std::vector<std::string> lines = linesOf(dumpOf(tree.panel));
  // The loop indexes both vectors by the same number, so unequal lengths have to stop the test
  // here.
  ASSERT_EQ(lines.size(), workedExampleLines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], workedExampleLines[i]) << "line " << i + 1;
  EXPECT_EQ(tree.list.text(), "first");
}

TEST(DebugDump, DumpingTwiceWritesTheSameLinesTwice) {
  WorkedExample tree;
  std::vector<std::string> twice = workedExampleLines;
  twice.insert(twice.end(), workedExampleLines.begin(), workedExampleLines.end());
  EXPECT_EQ(linesOf(dumpOf(tree.panel, 2)), twice);
}

// The dump continues where the stream stands, starts with the "<" of the
// first tag (an attribute opens its own line, so no empty line comes first)
// and every line end flushes: a host sees each line while the stream is open.
TEST(DebugDump, StartsAtTheFirstTagAndFlushesEveryLine) {
  WorkedExample tree;
  ScratchFile file;
  std::ofstream out(file.path());
  tree.panel.writeDebugInfo(&out);
  // Read while the stream is still open: the complete dump is found in the file only if each line
  // was flushed as it was written.
  std::string written = file.contents();
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.front(), '<');
  EXPECT_EQ(linesOf(written), workedExampleLines);

  // Other output may be mixed in between dumps. The next dump picks up right after it, with no
  // separator of its own.
  out << "next\n";
  tree.value.writeDebugInfo(&out);
  EXPECT_EQ(file.contents(), written + "next\n<value>\n");
}

// The stored text is the element's current value, which saveCurrentValue
// writes into its variable: a dump must trim only what it writes.
TEST(DebugDump, DumpDoesNotTrimAPlainElementsStoredText) {
  VariableMap variables;
  XElement street(&variables);
  street.setName("entry");
  addAttribute(street, "name", "street");
  street.setText("  Main Street  ");
  XElement blanks;
  blanks.setName("text");
  blanks.setText("   ");

  EXPECT_EQ(dumpOf(street), "<entry\n     name = street>\nMain Street\n");
  EXPECT_EQ(street.text(), "  Main Street  ");
  // Three blanks trim to nothing, but the stored text is not empty, so a line is still written for
  // it. An element with no text at all gets no such line.
  EXPECT_EQ(dumpOf(blanks), "<text>\n\n");
  EXPECT_EQ(blanks.text(), "   ");

  street.saveCurrentValue();
  // The variable is called after the attribute "name", here street, and not after the element's
  // own name, entry.
  ASSERT_TRUE(variables.find("street"));
  EXPECT_EQ(variables.find("street")->value(), "  Main Street  ");
}

// A row holds a function that builds the element, not the element itself, so each one is created
// when the loop gets to its row and is gone before the next.
struct Case {
  const char* label;
  std::function<std::unique_ptr<XElement>()> make;
  const char* dump;
};

std::unique_ptr<XElement> plain(const char* name, const char* text = "") {
  auto element = std::make_unique<XElement>();
  element->setName(name);
  element->setText(text);
  return element;
}

std::unique_ptr<XElement> withAttribute(const char* value) {
  auto element = plain("e");
  addAttribute(*element, "v", value);
  return element;
}

TEST(DebugDump, SingleElements) {
  // Children of the compound rows, kept alive for the whole table.
  XElement child;
  child.setName("child");
  child.setText("inside");

  const Case cases[] = {
      // Attributes: quoted only when the value holds a blank.
      {"empty value gives the name alone", [] { return withAttribute(""); }, "<e\n     v>\n"},
      {"one word is bare", [] { return withAttribute("30"); }, "<e\n     v = 30>\n"},
      {"two words are quoted", [] { return withAttribute("a b"); }, "<e\n     v = \"a b\">\n"},
      {"a lone blank is quoted", [] { return withAttribute(" "); }, "<e\n     v = \" \">\n"},
      {"a tab is not a blank", [] { return withAttribute("a\tb"); }, "<e\n     v = a\tb>\n"},
      {"double quotes are written unchanged, bare", [] { return withAttribute("\"x\""); },
       "<e\n     v = \"x\">\n"},
      {"double quotes are written unchanged, quoted", [] { return withAttribute("say \"hi\""); },
       "<e\n     v = \"say \"hi\"\">\n"},
      {"attributes in byte order of their names",
       [] {
         auto element = plain("e");
         // Three additions leave two attributes, and a comes out ahead of b though it was added
         // later: the order is by name, not by arrival.
         addAttribute(*element, "b", "2");
         addAttribute(*element, "a", "1");
         addAttribute(*element, "B", "3"); // stored as b, replacing 2
         return element;
       },
       "<e\n     a = 1\n     b = 3>\n"},

      // Plain elements.
      {"no attributes, no text: one line", [] { return plain("e"); }, "<e>\n"},
      {"text is trimmed of blanks", [] { return plain("e", "  a  b  "); }, "<e>\na  b\n"},
      {"tabs are not trimmed", [] { return plain("e", "\tx\t"); }, "<e>\n\tx\t\n"},
      {"blanks only give an empty line", [] { return plain("e", "  "); }, "<e>\n\n"},
      {"names are written as stored", [] { return plain("Panel"); }, "<Panel>\n"},
      {"ending element writes only its closing tag",
       [] {
         // The text and the attribute are there to be ignored; the closing tag carries neither.
         auto element = plain("e", "text");
         addAttribute(*element, "v", "1");
         element->setIsEndingElement(1);
         return element;
       },
       "</e>\n"},

      // Compounds.
      {"compound brackets its children",
       [&child] {
         auto compound = std::make_unique<XCompoundElement>();
         compound->setName("c");
         // Trimming applies to a compound's text as well, so " head " becomes "head", written
         // after the opening tag and before the children.
         compound->setText(" head ");
         compound->addElement(&child);
         return std::unique_ptr<XElement>(std::move(compound));
       },
       "<c>\nhead\n<child>\ninside\n</c>\n"},
      {"compound without children still closes",
       [] {
         auto compound = std::make_unique<XCompoundElement>();
         compound->setName("c");
         compound->setText("  ");
         return std::unique_ptr<XElement>(std::move(compound));
       },
       "<c>\n\n</c>\n"},
      {"ending compound writes nothing",
       [&child] {
         // Unlike a plain ending element, which writes "</e>", an ending compound writes no tag
         // whatsoever, and its text, attribute and child are passed over too.
         auto compound = std::make_unique<XCompoundElement>();
         compound->setName("c");
         compound->setText("text");
         addAttribute(*compound, "v", "1");
         compound->addElement(&child);
         compound->setIsEndingElement(1);
         return std::unique_ptr<XElement>(std::move(compound));
       },
       ""},
      {"a child listed twice is written twice",
       [&child] {
         auto compound = std::make_unique<XCompoundElement>();
         compound->setName("c");
         compound->addElement(&child);
         compound->addElement(&child);
         return std::unique_ptr<XElement>(std::move(compound));
       },
       "<c>\n<child>\ninside\n<child>\ninside\n</c>\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    std::unique_ptr<XElement> element = row.make();
    // Taken before the dump so that the check after it can tell whether dumping altered the stored
    // text. The shared child is checked once, after the loop.
    IString before = element->text();
    EXPECT_EQ(dumpOf(*element), row.dump);
    EXPECT_EQ(element->text(), before);
  }
  EXPECT_EQ(child.text(), "inside");
}

// Errors stay in the stream for the caller to examine.
TEST(DebugDump, AClosedStreamIsLeftFailed) {
  WorkedExample tree;
  // No file was ever opened, so the first write fails. A stream does not throw by default, and the
  // caller learns of it from the stream's state.
  std::ofstream closed;
  EXPECT_NO_THROW(tree.panel.writeDebugInfo(&closed));
  EXPECT_TRUE(closed.fail());
}

// Any output stream, or a string: the same text as to a file.
TEST(DebugDumpToStreams, SameTextAsToAFile) {
  WorkedExample tree;
  const std::string toFile = dumpOf(tree.panel);
  std::ostringstream out;
  out << "before:";
  scrpanel::writeDebugInfo(tree.panel, out);
  EXPECT_EQ(out.str(), "before:" + toFile); // continues where the stream stands
  EXPECT_EQ(scrpanel::debugInfoText(tree.panel), toFile);

  ElementSequence sequence;
  sequence.add(&tree.data);
  // A null entry is passed over: the sequence's dump equals those of its two elements joined, with
  // nothing in between.
  sequence.add(nullptr);
  sequence.add(&tree.dataEnd);
  EXPECT_EQ(scrpanel::debugInfoText(sequence), dumpOf(tree.data) + dumpOf(tree.dataEnd));

  XAttribute attribute("mode", "first last");
  std::ostringstream attributeOut;
  scrpanel::writeDebugInfo(attribute, attributeOut);
  // An attribute starts its own line and indents by five blanks but adds neither a line end nor
  // ">". That is left to the element, which closes the tag after its last attribute.
  EXPECT_EQ(attributeOut.str(), "\n     mode = \"first last\"");
}

// A host's element class that overrides writeDebugInfo is reached through
// its virtual slot, also inside a compound.
class HostElement : public XElement {
public:
  // The operation takes a file stream, so a dump to a string has to hand an ofstream to elements
  // like this one and still collect what they write.
  void writeDebugInfo(std::ofstream* output) override { *output << "host's own" << std::endl; }
};

TEST(DebugDumpToStreams, GoesThroughTheVirtualOperation) {
  XCompoundElement list;
  list.setName("list");
  HostElement own;
  list.addElement(&own);
  // The compound writes its own tags around whatever the child's override produces.
  EXPECT_EQ(scrpanel::debugInfoText(list), "<list>\nhost's own\n</list>\n");
}

// A buffer that counts flushes and can refuse to take characters.
class CountingBuffer : public std::streambuf {
public:
  explicit CountingBuffer(bool refuse) : refuse_(refuse) {}
  std::string taken;
  int syncs = 0;

protected:
  // No put area is ever set up, so characters arrive here one at a time. Returning eof tells the
  // stream that the character was not taken, which makes it set badbit.
  int_type overflow(int_type c) override {
    if (refuse_)
      return traits_type::eof();
    taken += traits_type::to_char_type(c);
    return c;
  }
  // Called when the stream is flushed, so the counter equals the number of flushes; 0 reports
  // success.
  int sync() override {
    ++syncs;
    return 0;
  }

private:
  bool refuse_;
};

TEST(DebugDumpToStreams, FlushesEachLineAndReportsErrorsInTheStream) {
  WorkedExample tree;
  CountingBuffer counting(false);
  std::ostream out(&counting);
  scrpanel::writeDebugInfo(tree.panel, out);
  EXPECT_TRUE(out.good());
  EXPECT_EQ(counting.taken, dumpOf(tree.panel));
  // The example has 13 lines, so exactly 13 flushes are expected: one for each line end and none
  // besides.
  EXPECT_EQ(counting.syncs, static_cast<int>(workedExampleLines.size()));

  CountingBuffer refusing(true);
  std::ostream failing(&refusing);
  scrpanel::writeDebugInfo(tree.panel, failing);
  EXPECT_TRUE(failing.bad());

  std::ostream throwing(&refusing);
  // With badbit in the exception mask, the refused character comes out as std::ios::failure
  // instead of staying a silent state, and the dump has to let it through to the caller.
  throwing.exceptions(std::ios::badbit);
  EXPECT_THROW(scrpanel::writeDebugInfo(tree.panel, throwing), std::ios::failure);

  // A stream that is not good gets failbit and nothing: one that failed
  // already, and one only at its end, which the stream's sentry lets by.
  for (std::ios::iostate state : {std::ios::failbit, std::ios::eofbit}) {
    SCOPED_TRACE(state == std::ios::failbit ? "failed" : "at its end");
    CountingBuffer unused(false);
    std::ostream notGood(&unused);
    // With eofbit alone fail() is still false, so in that pass the failbit checked below must have
    // been set by writeDebugInfo itself.
    notGood.setstate(state);
    scrpanel::writeDebugInfo(tree.panel, notGood);
    EXPECT_EQ(unused.taken, "");
    EXPECT_TRUE(notGood.fail());
  }
}

} // namespace
