// SPDX-License-Identifier: MIT
#include "scrpanel/model/XVariable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers "?" for a missing name, which keeps it distinct from a variable whose value is empty.
IString valueOf(VariableMap& map, const IString& name) {
  const XVariable* variable = map.find(name);
  return variable ? variable->value() : IString("?");
}

TEST(XVariable, UndoExchangesValueAndPreviousValue) {
  XVariable variable("v", "A");
  EXPECT_EQ(variable.value(), "A");
  variable.undo();
  EXPECT_EQ(variable.value(), "A"); // value and previous start equal

  // setValue changes only the value: now it is "B" with previous "A". Each undo swaps the two.
  variable.setValue("B");
  EXPECT_EQ(variable.undo().value(), "A");
  EXPECT_EQ(variable.undo().value(), "B"); // a second undo undoes the first
  variable.undo();                         // value A, previous B
  variable.setValue("C");                  // setValue leaves previous alone
  // Before this call the value is "C" and the previous one still "B", so two undos give "B" and
  // then "C".
  EXPECT_EQ(variable.undo().value(), "B");
  EXPECT_EQ(variable.undo().value(), "C");
}

TEST(XVariable, FlagAndValidityAreTheHostsBusiness) {
  XVariable variable;
  EXPECT_EQ(variable.value(), "");
  EXPECT_EQ(variable.hasChanged(), 0);
  // The flag is stored as given, not reduced to 0 or 1, and the setter answers the variable so
  // calls can be chained.
  EXPECT_EQ(variable.setHasChanged(5).hasChanged(), 5);
  EXPECT_EQ(variable.isValid("", 0), 1);
  EXPECT_EQ(variable.isValid("anything", -3), 1);
}

TEST(XVariable, CopiesCarryPreviousValueAndFlag) {
  XVariable original("v", "A");
  original.setValue("B");
  original.setHasChanged(1);
  XVariable copy = original;
  EXPECT_EQ(copy.hasChanged(), 1);
  // Reaching "A" shows that the previous value was copied too, not started afresh from the current
  // "B".
  EXPECT_EQ(copy.undo().value(), "A");
}

TEST(VariableMap, NamesAreExactAndTheFirstVariableOfANameStays) {
  VariableMap map;
  EXPECT_EQ(map.add(XVariable("host", "a")), 1);
  EXPECT_EQ(map.add(XVariable("HOST", "b")), 1);
  // A duplicate is refused with 0 and the first value stays. Names aren't folded, unlike attribute
  // names, so "HOST" is a separate entry.
  EXPECT_EQ(map.add(XVariable("host", "c")), 0);
  EXPECT_EQ(map.add(XVariable("", "empty name")), 1);
  EXPECT_EQ(map.numberOfElements(), 3u);
  EXPECT_EQ(valueOf(map, "host"), "a");
  EXPECT_EQ(valueOf(map, "HOST"), "b");
  EXPECT_EQ(valueOf(map, ""), "empty name");
  EXPECT_EQ(valueOf(map, "host "), "?");
  std::vector<std::string> names; // the walk, through the name accessor
  // The walk is in byte order: the empty name first, then 'H' (0x48) before 'h' (0x68).
  for (const XVariable& variable : map)
    names.emplace_back(variable.name().view());
  EXPECT_EQ(names, (std::vector<std::string>{"", "HOST", "host"}));
}

TEST(VariableMap, TheGlobalMapExistsAndStartsEmpty) {
  EXPECT_EQ(variableMap.numberOfElements(), 0u);
  variableMap.add(XVariable("x", "1"));
  EXPECT_EQ(valueOf(variableMap, "x"), "1");
  // The map is global, so anything left in it would be seen by other tests in the same process,
  // and by a repeat of this one.
  variableMap.removeAll();
}

} // namespace
