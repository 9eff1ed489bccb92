// SPDX-License-Identifier: MIT
#include "KeyRows.h"

#include "scrpanel/validate/CharsetValidators.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace keys;

// The range is that of the text's length, 1 to 10 characters. The rows point to these validators,
// so they are shared by the whole table; the tests that replace a character set build a validator
// of their own and leave these as they are.
IAlphabeticDataValidator alphabetic(IRange(1, 10));
IAlphanumericDataValidator alphanumeric(IRange(1, 10));
// A maximum of 0 is taken literally, unlike -1, which is no limit.
IAlphabeticDataValidator nothingFits(IRange(0, 0));
IPasswordDataValidator password;

// expectRows applies each key to a copy of the row's text, so no row depends on the one before.
// The maximum counts in both modes, the minimum under strict: with ab selected, an arrow key would
// leave 0 characters and is refused. Password rows go by the key alone: {-1, -1} lies out of reach
// and is refused elsewhere, but here the x is typed at the end, giving abcdx.
TEST(CharsetValidators, JudgeEachKey) {
  // clang-format off
  std::vector<KeyRow> rows = {
      // Alphabetic: A to Z and a to z only.
      {"alphabetic upper case", &alphabetic, "ab", {2, 2}, typed('Q'), 0, 1, "abQ"},
      {"alphabetic lower case", &alphabetic, "AB", {0, 0}, typed('q'), 0, 1, "qAB"},
      {"alphabetic blank", &alphabetic, "ab", {1, 1}, typed(' '), 0, 0, "ab"},
      {"alphabetic digit", &alphabetic, "ab", {1, 1}, typed('5'), 0, 0, "ab"},
      {"alphabetic hyphen", &alphabetic, "ab", {1, 1}, typed('-'), 0, 0, "ab"},
      {"alphabetic accented letter", &alphabetic, "ab", {1, 1}, typed('\xE9'), 0, 0, "ab"},
      {"alphabetic character after z", &alphabetic, "ab", {1, 1}, typed('{'), 0, 0, "ab"},

      // Alphanumeric: letters and digits.
      {"alphanumeric letter", &alphanumeric, "a1", {2, 2}, typed('z'), 0, 1, "a1z"},
      {"alphanumeric digit", &alphanumeric, "a1", {0, 0}, typed('7'), 0, 1, "7a1"},
      {"alphanumeric blank", &alphanumeric, "a1", {1, 1}, typed(' '), 0, 0, "a1"},
      {"alphanumeric underscore", &alphanumeric, "a1", {1, 1}, typed('_'), 0, 0, "a1"},

      // Length 1 to 10.
      {"alphabetic eleventh character", &alphabetic, "abcdefghij", {10, 10}, typed('k'), 0, 0,
       "abcdefghij"},
      {"alphanumeric eleventh character", &alphanumeric, "abcde12345", {3, 3}, typed('6'), 0, 0,
       "abcde12345"},
      {"alphabetic tenth character", &alphabetic, "abcdefghi", {9, 9}, typed('j'), 1, 1,
       "abcdefghij"},
      {"emptying the field while typing", &alphabetic, "a", {1, 1}, backspaceCharacter(), 0, 1, ""},
      {"emptying the field under strict", &alphanumeric, "a", {0, 1}, deleteKey(), 1, 0, "a"},
      {"emptying the selection under strict", &alphabetic, "ab", {0, 2}, leftArrow(), 1, 0, "ab"},

      // A maximum length of 0 refuses every text but the empty one.
      {"maximum 0 refuses a character", &nothingFits, "", {0, 0}, typed('a'), 0, 0, ""},
      {"maximum 0 keeps the empty text", &nothingFits, "", {0, 0}, backspaceKey(), 0, 1, ""},
      {"maximum 0 shortens too long a text", &nothingFits, "a", {1, 1}, backspaceKey(), 0, 1, ""},

      // Password: every key is applied and accepted.
      {"password digit", &password, "ab", {2, 2}, typed('7'), 0, 1, "ab7"},
      {"password blank", &password, "ab", {1, 1}, typed(' '), 0, 1, "a b"},
      {"password control character", &password, "ab", {1, 1}, typed('\r'), 0, 1, "a\rb"},
      {"password 33rd character", &password, std::string(32, 'p'), {32, 32}, typed('p'), 0, 1,
       std::string(33, 'p')},
      {"password empty under strict", &password, "a", {1, 1}, backspaceKey(), 1, 1, ""},
      {"password backspace", &password, "abcd", {2, 2}, backspaceCharacter(), 0, 1, "acd"},
      {"password delete", &password, "abcd", {2, 2}, deleteKey(), 0, 1, "abd"},
      {"password replaces a selection", &password, "abcd", {1, 3}, typed('x'), 0, 1, "axd"},
      {"password arrow removes a selection", &password, "abcd", {1, 3}, leftArrow(), 1, 1, "ad"},
      {"password bare event empties the text", &password, "abcd", {2, 2}, bare(), 0, 1, ""},
      {"password reversed selection duplicated text", &password, "abcd", {3, 1}, typed('x'), 0, 1,
       "axd"},
      {"password selection beyond reach types at the end", &password, "abcd", {-1, -1}, typed('x'),
       0, 1, "abcdx"},
      {"password selection beyond reach backspaces at the end", &password, "abcd", {-5, -3},
       backspaceKey(), 0, 1, "abc"},
  };
  // clang-format on
  expectRows(rows);
}

