// SPDX-License-Identifier: MIT
#include "KeyRows.h"

#include "scrpanel/validate/NetworkValidators.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace keys;

ITcpipDataValidator tcpip;
// Takes 1 to 8 characters, the first of which may not be a digit.
ISnaDataValidator sna;

TEST(NetworkValidators, JudgeEachKey) {
  // clang-format off
  std::vector<KeyRow> rows = {
      // Whole addresses.
      {"address while typing", &tcpip, "192.168.1.", {10, 10}, typed('1'), 0, 1, "192.168.1.1"},
      {"address under strict", &tcpip, "192.168.1.", {10, 10}, typed('1'), 1, 1, "192.168.1.1"},
      {"loopback under strict", &tcpip, "127.0.0.", {8, 8}, typed('1'), 1, 1, "127.0.0.1"},
      {"fifteen characters", &tcpip, "255.255.255.25", {14, 14}, typed('5'), 1, 1,
       "255.255.255.255"},
      {"sixteenth character", &tcpip, "255.255.255.255", {15, 15}, typed('5'), 0, 0,
       "255.255.255.255"},
      {"leading zeros are decimal", &tcpip, "010.1.1.", {8, 8}, typed('1'), 1, 1, "010.1.1.1"},
      {"leading zeros do not hide 256", &tcpip, "1.1.1.025", {9, 9}, typed('6'), 0, 0, "1.1.1.025"},

      // Every number is read.
      {"256 refused at its last key", &tcpip, "25", {2, 2}, typed('6'), 0, 0, "25"},
      {"a middle number grows", &tcpip, "1.2.3.4", {2, 2}, typed('9'), 0, 1, "1.92.3.4"},
      {"a middle number out of range", &tcpip, "1.92.3.4", {2, 2}, typed('9'), 0, 0, "1.92.3.4"},
      {"the first number out of range", &tcpip, "30.1.1.1", {1, 1}, typed('0'), 0, 0, "30.1.1.1"},
      {"the last number out of range", &tcpip, "10.20.25", {8, 8}, typed('6'), 0, 0, "10.20.25"},

      // Dots.
      {"a fourth dot", &tcpip, "1.2.3.4", {7, 7}, typed('.'), 0, 0, "1.2.3.4"},
      {"a dot first", &tcpip, "", {0, 0}, typed('.'), 0, 0, ""},
      {"a dot put in front", &tcpip, "1.2.3", {0, 0}, typed('.'), 0, 0, "1.2.3"},
      {"two dots in a row", &tcpip, "1.", {2, 2}, typed('.'), 0, 0, "1."},
      {"removing a number joins two dots", &tcpip, "1.2.3", {2, 3}, deleteKey(), 0, 0, "1.2.3"},
      {"trailing dot while typing", &tcpip, "10.20.30", {8, 8}, typed('.'), 0, 1, "10.20.30."},
      {"trailing dot under strict", &tcpip, "10.20.30", {8, 8}, typed('.'), 1, 0, "10.20.30"},
      {"three numbers under strict", &tcpip, "10.20.3", {7, 7}, typed('0'), 1, 1, "10.20.30"},
      {"seven digits are one number out of range", &tcpip, "123456", {6, 6}, typed('7'), 1, 0,
       "123456"},
      {"no dot is needed under strict", &tcpip, "000000", {6, 6}, typed('1'), 1, 1, "0000001"},

      // Length 7 to 15.
      {"short address while typing", &tcpip, "1.2.", {4, 4}, typed('3'), 0, 1, "1.2.3"},
      {"short address under strict", &tcpip, "1.2.", {4, 4}, typed('3'), 1, 0, "1.2."},
      {"emptying while typing", &tcpip, "1", {1, 1}, backspaceKey(), 0, 1, ""},
      {"emptying under strict", &tcpip, "1.2.3.4", {0, 7}, deleteKey(), 1, 0, "1.2.3.4"},

      // Characters.
      {"letter", &tcpip, "1.2", {3, 3}, typed('a'), 0, 0, "1.2"},
      {"blank", &tcpip, "1.2", {3, 3}, typed(' '), 0, 0, "1.2"},
      {"minus sign", &tcpip, "1.2", {2, 2}, typed('-'), 0, 0, "1.2"},
      {"plus sign", &tcpip, "", {0, 0}, typed('+'), 0, 0, ""},

      // SNA names: letters, digits and @ # $, no digit first, 1 to 8.
      {"sna letters", &sna, "AB", {2, 2}, typed('C'), 1, 1, "ABC"},
      {"sna letter then digit", &sna, "a", {1, 1}, typed('1'), 1, 1, "a1"},
      {"sna at sign first", &sna, "NAME", {0, 0}, typed('@'), 1, 1, "@NAME"},
      {"sna hash and dollar", &sna, "#", {1, 1}, typed('$'), 0, 1, "#$"},
      {"sna lower case kept", &sna, "abc", {3, 3}, typed('d'), 0, 1, "abcd"},
      {"sna digit first", &sna, "ABC", {0, 0}, typed('1'), 0, 0, "ABC"},
      {"sna lone digit", &sna, "", {0, 0}, typed('7'), 0, 0, ""},
      {"sna ninth character", &sna, "ABCDEFGH", {8, 8}, typed('I'), 0, 0, "ABCDEFGH"},
      {"sna eighth character", &sna, "ABCDEFG", {7, 7}, typed('H'), 1, 1, "ABCDEFGH"},
      {"sna other character", &sna, "AB", {2, 2}, typed('%'), 0, 0, "AB"},
      {"sna backspace bares a digit", &sna, "A1B", {1, 1}, backspaceKey(), 0, 0, "A1B"},
      {"sna delete bares a digit", &sna, "A1B", {0, 0}, deleteKey(), 0, 0, "A1B"},
      {"sna emptying while typing", &sna, "A", {1, 1}, backspaceKey(), 0, 1, ""},
      {"sna emptying under strict", &sna, "A", {1, 1}, backspaceKey(), 1, 0, "A"},
      {"sna reversed selection duplicated text", &sna, "ABCD", {3, 1}, typed('X'), 0, 1, "AXD"},
      {"sna selection beyond reach", &sna, "ABCD", {-1, -1}, typed('X'), 0, 0, "ABCD"},
  };
  // clang-format on
  expectRows(rows);
}

