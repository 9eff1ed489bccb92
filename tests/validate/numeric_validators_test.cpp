// SPDX-License-Identifier: MIT
#include "KeyRows.h"
#include "support/GermanLocale.h"

#include "scrpanel/validate/NumericValidators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace keys;

// The range is that of the value, both bounds included; the length limit of 32 characters is
// separate. The rows point to these validators, so tests that change a set or a range use their
// own.
IIntegerDataValidator integer0to100(IDoubleRange(0, 100));
// Every value in the range starts with a digit that is out of range itself, so 1 is accepted while
// typing because 10 to 19 can follow. 150 is refused: more digits make it larger still.
IIntegerDataValidator integer10to100(IDoubleRange(10, 100));
IIntegerDataValidator integerAnyValue(IDoubleRange(7, 7)); // equal bounds: no value test
// 1e31 is a 1 and 31 zeros, 32 characters, so a text on its way there just fits the length limit.
IIntegerDataValidator integerFrom1e31(IDoubleRange(1e31, 2e31));
// The smallest value has 33 characters, one more than the limit, so no first digit can lead into
// the range and even 1 is refused.
IIntegerDataValidator integerFrom1e32(IDoubleRange(1e32, 2e32));
// The bounds are reversed and the range holds nothing, so there is no value that a first digit
// could grow into.
IIntegerDataValidator integerEmptyRange(IDoubleRange(100, 10));
// strtod stops at the first character it cannot use: 1.2.3 reads as 1.2 and 1e as 1, both in
// range, and a lone minus or e reads as 0. 1e2 is 100 and refused.
IFloatDataValidator float10(IDoubleRange(-10, 10));
// A lone minus reads as 0, which is out of range: it passes while typing, as the start of a
// negative number, and fails under strict. -5 can become -50, but -1. stays above -2 and cannot
// reach -10.
IFloatDataValidator floatNegative(IDoubleRange(-100, -10));
IHexDataValidator hex(IDoubleRange(0, 255));
// 16 is 10 in hexadecimal, so the digit 1 is below the range but can grow into 10 to 1F. 100 is
// 256, one past the top.
IHexDataValidator hexFrom16(IDoubleRange(16, 255));
IUppercaseHexDataValidator upperHex(IDoubleRange(0, 255), 0);
ILowercaseHexDataValidator lowerHex(IDoubleRange(0, 255), 1);
IBinaryDataValidator binary(IDoubleRange(0, 5));
// 4 and 5 are 100 and 101, so 1 is a start of both. 11 is refused at 3, below the range, as
// another digit makes it 6 or 7.
IBinaryDataValidator binaryFrom4(IDoubleRange(4, 5));
// The blank belongs to the set, so "1 " passes the character test. It is not a number that more
// digits could continue, though, so it gets the plain value test: 1 is below 10 and is refused.
INumericDataValidator decimalWithBlank("0123456789 ", IDoubleRange(10, 100));
// 0.7 can become 0.75, while 0.4 stays below 0.5 whatever digits follow. Behind 31 zeros a point
// would be the 32nd character and leave no room for another digit, so it is refused.
IFloatDataValidator floatHalfTo99(IDoubleRange(0.5, 99.5));
// 1 can become 10, but 1. stays below 2. An exponent is not counted as a way into the range, so 1e
// is refused although 1e1 would be 10.
IFloatDataValidator float10to100(IDoubleRange(10, 100));
// 0.2 covers 0.20 up to 0.3 and so contains the range; 0.3 is already past its top.
IFloatDataValidator floatTenths(IDoubleRange(0.25, 0.26));
// 1.5e29 has 30 digits, more than a double holds exactly. 15 and 27 zeros lack one digit, and one
// more zero gives the lower bound itself, so the comparison has to allow for rounding.
IFloatDataValidator float30Digits(IDoubleRange(1.5e29, 1.6e29));
// The upper bound is infinite, but the lower one needs 301 digits, far more than 32 characters, so
// the first digit is refused.
IFloatDataValidator floatToInfinity(IDoubleRange(1e300, HUGE_VAL));
// The allowance for rounding has to fit the bound next to the value. Scaled by 1e20 it would let
// 500 pass beside a top of 100.
IIntegerDataValidator integerFromMinus1e20(IDoubleRange(-1e20, 100));
// .9 and further nines approach 1 without reaching it. An allowance scaled by 1e15 instead of 1
// would accept it.
IFloatDataValidator float1to1e15(IDoubleRange(1, 1e15));
// The lower bound is below zero, so a minus is accepted as the first character, also when it is
// put in front of digits already there. With 0 to 100 the same key is refused.
IIntegerDataValidator integerFromMinus50(IDoubleRange(-50, 50));
// -1 can become -10 to -19. -6 is above the range, and another digit takes it to -60 or below,
// past the other end.
IIntegerDataValidator integerMinus50toMinus10(IDoubleRange(-50, -10));
// The set holds digits alone. The minus is accepted because the range reaches below zero, so it
// does not have to be part of the set.
INumericDataValidator decimalFromMinus5("0123456789", IDoubleRange(-5, 5));

