// SPDX-License-Identifier: MIT
#include "KeyRows.h"

#include "scrpanel/validate/IDataValidator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace keys;

// How far a selection may start beyond the end of the text. It is read from the class so that the
// rows follow the constant: on abcd, an offset of 4 + reach is still padded with blanks and 5 +
// reach is refused.
constexpr std::uint32_t reach = IDataValidator::selectionOvershoot;

// Any character, any length: the key's new text is what it accepts.
IDataValidator anyText("", IRange(0, -1));
// Lower-case letters, 2 to 5 of them. Upper-case letters and digits are foreign to it, which the
// rows on the character set use.
IDataValidator letters("abcdefghijklmnopqrstuvwxyz", IRange(2, 5));
// Maximum -1 is no limit; minimum -1 refuses every text under strict.
IDataValidator unsignedBounds("", IRange(-1, -1));

// Both bounds belong to the range, and the bounds are kept as given: they are neither sorted nor
// checked against each other.
TEST(IDoubleRange, IncludesBothBoundsAndNothingElse) {
  IDoubleRange range(-1.5, 2.0);
  EXPECT_EQ(range.includes(-1.5), 1);
  EXPECT_EQ(range.includes(2.0), 1);
  EXPECT_EQ(range.includes(0.0), 1);
  // nextafter gives the next double above 2.0, so the bound is compared exactly and without a
  // tolerance.
  EXPECT_EQ(range.includes(std::nextafter(2.0, 3.0)), 0);
  EXPECT_EQ(range.includes(-2.0), 0);
  // NaN compares false with everything, so it lies in the range only if the test is written as the
  // negation of being outside.
  EXPECT_EQ(range.includes(NAN), 0);

  // 1.5 lies between the two numbers but is not included, which shows that reversed bounds make an
  // empty range and are not swapped.
  EXPECT_EQ(IDoubleRange(2.0, 1.0).includes(1.5), 0);
  EXPECT_EQ(IDoubleRange(2.0, 1.0).includes(2.0), 0);

  // The integer bounds keep their sign here: -5 becomes -5.0. As a length range the same type is
  // read as unsigned, where -1 is the largest number.
  IDoubleRange fromIntegers(IRange(-5, 10));
  EXPECT_EQ(fromIntegers.includes(-5.0), 1);
  EXPECT_EQ(fromIntegers.includes(10.0), 1);
  EXPECT_EQ(fromIntegers.includes(10.5), 0);

  // For the moment the range runs from 5.0 to 2.0 and holds nothing, so 2.0 drops out although it
  // is still the upper bound. Setting the bounds one after the other passes through such a state
  // without an error.
  range.setLowerBound(5.0); // no check against the upper bound
  EXPECT_EQ(range.includes(2.0), 0);
  range.setUpperBound(6.0);
  EXPECT_EQ(range.includes(5.5), 1);
}

// strict switches the minimum on and does nothing to the maximum: with 1 to 3, no characters pass
// while typing and fail under strict, and four fail in both modes.
TEST(IDataValidator, SizeIsValidHonoursStrictAndTheMaximum) {
  IDataValidator oneToThree("", IRange(1, 3));
  EXPECT_EQ(oneToThree.sizeIsValid("", 0), 1);
  EXPECT_EQ(oneToThree.sizeIsValid("", 1), 0);
  EXPECT_EQ(oneToThree.sizeIsValid("abc", 1), 1);
  EXPECT_EQ(oneToThree.sizeIsValid("abcd", 0), 0);
  EXPECT_EQ(oneToThree.sizeIsValid("abcd", 1), 0);
}

