// SPDX-License-Identifier: MIT
// processTag: the inside of a tag becomes name, ending flag and attributes.
#include "scrpanel/markup/TagParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Attributes = std::map<std::string, std::string>;

// Also checks that the map walks in strictly ascending name order and finds
// each attribute by its name, which a map sorted wrongly would not.
Attributes attributesOf(XElement& element) {
  // The result is a sorted std::map, so it hides the order and any duplicates of the walk. That is
  // why both are checked inside the loop, before the names are copied.
  Attributes result;
  const XAttribute* before = nullptr;
  for (const XAttribute& attribute : *element.allAttributes()) {
    // The first attribute has no predecessor to compare with. From the second on, a strict "less
    // than" rejects equal neighbours as well as swapped ones, so a name stored twice fails here
    // too.
    if (before) {
      EXPECT_LT(before->name().compare(attribute.name()), 0)
          << "\"" << before->name().toStdString() << "\" walked before \""
          << attribute.name().toStdString() << "\"";
    }
    // This is a pointer into the element's own map, not a copy, so nothing may change the map
    // during the walk.
    before = &attribute;
    IString found;
    // Looking up each name just walked ties the two ways of reading the map together: an entry
    // that the walk reaches but the search misses is reported by name.
    EXPECT_EQ(element.attributeExists(attribute.name(), &found, 0), 1)
        << "not found: " << attribute.name().toStdString();
    EXPECT_EQ(found, attribute.value());
    // The lookup above is compared with value(), while the tables are compared with
    // attributeValue(), so a row passes only if both accessors give the right text.
    result[attribute.name().toStdString()] = attribute.attributeValue().toStdString();
  }
  return result;
}

// Counts the calls of the virtual setName.
class CountingElement : public XElement {
public:
  // The call is passed on after counting, so the element still receives its name and the tests can
  // check both the count and the name.
  void setName(IString name) override {
    ++namings;
    XElement::setName(std::move(name));
  }
  int namings = 0;
};

// The inside is a std::string because one row holds a NUL byte, which a plain C string would cut
// short. The expected attributes may be listed in any order, since the map sorts them.
struct TagCase {
  const char* label;
  std::string inside;
  const char* name;
  int ending;
  Attributes attributes;
};