// As long as a text may be. The row for the 32nd character starts from this text less one digit.
const std::string digits32(32, '1');

// While typing, a value out of range is still accepted if further characters, within 32 in all,
// can bring it into the range. Under strict the value has to be in range as it stands, so most
// texts on the way are tried with strict 0. A letter already in the text refuses a good digit,
// because the character test covers the whole new text. A refused key has to leave the text as it
// was, which expectRows checks for every row.
TEST(NumericValidators, JudgeEachKey) {
  // clang-format off
  std::vector<KeyRow> rows = {
      // Integer, 0 to 100: every prefix in range.
      {"integer first digit", &integer0to100, "", {0, 0}, typed('1'), 0, 1, "1"},
      {"integer second digit", &integer0to100, "1", {1, 1}, typed('5'), 0, 1, "15"},
      {"integer out of range", &integer0to100, "15", {2, 2}, typed('0'), 0, 0, "15"},
      {"integer upper bound", &integer0to100, "10", {2, 2}, typed('0'), 1, 1, "100"},
      {"integer minus sign", &integer0to100, "5", {0, 0}, typed('-'), 0, 0, "5"},
      {"integer decimal point", &integer0to100, "5", {1, 1}, typed('.'), 0, 0, "5"},
      {"integer letter in the text", &integer0to100, "5x", {0, 0}, typed('1'), 0, 0, "5x"},
      {"emptying while typing", &integer0to100, "5", {1, 1}, backspaceKey(), 0, 1, ""},
      {"emptying under strict", &integer0to100, "5", {1, 1}, backspaceKey(), 1, 0, "5"},
      {"33rd character", &integerAnyValue, digits32, {32, 32}, typed('1'), 0, 0, digits32},
      {"32nd character", &integerAnyValue, digits32.substr(1), {0, 0}, typed('1'), 0, 1, digits32},

      // Mended: with 10 to 100 the first digit of every value was refused.
      {"value that cannot be typed: first digit", &integer10to100, "", {0, 0}, typed('1'), 0, 1,
       "1"},
      {"value that cannot be typed: second digit", &integer10to100, "1", {1, 1}, typed('5'), 0, 1,
       "15"},
      {"value that cannot be typed: beyond every continuation", &integer10to100, "15", {2, 2},
       typed('0'), 0, 0, "15"},
      {"value that cannot be typed: first digit under strict", &integer10to100, "", {0, 0},
       typed('1'), 1, 0, ""},
      {"value that cannot be typed: leading zero", &integer10to100, "", {0, 0}, typed('0'), 0, 1,
       "0"},
      {"digit typed in front of the others", &integer10to100, "1", {0, 0}, typed('0'), 0, 1, "01"},
      {"in range under strict", &integer10to100, "1", {1, 1}, typed('5'), 1, 1, "15"},
      {"continuation within 32 characters", &integerFrom1e31, "", {0, 0}, typed('1'), 0, 1, "1"},
      {"continuation would need 33 characters", &integerFrom1e32, "", {0, 0}, typed('1'), 0, 0, ""},
      {"an empty range has no continuation", &integerEmptyRange, "", {0, 0}, typed('5'), 0, 0, ""},
      {"text of another shape gets the plain value test", &decimalWithBlank, "1", {1, 1},
       typed(' '), 0, 0, "1"},

      // Equal bounds switch the value test off, not the character test.
      {"equal bounds: any value", &integerAnyValue, "12", {2, 2}, typed('3'), 1, 1, "123"},
      {"equal bounds: characters still tested", &integerAnyValue, "12", {2, 2}, typed('a'), 0, 0,
       "12"},

      // Float, -10 to 10: strtod reads the longest number at the front.
      {"float lone minus reads as 0", &float10, "", {0, 0}, typed('-'), 0, 1, "-"},
      {"float negative digit", &float10, "-", {1, 1}, typed('5'), 0, 1, "-5"},
      {"float out of range", &float10, "-5", {2, 2}, typed('0'), 0, 0, "-5"},
      {"float second decimal point", &float10, "1.2.", {4, 4}, typed('3'), 1, 1, "1.2.3"},
      {"float dangling exponent", &float10, "1", {1, 1}, typed('e'), 0, 1, "1e"},
      {"float lone exponent letter", &float10, "", {0, 0}, typed('e'), 1, 1, "e"},
      {"float exponent out of range", &float10, "1e", {2, 2}, typed('2'), 0, 0, "1e"},
      {"float letter", &float10, "1", {1, 1}, typed('x'), 0, 0, "1"},

      // Mended: with -100 to -10 the lone minus sign was refused.
      {"value that cannot be typed: lone minus", &floatNegative, "", {0, 0}, typed('-'), 0, 1, "-"},
      {"value that cannot be typed: lone minus under strict", &floatNegative, "", {0, 0},
       typed('-'), 1, 0, ""},
      {"value that cannot be typed: negative first digit", &floatNegative, "-", {1, 1}, typed('5'),
       0, 1, "-5"},
      {"negative range: in range", &floatNegative, "-5", {2, 2}, typed('0'), 1, 1, "-50"},
      {"negative range: beyond every continuation", &floatNegative, "-50", {3, 3}, typed('0'), 0, 0,
       "-50"},
      {"negative range: positive digit", &floatNegative, "", {0, 0}, typed('5'), 0, 0, ""},
      {"negative range: plus sign", &floatNegative, "", {0, 0}, typed('+'), 0, 0, ""},
      {"negative range: -1. cannot reach -10", &floatNegative, "-1", {2, 2}, typed('.'), 0, 0,
       "-1"},
      {"negative range: -1 and more digits can", &floatNegative, "-", {1, 1}, typed('1'), 0, 1,
       "-1"},

      // Mended: a float range that excludes the small values refused the
      // decimal point, so 0.75 in 0.5 to 99.5 came out as 075.
      {"point after 0 on the way to 0.75", &floatHalfTo99, "0", {1, 1}, typed('.'), 0, 1, "0."},
      {"0.7 on the way to 0.75", &floatHalfTo99, "0.", {2, 2}, typed('7'), 0, 1, "0.7"},
      {"0.75 in range", &floatHalfTo99, "0.7", {3, 3}, typed('5'), 1, 1, "0.75"},
      {"lone point on the way to .5", &floatHalfTo99, "", {0, 0}, typed('.'), 0, 1, "."},
      {"0.4 cannot reach 0.5", &floatHalfTo99, "0.", {2, 2}, typed('4'), 0, 0, "0."},
      {"0.0 has no continuation into the range", &floatHalfTo99, "0.", {2, 2}, typed('0'), 0, 0,
       "0."},
      {"0. under strict is 0, out of range", &floatHalfTo99, "0", {1, 1}, typed('.'), 1, 0, "0"},
      {"99.5 then 9 is past the top", &floatHalfTo99, "99.5", {4, 4}, typed('9'), 0, 0, "99.5"},
      {"1. cannot start 10 to 100", &float10to100, "1", {1, 1}, typed('.'), 0, 0, "1"},
      {"1 can start 10 to 100", &float10to100, "", {0, 0}, typed('1'), 0, 1, "1"},
      {"no exponent in a continuation", &float10to100, "1", {1, 1}, typed('e'), 0, 0, "1"},
      {"a second point is no number being typed", &floatHalfTo99, "0.", {2, 2}, typed('.'), 0, 0,
       "0."},
      {"narrow range: 0.25 reached digit by digit", &floatTenths, "0.2", {3, 3}, typed('5'), 0, 1,
       "0.25"},
      {"narrow range: 0.3 is beyond it", &floatTenths, "0.", {2, 2}, typed('3'), 0, 0, "0."},
      {"a 30-digit bound is not missed by a rounding", &float30Digits,
       "15" + std::string(26, '0'), {28, 28}, typed('0'), 0, 1, "15" + std::string(27, '0')},
      {"an infinite bound still needs the digits", &floatToInfinity, "", {0, 0}, typed('1'), 0, 0,
       ""},
      // Mended: the allowance for roundings near one bound was scaled by the
      // other, far larger one, and let through texts that never come into
      // the range.
      {"a far lower bound does not widen the top", &integerFromMinus1e20, "50", {2, 2},
       typed('0'), 0, 0, "50"},
      {"a far lower bound: the top itself", &integerFromMinus1e20, "10", {2, 2}, typed('0'), 0, 1,
       "100"},
      {"a far upper bound does not widen the bottom", &float1to1e15, ".", {1, 1}, typed('9'), 0, 0,
       "."},
      {"a far upper bound: on the way to the bottom", &float1to1e15, "", {0, 0}, typed('1'), 0, 1,
       "1"},
      {"float continuation would need 33 characters", &floatHalfTo99, std::string(31, '0'),
       {31, 31}, typed('.'), 0, 0, std::string(31, '0')},

      // Mended: an integer range below zero could never be typed.
      {"integer minus while the range reaches below zero", &integerFromMinus50, "", {0, 0},
       typed('-'), 0, 1, "-"},
      {"integer negative value", &integerFromMinus50, "-", {1, 1}, typed('5'), 1, 1, "-5"},
      {"integer negative value out of range", &integerFromMinus50, "-5", {2, 2}, typed('1'), 0, 0,
       "-5"},
      {"integer minus in front of digits", &integerFromMinus50, "5", {0, 0}, typed('-'), 0, 1,
       "-5"},
      {"integer second minus", &integerFromMinus50, "-", {1, 1}, typed('-'), 0, 0, "-"},
      {"integer minus after a digit", &integerFromMinus50, "5", {1, 1}, typed('-'), 0, 0, "5"},
      {"integer plus stays refused", &integerFromMinus50, "", {0, 0}, typed('+'), 0, 0, ""},
      {"integer all-negative range: -1 on the way to -10", &integerMinus50toMinus10, "-", {1, 1},
       typed('1'), 0, 1, "-1"},
      {"integer all-negative range: -6 cannot reach it", &integerMinus50toMinus10, "-", {1, 1},
       typed('6'), 0, 0, "-"},
      {"integer all-negative range: positive digit", &integerMinus50toMinus10, "", {0, 0},
       typed('5'), 0, 0, ""},
      {"decimal validator below zero takes the minus too", &decimalFromMinus5, "", {0, 0},
       typed('-'), 0, 1, "-"},

      // Hexadecimal, 0 to 255.
      {"hex FF", &hex, "F", {1, 1}, typed('F'), 1, 1, "FF"},
      {"hex mixed case", &hex, "f", {1, 1}, typed('F'), 0, 1, "fF"},
      {"hex 100 is 256", &hex, "10", {2, 2}, typed('0'), 0, 0, "10"},
      {"hex letter beyond F", &hex, "1", {1, 1}, typed('g'), 0, 0, "1"},
      {"upper-case hex refuses f", &upperHex, "F", {1, 1}, typed('f'), 0, 0, "F"},
      {"upper-case hex takes F", &upperHex, "F", {1, 1}, typed('F'), 0, 1, "FF"},
      {"lower-case hex refuses F", &lowerHex, "f", {1, 1}, typed('F'), 0, 0, "f"},
      {"lower-case hex takes f", &lowerHex, "f", {1, 1}, typed('f'), 0, 1, "ff"},
      {"value that cannot be typed: hex first digit", &hexFrom16, "", {0, 0}, typed('1'), 0, 1,
       "1"},
      {"hex first digit under strict", &hexFrom16, "", {0, 0}, typed('1'), 1, 0, ""},
      {"hex beyond every continuation", &hexFrom16, "10", {2, 2}, typed('0'), 0, 0, "10"},

      // Binary, 0 to 5.
      {"binary 101 is 5", &binary, "10", {2, 2}, typed('1'), 1, 1, "101"},
      {"binary 110 is 6", &binary, "11", {2, 2}, typed('0'), 0, 0, "11"},
      {"binary digit 2", &binary, "1", {1, 1}, typed('2'), 0, 0, "1"},
      {"value that cannot be typed: binary first digit", &binaryFrom4, "", {0, 0}, typed('1'), 0, 1,
       "1"},
      {"binary 11 cannot grow into 4 or 5", &binaryFrom4, "1", {1, 1}, typed('1'), 0, 0, "1"},
  };
  // clang-format on
  expectRows(rows);
}