// The key is applied first and the whole new text is judged, so a foreign character already there
// refuses an arrow key but not the backspace that removes it: ab1d becomes abd. A selection is
// removed by any key, and backspace then takes no further character: {1, 3} on abcd gives ad. A
// cursor beyond the end pads first: {6, 6} and x give "abcd  x", and backspace there takes one of
// the two blanks. An event with neither character nor virtual key gives the empty text.
TEST(IDataValidator, KeystrokeRuleAndBaseJudgement) {
  // clang-format off
  std::vector<KeyRow> rows = {
      // The worked examples on abcd.
      {"insert at the cursor", &anyText, "abcd", {2, 2}, typed('x'), 0, 1, "abxcd"},
      {"backspace character", &anyText, "abcd", {2, 2}, backspaceCharacter(), 0, 1, "acd"},
      {"backspace virtual key", &anyText, "abcd", {2, 2}, backspaceKey(), 0, 1, "acd"},
      {"delete", &anyText, "abcd", {2, 2}, deleteKey(), 0, 1, "abd"},
      {"arrow without selection", &anyText, "abcd", {2, 2}, leftArrow(), 0, 1, "abcd"},
      {"tab without selection", &anyText, "abcd", {2, 2}, tab(), 0, 1, "abcd"},
      {"typing replaces the selection", &anyText, "abcd", {1, 3}, typed('x'), 0, 1, "axd"},
      {"backspace removes the selection", &anyText, "abcd", {1, 3}, backspaceCharacter(), 0, 1,
       "ad"},
      {"backspace key removes the selection", &anyText, "abcd", {1, 3}, backspaceKey(), 0, 1, "ad"},
      {"delete removes the selection", &anyText, "abcd", {1, 3}, deleteKey(), 0, 1, "ad"},
      {"arrow removes the selection", &anyText, "abcd", {1, 3}, leftArrow(), 0, 1, "ad"},
      {"tab removes the selection", &anyText, "abcd", {1, 3}, tab(), 0, 1, "ad"},
      {"backspace at the start", &anyText, "abcd", {0, 0}, backspaceKey(), 0, 1, "abcd"},
      {"delete at the end", &anyText, "abcd", {4, 4}, deleteKey(), 0, 1, "abcd"},
      {"cursor beyond the end pads", &anyText, "abcd", {6, 6}, typed('x'), 0, 1, "abcd  x"},
      {"backspace beyond the end takes a blank", &anyText, "abcd", {6, 6}, backspaceKey(), 0, 1,
       "abcd "},
      {"delete beyond the end", &anyText, "abcd", {6, 6}, deleteKey(), 0, 1, "abcd  "},
      {"neither character nor virtual key empties", &anyText, "abcd", {2, 2}, bare(), 0, 1, ""},
      {"into an empty text", &anyText, "", {0, 0}, typed('x'), 0, 1, "x"},

      // Mended: a reversed selection copied the characters between its
      // offsets twice (abcxbcd).
      {"reversed selection duplicated text", &anyText, "abcd", {3, 1}, typed('x'), 0, 1, "axd"},
      {"reversed selection is removed, not a cursor", &anyText, "abcd", {3, 1}, backspaceKey(), 0,
       1, "ad"},

      // Keypad navigation keys that come with a character are not inserted.
      {"keypad left with its character", &anyText, "abcd", {2, 2},
       keypad('4', 75, IKeyboardEvent::left), 0, 1, "abcd"},
      {"keypad delete with its character", &anyText, "abcd", {1, 3},
       keypad('.', 83, IKeyboardEvent::deleteKey), 0, 1, "ad"},
      // Mended: without its virtual key, a keypad navigation key emptied the field.
      {"keypad home without a virtual key keeps the text", &anyText, "abcd", {2, 2},
       keypad('7', 71, IKeyboardEvent::noKey), 0, 1, "abcd"},
      {"keypad end without a virtual key removes the selection", &anyText, "abcd", {1, 3},
       keypad('1', 79, IKeyboardEvent::noKey), 0, 1, "ad"},
      {"keypad 5 is typed", &anyText, "abcd", {2, 2}, keypad('5', 76, IKeyboardEvent::noKey), 0, 1,
       "ab5cd"},
      {"keypad test needs the scan-code flag", &anyText, "abcd", {2, 2}, unflaggedScanCode('7', 71),
       0, 1, "ab7cd"},

      // Mended: how far a selection may start beyond the end.
      {"selection at the reach is padded", &anyText, "abcd", {4 + reach, 4 + reach}, typed('x'), 0,
       1, "abcd" + std::string(reach, ' ') + "x"},
      {"selection beyond the reach is refused", &anyText, "abcd", {5 + reach, 5 + reach},
       typed('x'), 0, 0, "abcd"},
      {"lower bound of four billion costs nothing", &anyText, "abcd", {-1, -1}, typed('x'), 0, 0,
       "abcd"},
      {"far selection is refused for removal too", &anyText, "abcd", {-2, -1}, backspaceKey(), 0, 0,
       "abcd"},
      {"upper offset beyond the end selects to the end", &anyText, "abcd", {1, -1}, typed('x'), 0,
       1, "ax"},
      {"reversed selection of everything", &anyText, "abcd", {-1, 0}, typed('x'), 0, 1, "x"},

      // Length range: 2 to 5.
      {"up to the maximum", &letters, "abcd", {2, 2}, typed('x'), 0, 1, "abxcd"},
      {"one beyond the maximum", &letters, "abcde", {2, 2}, typed('x'), 0, 0, "abcde"},
      {"one beyond the maximum under strict", &letters, "abcde", {2, 2}, typed('x'), 1, 0, "abcde"},
      {"too long already: arrow refused", &letters, "abcdef", {2, 2}, leftArrow(), 0, 0, "abcdef"},
      {"too long already: shortening accepted", &letters, "abcdef", {2, 2}, backspaceKey(), 0, 1,
       "acdef"},
      {"below the minimum while typing", &letters, "ab", {1, 1}, backspaceKey(), 0, 1, "b"},
      {"below the minimum under strict", &letters, "ab", {1, 1}, backspaceKey(), 1, 0, "ab"},
      {"arrow over a selection judged without it", &letters, "abcd", {1, 3}, leftArrow(), 1, 1,
       "ad"},
      {"arrow over a selection refused when too short", &letters, "abc", {0, 2}, leftArrow(), 1, 0,
       "abc"},
      {"empty new text while typing", &letters, "abc", {1, 1}, bare(), 0, 1, ""},
      {"empty new text under strict", &letters, "abc", {1, 1}, bare(), 1, 0, "abc"},

      // Character set: the whole new text is tested, not only the key.
      {"character of the set", &letters, "abc", {3, 3}, typed('q'), 0, 1, "abcq"},
      {"character outside the set", &letters, "abc", {3, 3}, typed('Q'), 0, 0, "abc"},
      {"foreign character already there: arrow refused", &letters, "ab1d", {2, 2}, leftArrow(), 0,
       0, "ab1d"},
      {"foreign character already there: typing refused", &letters, "ab1d", {0, 0}, typed('a'), 0,
       0, "ab1d"},
      {"foreign character removed by backspace", &letters, "ab1d", {3, 3}, backspaceKey(), 0, 1,
       "abd"},
      {"foreign character removed by delete", &letters, "ab1d", {2, 2}, deleteKey(), 0, 1, "abd"},
      {"foreign character replaced by typing", &letters, "ab1d", {2, 3}, typed('c'), 0, 1, "abcd"},
      {"empty set passes any byte", &anyText, "ab", {1, 1}, typed('\xE9'), 0, 1, "a\xE9" "b"},

      // The length bounds are unsigned.
      {"maximum -1 is no limit", &unsignedBounds, std::string(300, 'a'), {0, 0}, typed('a'), 0, 1,
       std::string(301, 'a')},
      {"minimum -1 refuses under strict", &unsignedBounds, "abcd", {4, 4}, typed('x'), 1, 0,
       "abcd"},
  };
  // clang-format on
  expectRows(rows);
}

