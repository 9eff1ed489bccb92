// SPDX-License-Identifier: MIT
// Validators made from type names, judged on the keys that tell the types
// apart, and the holder that owns them.
#include "KeyRows.h"

#include "scrpanel/validate/ValidatorFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace keys;
using scrpanel::makeValidator;
using scrpanel::ValidatorHolder;
using scrpanel::ValidatorLimits;

// Feeds single keys to validators made from type names, and checks both the verdict and the holder
// that comes back. A table of rows drives the main test: each row's name and limits go to
// makeValidator, and the validator it gives judges one key typed at the end of the row's text. Two
// small helpers set just the limits a row is about and leave the rest of ValidatorLimits at its
// defaults. The other tests cover unknown names, the list of names, the numeric part of a holder
// and the handing over of ownership by move.
ValidatorLimits range(std::optional<double> minimum, std::optional<double> maximum) {
  ValidatorLimits limits;
  limits.minimum = minimum;
  limits.maximum = maximum;
  return limits;
}

ValidatorLimits lengths(std::uint32_t minimum, std::optional<std::uint32_t> maximum) {
  ValidatorLimits limits;
  limits.minimumLength = minimum;
  limits.maximumLength = maximum;
  return limits;
}

// One case of the table. `strict` goes to dataIsValid unchanged as its third argument, and
// `accepted` is the exact result expected from it.
struct Row {
  const char* type;
  ValidatorLimits limits;
  std::string text;
  IKeyboardEvent key;
  int strict;
  int accepted;
};

TEST(ValidatorFactory, EachNameMakesItsValidator) {
  // Thirty-two digits: the row using them expects an integer to refuse one more digit even when no
  // limits are given.
  const std::string long32(32, '1');
  // clang-format off
  const Row rows[] = {
      // Any text, within the lengths given.
      {"", lengths(0, 3), "ab", typed('\xC3'), 0, 1},
      {"", lengths(0, 3), "abc", typed('d'), 0, 0},
      {"", lengths(2, std::nullopt), "", typed('a'), 1, 0},
      {"", {}, std::string(1000, 'a'), typed('a'), 0, 1},
      {"alpha", {}, "ab", typed('c'), 0, 1},
      {"alpha", {}, "ab", typed('1'), 0, 0},
      {"alpha", lengths(0, 2), "ab", typed('c'), 0, 0},
      {"alnum", {}, "ab", typed('1'), 0, 1},
      {"alnum", {}, "ab", typed('-'), 0, 0},
      {"password", lengths(0, 1), "secret", typed('\x01'), 1, 1},

      // Numbers: the limits bound the value; the lengths are their own.
      {"integer", {}, "", typed('-'), 0, 1},
      {"integer", {}, "-", typed('5'), 1, 1},
      {"integer", {}, "5", typed('.'), 0, 0},
      {"integer", range(0, std::nullopt), "", typed('-'), 0, 0},
      {"integer", range(std::nullopt, 50), "", typed('-'), 0, 1},
      {"integer", range(std::nullopt, 50), "6", typed('0'), 0, 0},
      {"integer", range(10, 100), "", typed('5'), 1, 0},
      {"integer", lengths(0, 2), "12", typed('3'), 0, 1},
      {"integer", {}, long32, typed('1'), 0, 0},
      {"float", range(0.5, 99.5), "0", typed('.'), 0, 1},
      {"float", {}, "1", typed('e'), 0, 1},
      {"hex", {}, "f", typed('F'), 0, 1},
      {"hex", range(0, 255), "10", typed('0'), 0, 0},
      {"HEX", {}, "F", typed('f'), 0, 0},
      {"HEX", {}, "F", typed('F'), 0, 1},
      {"hexlower", {}, "f", typed('F'), 0, 0},
      {"hexlower", {}, "f", typed('f'), 0, 1},
      {"binary", {}, "1", typed('2'), 0, 0},
      {"binary", range(0, 5), "11", typed('0'), 0, 0},

      // Names.
      {"ip", {}, "192.168.1.25", typed('6'), 0, 0},
      {"ip", {}, "192.168.1.2", typed('5'), 1, 1},
      {"sna", {}, "", typed('1'), 0, 0},
      {"sna", {}, "NET", typed('@'), 0, 1},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("type \"") + row.type + "\", text \"" + row.text + "\"");
    ValidatorHolder holder = makeValidator(row.type, row.limits);
    // Must stop the test on failure, since the holder is dereferenced below.
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder.typeName(), row.type);
    IString text = bytes(row.text);
    IKeyboardEvent key = row.key;
    // Equal bounds at the text's length put the cursor after the last character: for "ab" both are
    // 2.
    const IRange atEnd(static_cast<std::int32_t>(row.text.size()),
                       static_cast<std::int32_t>(row.text.size()));
    // An integer of at most 50 holding "6" refuses '0' even when not strict, as 60 is already too
    // large. The strict row with 5 typed into an empty integer of 10 to 100 expects 0, as 5 is
    // below the minimum.
    EXPECT_EQ(holder->dataIsValid(&text, key, row.strict, atEnd), row.accepted);
  }
}