// With an empty set, 999x is accepted under strict, though it holds a letter and 999 is above 100.
// Anyone who clears the set gives up the range along with it.
TEST(NumericValidators, EmptySetSkipsTheCharacterAndValueTests) {
  IIntegerDataValidator validator(IDoubleRange(0, 100));
  validator.setValidCharacters("");
  IString text("999");
  IKeyboardEvent letter = typed('x');
  EXPECT_EQ(validator.dataIsValid(&text, letter, 1, IRange(3, 3)), 1);
  EXPECT_EQ(text, "999x");
  // The text already has the full 32 characters, so any typed character makes 33.
  IString full(digits32.c_str());
  EXPECT_EQ(validator.dataIsValid(&full, letter, 0, IRange(0, 0)), 0); // the length still counts
  EXPECT_EQ(full, digits32.c_str());
}

// updateValidRange knows nothing of the field's text. A text that has fallen out of range stays
// until a key comes, and then the new text is judged, not the old one.
TEST(NumericValidators, UpdatedRangeJudgesTheNextKeyOnly) {
  IIntegerDataValidator validator(IDoubleRange(0, 100));
  IString text("50");
  validator.updateValidRange(IDoubleRange(0, 9));
  EXPECT_EQ(text, "50"); // the field's text is not re-judged
  IKeyboardEvent five = typed('5');
  // The new text would be 505, above 9. The refusal keeps 50, which the backspace below starts
  // from.
  EXPECT_EQ(validator.dataIsValid(&text, five, 1, IRange(2, 2)), 0);
  IKeyboardEvent backspace = backspaceKey();
  // 50 is out of range itself, but what counts is the 5 that is left, so the user can get back
  // into the new range by deleting.
  EXPECT_EQ(validator.dataIsValid(&text, backspace, 1, IRange(2, 2)), 1);
  EXPECT_EQ(text, "5");
  validator.updateValidRange(IDoubleRange(3, 3)); // equal bounds: no value test
  EXPECT_EQ(validator.dataIsValid(&text, five, 1, IRange(1, 1)), 1);
  EXPECT_EQ(text, "55");
}