// findSubStrings gives the parts of the text before and after the place of the key, with the
// selection and any character that backspace or delete takes already left out. For backspace at 2
// on abcd these are a and cd, and together they make the new text; a typed character goes between
// them.
TEST(IDataValidator, FindSubStringsSplitsAndOnlyReadsTheText) {
  struct Split {
    const char* label;
    IRange selection;
    IKeyboardEvent key;
    // The text expected in front of the key, including any blanks that pad it up to a cursor
    // beyond the end.
    const char* left;
    const char* right;
  };
  // The last row differs from dataIsValid: the base validator refuses a key at {-1, -1}, while the
  // split puts the cursor at the end of the text. This is why the reach has to be tested apart
  // from the split.
  const Split splits[] = {
      {"cursor", {2, 2}, typed('x'), "ab", "cd"},
      {"backspace", {2, 2}, backspaceCharacter(), "a", "cd"},
      {"delete", {2, 2}, deleteKey(), "ab", "d"},
      {"selection ignores backspace", {1, 3}, backspaceKey(), "a", "d"},
      {"reversed selection", {3, 1}, typed('x'), "a", "d"},
      {"padded left segment", {6, 6}, typed('x'), "abcd  ", ""},
      {"out of reach is the end of the text", {-1, -1}, typed('x'), "abcd", ""},
  };
  for (const Split& split : splits) {
    SCOPED_TRACE(split.label);
    // The segments start with old text to show that they are replaced and not appended to, also
    // where the expected segment is empty.
    IString text("abcd"), left("old"), right("old");
    IKeyboardEvent event = split.key;
    anyText.findSubStrings(&text, &left, &right, event, split.selection);
    EXPECT_EQ(left, split.left);
    EXPECT_EQ(right, split.right);
    EXPECT_EQ(text, "abcd");
    // updatedData gets the same key and selection and has to leave the field's text alone too. A
    // key may still be refused at that point, and a refused key must not change the text.
    anyText.updatedData(&text, event, split.selection);
    EXPECT_EQ(text, "abcd");
  }
}

// Replacing the set affects the next key on the same object. The same event, text and cursor are
// used before and after, so the different answer comes from the set alone.
TEST(IDataValidator, ReplacedCharacterSetTakesPartInTheNextKey) {
  IDataValidator validator("abc", IRange(0, 10));
  EXPECT_EQ(validator.validCharacters(), "abc");
  IString text("ab");
  IKeyboardEvent digit = typed('1');
  // Refused, which leaves ab in place. Without that, the second call would start from another text
  // and could not give ab1.
  EXPECT_EQ(validator.dataIsValid(&text, digit, 0, IRange(2, 2)), 0);
  validator.setValidCharacters("abc1");
  EXPECT_EQ(validator.validCharacters(), "abc1");
  EXPECT_EQ(validator.dataIsValid(&text, digit, 0, IRange(2, 2)), 1);
  EXPECT_EQ(text, "ab1");
}

} // namespace
