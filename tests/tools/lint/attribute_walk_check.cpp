// SPDX-License-Identifier: MIT
// The lint's attribute walk reads tags as the tag parser does: it must store
// the same attributes (checked against processTag on the parser's own table
// and on generated tags), and say where each name and value comes from.
#include "lint/AttributeWalk.h"

#include "scrpanel/markup/TagParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using scrpanel::tools::AttributeWalk;
using scrpanel::tools::walkAttributes;

// Both readers get the same text, and the walk itself compares its stored attributes with the
// element that processTag filled.
bool walkMatchesParser(const std::string& inside) {
  XElement element;
  processTag(IString(inside), &element);
  return walkAttributes(inside).matches(&element);
}

// An attribute without a value comes out as "x=", the same as one with an empty value.
std::vector<std::string> storedNames(const AttributeWalk& walk) {
  std::vector<std::string> names;
  for (const auto& attribute : walk.stored)
    names.push_back(attribute.name + "=" + attribute.value);
  return names;
}

struct WalkCase {
  const char* inside;
  std::vector<std::string> stored; // name=value in the order stored
  // True when the text ends inside an open quote. The value is stored all the same: x="abc gives
  // abc.
  bool quotedAtEnd;
};

// The table fixes the finer rules: the tag's own name is not stored, attribute names become lower
// case, a repeated name is kept twice, and a run of blanks in a quoted value shrinks to one, so "1
// 2" is stored as "1 2".
TEST(AttributeWalkTest, StoresWhatTheParserStoresInOrder) {
  const std::vector<WalkCase> cases = {
      {"panel", {}, false},
      {"/panel", {}, false},
      {"/ panel x", {"x="}, false},
      {" /panel a", {"a="}, false},
      {"x /y", {"/y="}, false},
      {"entry name=street required width=30", {"name=street", "required=", "width=30"}, false},
      {"t width = 30", {"width=30"}, false},
      {"t width= 30", {"width=30"}, false},
      {"t width =30", {"width=30"}, false},
      {"t x = = 5", {"x=5"}, false},
      {"t title=\"Change address\" x", {"title=Change address", "x="}, false},
      {"t a=\"1    2\"", {"a=1 2"}, false},
      {"t a=b=c", {"a=b=c"}, false},
      {"t A=1 a=2", {"a=1", "a=2"}, false},
      {"t =5 x", {"x="}, false},
      {"t x=", {"x="}, false},
      {"t x=\"abc", {"x=abc"}, true},
      {"t x=\"a y=1", {"x=a y=1"}, true},
      {"t x=\"abc\"def ghi\"", {"x=abc\"def ghi"}, false},
      {"t x=\" y\"", {"x=", "y\"="}, false},
      {"t \"x\"=1", {"\"x\"=1"}, false},
      {"t\tx\ty", {"x=", "y="}, false},
      {"", {}, false},
  };
  for (const WalkCase& row : cases) {
    SCOPED_TRACE(row.inside);
    AttributeWalk walk = walkAttributes(row.inside);
    EXPECT_EQ(storedNames(walk), row.stored);
    EXPECT_EQ(walk.quotedAtEnd, row.quotedAtEnd);
    // Ties each row to the real parser, so the table cannot drift away from what processTag
    // stores.
    EXPECT_TRUE(walkMatchesParser(row.inside));
  }
}

// Joins quotes, equals signs and slashes in orders that nobody would write by hand, with none to
// six words after the tag name. Every third tag is a closing one.
TEST(AttributeWalkTest, AgreesWithTheParserOnGeneratedTags) {
  const std::vector<std::string> words = {
      "a",   "B",     "=",       "=v",     "a=", "b=1",  "\"",  "\"q",
      "q\"", "x=\"o", "y=\"c\"", "z=\"\"", "/",  "p\"q", "=\"r"};
  // The fixed seed makes a failing tag come up again on the next run of the same build.
  std::mt19937 random(20240);
  for (int i = 0; i < 20000; ++i) {
    std::string inside = i % 3 == 0 ? "/t" : "t";
    const int count = static_cast<int>(random() % 7);
    for (int w = 0; w < count; ++w)
      inside += (random() % 4 == 0 ? "  " : " ") + words[random() % words.size()];
    SCOPED_TRACE(inside);
    // Stops at the first disagreement, and the trace above names the tag that caused it.
    ASSERT_TRUE(walkMatchesParser(inside));
  }
}

TEST(AttributeWalkTest, PlacesNamesAndValuePieces) {
  //                        0         1         2         3
  //                        0123456789012345678901234567890123456
  const std::string inside = "t a=1 Title = \"two   words\" b";
  AttributeWalk walk = walkAttributes(inside);
  // An assertion, as the lines below index the list.
  ASSERT_EQ(walk.stored.size(), 3u);
  EXPECT_EQ(walk.stored[0].nameOffset, 2u);
  EXPECT_EQ(walk.stored[1].nameOffset, 6u);
  EXPECT_EQ(walk.stored[2].nameOffset, 28u);
  // "two words": "two" from after the quote, "words" after the blanks.
  const auto& pieces = walk.stored[1].pieces;
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].valueOffset, 0u);
  EXPECT_EQ(pieces[0].insideOffset, 15u);
  // The value is "two words" with one blank, so "words" starts at 4 there but at 21 in the tag,
  // where three blanks stand.
  EXPECT_EQ(pieces[1].valueOffset, 4u);
  EXPECT_EQ(pieces[1].insideOffset, 21u);
  EXPECT_TRUE(walk.stored[2].pieces.empty());
}

} // namespace