// dataIsInRange is called directly here, without the character, length and continuation tests that
// dataIsValid adds. What it shows is the conversion of each class and the comparison with the
// range.
TEST(NumericValidators, ConversionsOfDataIsInRange) {
  IHexDataValidator hexValues(IDoubleRange(255, 256));
  EXPECT_EQ(hexValues.dataIsInRange("FF"), 1);
  EXPECT_EQ(hexValues.dataIsInRange("ff"), 1);
  // Read as hexadecimal this is 257, one past the top; read as decimal, 101 would be below the
  // range.
  EXPECT_EQ(hexValues.dataIsInRange("101"), 0);
  // Equal bounds are compared like any others here, and 110, which is 6, is refused. It is
  // dataIsValid that skips the value test for them.
  IBinaryDataValidator binaryValues(IDoubleRange(5, 5));
  EXPECT_EQ(binaryValues.dataIsInRange("101"), 1);
  EXPECT_EQ(binaryValues.dataIsInRange("0101"), 1);
  EXPECT_EQ(binaryValues.dataIsInRange("110"), 0);
  IFloatDataValidator floats(IDoubleRange(-0.5, 0.5));
  // strtod skips the blanks in front and stops at the x, so the value is -0.25.
  EXPECT_EQ(floats.dataIsInRange("  -0.25xyz"), 1);
  EXPECT_EQ(floats.dataIsInRange("x"), 1); // unreadable counts as 0.0
  // 5e-1 is exactly the upper bound, 0.5, which belongs to the range.
  EXPECT_EQ(floats.dataIsInRange("5e-1"), 1);
  EXPECT_EQ(floats.dataIsInRange("6e-1"), 0);
}