// An empty set turns off more than the character test: the rules on dots and numbers go with it.
// The text ...x begins with a dot, has dots in a row and holds a letter, and is still accepted.
TEST(NetworkValidators, TcpipWithAnEmptySetTestsOnlyTheLength) {
  ITcpipDataValidator validator;
  EXPECT_EQ(validator.validCharacters(), "0123456789.");
  validator.setValidCharacters("");
  IString text("..x");
  IKeyboardEvent dot = typed('.');
  EXPECT_EQ(validator.dataIsValid(&text, dot, 0, IRange(0, 0)), 1);
  EXPECT_EQ(text, "...x");
  // The new text would have 5 characters, fewer than the 7 needed under strict, so the length test
  // stays in force.
  EXPECT_EQ(validator.dataIsValid(&text, dot, 1, IRange(0, 0)), 0); // 5 characters
  EXPECT_EQ(text, "...x");
}

// With a sign and a blank added to the set, the character test lets them through and the answer
// depends on how strtoul reads each number, with 255 as the highest accepted.
TEST(NetworkValidators, TcpipReadsNumbersOfAReplacedSetInBaseTen) {
  ITcpipDataValidator validator;
  validator.setValidCharacters("0123456789.+- ");
  // Each text has at least 7 characters, so the length test under strict decides none of the
  // cases. -2 wraps around to a huge number and is refused, while -0 stays 0. A lone + has no
  // digits, reads as 0 and is accepted.
  struct Case {
    const char* text;
    int accepted;
  };
  // strtoul skips blanks and takes a sign; a negated number wraps around.
  const Case cases[] = {{"1. 2.3.4", 1}, {"1.+2.3.4", 1}, {"1.-2.3.4", 0}, {"1.2.3. 9", 1},
                        {"1.2.3.+", 1},  {"1.2.3.-0", 1}, {"1.2.3.-1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The field holds all but the last character, and that one is typed at the end, so the judged
    // text is exactly the one in the table: for 1.2.3.+ the field starts as 1.2.3. and the key is
    // +.
    std::string text = c.text;
    IString field(text.substr(0, text.size() - 1));
    IKeyboardEvent last = typed(text.back());
    EXPECT_EQ(validator.dataIsValid(&field, last, 1, IRange(text.size() - 1, text.size() - 1)),
              c.accepted);
  }
}

// The empty set means the opposite here of what it means for the base and the address validators,
// which then let any character through.
TEST(NetworkValidators, SnaWithAnEmptySetRefusesEveryCharacter) {
  ISnaDataValidator validator;
  // The comparison includes the order in which the set is held, with L before K, so sorting either
  // string would make the test fail.
  EXPECT_EQ(validator.validCharacters(),
            "ABCDEFGHIJLKMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@#$");
  validator.setValidCharacters("");
  IString text("AB");
  IKeyboardEvent letter = typed('C');
  EXPECT_EQ(validator.dataIsValid(&text, letter, 0, IRange(2, 2)), 0);
  EXPECT_EQ(text, "AB");
  // With the whole text selected, delete leaves an empty text. That has no character to look up in
  // the set, and strict is 0, so the minimum of 1 does not count.
  IKeyboardEvent all = keys::deleteKey();
  EXPECT_EQ(validator.dataIsValid(&text, all, 0, IRange(0, 2)), 1); // the empty text passes
  EXPECT_EQ(text, "");
}

} // namespace