// Names match exactly, in case and in spaces. An empty typeName() alone does not show failure,
// because the any-text validator is made from the empty name too; test the holder itself.
TEST(ValidatorFactory, UnknownNamesGiveAnEmptyHolder) {
  for (const char* name : {"date", "Integer", "HEXLOWER", " alpha", "alpha "}) {
    SCOPED_TRACE(name);
    ValidatorHolder holder = makeValidator(name);
    EXPECT_FALSE(holder);
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(holder.typeName(), "");
  }
}

TEST(ValidatorFactory, NamesAreListedWithoutTheEmptyOne) {
  // Whole vectors are compared, so the order counts as well: a new type has to be entered here at
  // its place in the list.
  const std::vector<std::string> expected = {"alpha",  "alnum", "password", "integer",
                                             "float",  "hex",   "HEX",      "hexlower",
                                             "binary", "ip",    "sna"};
  EXPECT_EQ(scrpanel::validatorTypeNames(), expected);
  for (const std::string& name : expected)
    EXPECT_TRUE(makeValidator(name)) << name;
}

// The numeric part is there for the numeric types only, and reaches the
// same validator.
TEST(ValidatorHolder, NumericPartOfNumericTypes) {
  for (const std::string& name : scrpanel::validatorTypeNames()) {
    SCOPED_TRACE(name);
    ValidatorHolder holder = makeValidator(name, range(0, 9));
    const bool numeric = name == "integer" || name == "float" || name == "hex" || name == "HEX" ||
                         name == "hexlower" || name == "binary";
    // A mismatch must stop the test, because numeric() is dereferenced below.
    ASSERT_EQ(holder.numeric() != nullptr, numeric);
    if (!numeric)
      continue;
    EXPECT_EQ(static_cast<IDataValidator*>(holder.numeric()), holder.get());
    EXPECT_EQ(holder.numeric()->dataIsInRange("1"), 1);
    // The new range replaces the old one in the live validator: 1 lies within 0 to 9 but not
    // within 5 to 9. The text "1" means one in binary, decimal and hex alike, so the same check
    // serves all the numeric types.
    holder.numeric()->updateValidRange(IDoubleRange(5, 9));
    EXPECT_EQ(holder.numeric()->dataIsInRange("1"), 0);
  }
}

TEST(ValidatorHolder, MovesOwnership) {
  ValidatorHolder first = makeValidator("integer", range(0, 100));
  // Kept only to recognise the object after each move; the holder still owns it.
  IDataValidator* validator = first.get();
  ValidatorHolder second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(first.numeric(), nullptr);
  EXPECT_EQ(second.get(), validator);
  EXPECT_EQ(second.typeName(), "integer");

  ValidatorHolder third = makeValidator("alpha");
  third = std::move(second); // the alpha validator goes
  EXPECT_EQ(third.get(), validator);
  EXPECT_NE(third.numeric(), nullptr);
  // Assigning an empty holder gives up the integer validator, so `validator` must not be used past
  // this line.
  third = ValidatorHolder();
  EXPECT_FALSE(third);
}

} // namespace