// A host's own conversion, reached through the virtual table.
class EvenNumbers : public INumericDataValidator {
public:
  // The range is wide on purpose: 12 and 122 both lie in 0 to 1000, so a refusal of one of them
  // has to come from the override.
  EvenNumbers() : INumericDataValidator("0123456789", IDoubleRange(0, 1000)) {}
  // Looks at the number of characters, not at the value, so its answers cannot be mistaken for
  // those of the base class.
  int dataIsInRange(IString text) override { return text.length() % 2 == 0 ? 1 : 0; }
};

TEST(NumericValidators, ValueTestGoesThroughTheVirtualTable) {
  EvenNumbers validator;
  // The call goes through the base class, as in a host that knows no more than the base type. Were
  // dataIsInRange not virtual, the override would be passed over and 122 accepted.
  INumericDataValidator& numeric = validator;
  IString text("1");
  IKeyboardEvent digit = typed('2');
  // strict is 1, so the answer of dataIsInRange stands and is not softened by a possible
  // continuation. 12 has two characters and passes.
  EXPECT_EQ(numeric.dataIsValid(&text, digit, 1, IRange(1, 1)), 1);
  EXPECT_EQ(text, "12");
  // 122 has three characters and is refused by the override, though it is within 0 to 1000.
  EXPECT_EQ(numeric.dataIsValid(&text, digit, 1, IRange(2, 2)), 0);
  EXPECT_EQ(text, "12");
}