// The password validator carries a character set and a length range like the others, and
// sizeIsValid answers by that range. dataIsValid asks neither: D and E are accepted although the
// set it starts with is ABC.
TEST(CharsetValidators, PasswordHoldsASetAndRangeItDoesNotConsult) {
  IPasswordDataValidator validator;
  EXPECT_EQ(validator.validCharacters(), "ABC");
  EXPECT_EQ(validator.sizeIsValid("", 1), 0);
  // The range ends at 32 characters. The 33rd is refused even without strict, yet the table above
  // has dataIsValid accept a text of 33.
  EXPECT_EQ(validator.sizeIsValid(IString(std::string(32, 'x')), 1), 1);
  EXPECT_EQ(validator.sizeIsValid(IString(std::string(33, 'x')), 0), 0);

  validator.setValidCharacters("");
  EXPECT_EQ(validator.validCharacters(), "");
  IString text("D");
  IKeyboardEvent key = typed('E');
  EXPECT_EQ(validator.dataIsValid(&text, key, 1, IRange(1, 1)), 1);
  EXPECT_EQ(text, "DE");
}

// The set is looked up at each key, so a replacement works from the next key on and needs no new
// validator. It replaces the old set and adds nothing to it.
TEST(CharsetValidators, ReplacedSetTakesPartInTheNextKey) {
  IAlphabeticDataValidator validator(IRange(0, 10));
  IString text("ab");
  IKeyboardEvent hyphen = typed('-');
  // A refused key leaves the text at ab, so the same text, event and cursor can be used again
  // after the set has changed, and the set is the only difference between the two calls.
  EXPECT_EQ(validator.dataIsValid(&text, hyphen, 0, IRange(1, 1)), 0);
  validator.setValidCharacters("ab-");
  EXPECT_EQ(validator.dataIsValid(&text, hyphen, 0, IRange(1, 1)), 1);
  EXPECT_EQ(text, "a-b");
  // At the cursor behind a-b the new text would be a-bc. The length of 4 is within 0 to 10, so the
  // refusal comes from the set.
  IKeyboardEvent letter = typed('c');
  EXPECT_EQ(validator.dataIsValid(&text, letter, 0, IRange(3, 3)), 0); // c left the set
  EXPECT_EQ(text, "a-b");
}

} // namespace