// Attribute names are expected in lower case while tag names and values keep theirs: "PANEL
// Width=3" gives the name PANEL and the attribute width. In the row with the lone quote, the value
// of x is a single quote mark that closes itself, so x is empty and the next word, y with its
// quote mark, becomes a name of its own.
const std::vector<TagCase> tagCases = {
    // Names and closing tags.
    {"plain name", "panel", "panel", 0, {}},
    {"closing tag", "/panel", "panel", 1, {}},
    {"every leading slash goes", "//panel", "panel", 1, {}},
    {"lone slash, name as next word", "/ panel", "panel", 1, {}},
    {"blank first keeps the slash", " /panel", "/panel", 1, {}},
    {"slash only", "/", "", 1, {}},
    {"slash word later is an attribute", "x /y", "x", 0, {{"/y", ""}}},
    {"empty inside", "", "", 0, {}},
    {"name keeps its case", "PANEL Width=3", "PANEL", 0, {{"width", "3"}}},
    // Names, values and the place of "=".
    {"worked example entry",
     "entry name=street required width=30",
     "entry",
     0,
     {{"name", "street"}, {"required", ""}, {"width", "30"}}},
    {"equals apart", "t width = 30", "t", 0, {{"width", "30"}}},
    {"equals with name", "t width= 30", "t", 0, {{"width", "30"}}},
    {"equals with value", "t width =30", "t", 0, {{"width", "30"}}},
    {"equals in one word", "t width=30", "t", 0, {{"width", "30"}}},
    {"second lone equals ignored", "t x = = 5", "t", 0, {{"x", "5"}}},
    {"value with equals inside", "t a=b=c", "t", 0, {{"a", "b=c"}}},
    {"later attribute replaces earlier", "t A=1 a=2", "t", 0, {{"a", "2"}}},
    {"replaced twice, out of order", "t b=1 a=2 b=3 a=4 b=5", "t", 0, {{"a", "4"}, {"b", "5"}}},
    {"many attributes, a repeat far apart",
     "t j=1 i=2 h=3 g=4 f=5 e=6 d=7 c=8 b=9 j=10 a",
     "t",
     0,
     {{"a", ""},
      {"b", "9"},
      {"c", "8"},
      {"d", "7"},
      {"e", "6"},
      {"f", "5"},
      {"g", "4"},
      {"h", "3"},
      {"i", "2"},
      {"j", "10"}}},
    // Orders the map must find, whatever order the file gives.
    {"eight in reverse order",
     "t h=8 g=7 f=6 e=5 d=4 c=3 b=2 a=1",
     "t",
     0,
     {{"a", "1"},
      {"b", "2"},
      {"c", "3"},
      {"d", "4"},
      {"e", "5"},
      {"f", "6"},
      {"g", "7"},
      {"h", "8"}}},
    {"an entry's attributes in file order",
     "entry width=5 col=24 name=port1 validator=integer row=1 help=x",
     "entry",
     0,
     {{"col", "24"},
      {"help", "x"},
      {"name", "port1"},
      {"row", "1"},
      {"validator", "integer"},
      {"width", "5"}}},
    {"names alike in their first seven bytes",
     "t validatorx=2 validat=1 validator=3 abcdefgi=5 abcdefgh=4",
     "t",
     0,
     {{"abcdefgh", "4"},
      {"abcdefgi", "5"},
      {"validat", "1"},
      {"validator", "3"},
      {"validatorx", "2"}}},
    {"a name that begins another",
     "t abc=3 ab=1 a=2 b=4",
     "t",
     0,
     {{"a", "2"}, {"ab", "1"}, {"abc", "3"}, {"b", "4"}}},
    {"a NUL in a name",
     std::string("t ab\0=1 ab=2 a=3", 16),
     "t",
     0,
     {{"a", "3"}, {"ab", "2"}, {std::string("ab\0", 3), "1"}}},
    {"bytes above 127 after letters",
     "t \xc3\xa9=1 z=2 \xc3\xa0=3 a=4",
     "t",
     0,
     {{"a", "4"}, {"z", "2"}, {"\xc3\xa0", "3"}, {"\xc3\xa9", "1"}}},
    {"value without a name ignored", "t =5 x", "t", 0, {{"x", ""}}},
    {"names alone", "t x y", "t", 0, {{"x", ""}, {"y", ""}}},
    {"name and equals at the end", "t x=", "t", 0, {{"x", ""}}},
    // Quoted values.
    {"quoted over two words",
     "t title=\"Change address\" x",
     "t",
     0,
     {{"title", "Change address"}, {"x", ""}}},
    {"quoted words joined by one blank", "t a=\"1    2\"", "t", 0, {{"a", "1 2"}}},
    {"quote open at the end", "t x=\"abc", "t", 0, {{"x", "abc"}}},
    {"open quote swallows the next attribute", "t x=\"a y=1", "t", 0, {{"x", "a y=1"}}},
    {"inner quote stays", "t x=\"abc\"def ghi\"", "t", 0, {{"x", "abc\"def ghi"}}},
    {"lone quote value is closed", "t x=\" y\"", "t", 0, {{"x", ""}, {"y\"", ""}}},
    {"quotes stay in names", "t \"x\"=1", "t", 0, {{"\"x\"", "1"}}},
};

TEST(ProcessTag, ResultsTable) {
  for (const TagCase& row : tagCases) {
    SCOPED_TRACE(std::string(row.label) + ": <" + row.inside + ">");
    CountingElement element;
    processTag(IString(row.inside), &element);
    // Exactly one naming is expected of every row, including those with an empty name, so the
    // parser must call setName even when it has nothing to put there.
    EXPECT_EQ(element.namings, 1);
    EXPECT_EQ(element.name().toStdString(), row.name);
    EXPECT_EQ(element.isEndingElement(), row.ending);
    EXPECT_EQ(attributesOf(element), row.attributes);
    EXPECT_EQ(element.text().length(), 0u);
  }
}

// Words, their "=", capitals and quotes at every place of a long inside, so
// that each crosses the parser's 16- and 64-byte steps somewhere.
TEST(ProcessTag, WordsAnywhereInALongInside) {
  // At 79 bytes this name is longer than a 64-byte step, so it crosses a step boundary wherever it
  // starts.
  const std::string longName(79, 'k');
  // Capitals sit at the start, throughout and at the very end of the names, and all must be
  // lowered, while the Q inside a value must stay. The leading blank separates the first word from
  // the tag name even when no padding is added.
  const std::string words = " Na=1 TITLE=\"Change  Address\"\t" + longName + "=vvvvvvvvvvQv " +
                            std::string(70, 'm') + "Z x = 5 ";
  const Attributes expected = {{"na", "1"},
                               {"title", "Change Address"},
                               {longName, "vvvvvvvvvvQv"},
                               {std::string(70, 'm') + "z", ""},
                               {"x", "5"}};
  // The padding grows one byte at a time through more than 256 places, so each byte of the words
  // falls on every offset within a 64-byte block. For example, "Na" starts at byte 7 without
  // padding and at byte 64 with 57 blanks.
  for (std::size_t pad = 0; pad <= 300; ++pad) {
    SCOPED_TRACE("blanks after the name: " + std::to_string(pad));
    XElement element;
    processTag(IString("/Entry" + std::string(pad, ' ') + words), &element);
    EXPECT_EQ(element.name(), "Entry");
    EXPECT_EQ(element.isEndingElement(), 1);
    EXPECT_EQ(attributesOf(element), expected);
  }
}