// The same answers under a German locale, whose decimal separator is a
// comma: the texts are read in the C locale.
TEST(NumericValidators, NumbersIgnoreTheLocale) {
  // Declared before the validators and the rows and kept to the end of the test, so that the
  // direct calls and the keystrokes are both judged under it.
  scrpanel::test::GermanLocale german;
  // The locale may not be installed on the machine; the test is then skipped with the reason and
  // does not count as failed.
  if (!german.active())
    GTEST_SKIP() << german.whyNot();
  // The range is chosen so that a misread point changes the answer: with a comma as separator, 2.5
  // would be read up to the point, as 2, and accepted. In the rows below, 0.7 would likewise read
  // as 0, below the 0.5 that its range starts at.
  IFloatDataValidator oneToTwo(IDoubleRange(1, 2));
  EXPECT_EQ(oneToTwo.dataIsInRange("2.5"), 0);
  EXPECT_EQ(oneToTwo.dataIsInRange("1.5"), 1);
  EXPECT_EQ(oneToTwo.dataIsInRange("1,5"), 1); // reads as 1, as in the C locale
  // clang-format off
  std::vector<KeyRow> rows = {
      {"2.5 is beyond 1 to 2", &oneToTwo, "2.", {2, 2}, typed('5'), 1, 0, "2."},
      {"1.5 lies in 1 to 2", &oneToTwo, "1.", {2, 2}, typed('5'), 1, 1, "1.5"},
      {"0.75 typed digit by digit", &floatHalfTo99, "0.", {2, 2}, typed('7'), 0, 1, "0.7"},
      {"hex FF", &hex, "F", {1, 1}, typed('F'), 1, 1, "FF"},
  };
  // clang-format on
  expectRows(rows);
}

} // namespace