// More attributes than the parser first keeps room for, most of them plain
// pairs in the middle of a block: the room runs out between two of them.
TEST(ProcessTag, MoreAttributesThanTheFirstRoom) {
  std::string inside = "t";
  Attributes expected;
  for (int i = 0; i < 40; ++i) {
    // Counting from 100 gives n100 to n139, all of one length, so their byte order is also their
    // numeric order.
    const std::string name = "n" + std::to_string(100 + i);
    inside += " " + name + "=" + std::to_string(i);
    expected[name] = std::to_string(i);
  }
  // The 41st attribute has a quoted value of two words, unlike the plain pairs before it, and its
  // name sorts ahead of all of them although it arrives last.
  inside += " last=\"a b\"";
  expected["last"] = "a b";
  XElement element;
  processTag(IString(inside), &element);
  EXPECT_EQ(attributesOf(element), expected);
}

// Every order of up to eight names of different lengths, some the start of
// others, so that each name's place is found whatever order the file gives.
TEST(ProcessTag, EveryOrderOfUpToEightNames) {
  // The names are listed in ascending byte order, so an index is at once the name's rank and the
  // value it is given.
  const std::vector<std::string> names = {"x", "xa", "xab", "xabc", "xabcd", "xabce", "xabd", "xb"};
  for (std::size_t count = 1; count <= names.size(); ++count) {
    // std::next_permutation visits every order only when it starts from the ascending one, and
    // returns false after the last. Over all counts that makes 1! + 2! + ... + 8! = 46,233 parses.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
      order[i] = i;
    Attributes expected;
    for (std::size_t i = 0; i < count; ++i)
      expected[names[i]] = std::to_string(i);
    do {
      std::string inside = "t";
      for (std::size_t i : order)
        inside += " " + names[i] + "=" + std::to_string(i);
      // Each order needs a fresh element: in a reused one the names would already have their
      // places, and the order of arrival would no longer matter.
      XElement element;
      processTag(IString(inside), &element);
      ASSERT_EQ(attributesOf(element), expected) << "<" << inside << ">";
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(ProcessTag, SecondCallRenamesAndMergesAttributes) {
  CountingElement element;
  // The first call leaves the ending flag, name=street and width=30 behind. The second has no
  // slash, repeats only width and adds required, so each kind of carry-over shows up in the
  // checks.
  processTag("/entry name=street width=30", &element);
  processTag("field width=40 required", &element);
  EXPECT_EQ(element.namings, 2);
  EXPECT_EQ(element.name(), "field");
  EXPECT_EQ(element.isEndingElement(), 1); // only ever set, never cleared
  EXPECT_EQ(attributesOf(element),
            (Attributes{{"name", "street"}, {"required", ""}, {"width", "40"}}));
}

TEST(ProcessTag, TabsSeparateWordsLikeBlanks) {
  XElement withTabs, withBlanks;
  processTag("entry\tname=street\t\ttitle=\"Change\taddress\"\trequired", &withTabs);
  processTag("entry name=street  title=\"Change address\" required", &withBlanks);
  EXPECT_EQ(withTabs.name(), "entry");
  // Agreement between the two elements alone would also hold if both were parsed wrongly in the
  // same way, so the tabbed one is compared with written-out values as well.
  EXPECT_EQ(attributesOf(withTabs), attributesOf(withBlanks));
  EXPECT_EQ(attributesOf(withTabs),
            (Attributes{{"name", "street"}, {"required", ""}, {"title", "Change address"}}));
}

TEST(ProcessTag, LeavesTextAndVariableMapAlone) {
  // The map is declared before the element that is given its address, so it is destroyed after it.
  VariableMap variables;
  XElement element(&variables);
  element.setText("Street:");
  processTag("text", &element);
  EXPECT_EQ(element.text(), "Street:");
  // The addresses are compared, not the contents: the element must still point to the very map it
  // was constructed with.
  EXPECT_EQ(element.variableMap(), &variables);
}

} // namespace
