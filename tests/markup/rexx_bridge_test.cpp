// SPDX-License-Identifier: MIT
// callRexx against the real interpreter, on the procedures in tests/data/rexx.
#include "scrpanel/markup/RexxBridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string procedure(const std::string& name) {
  return std::string(SCRPANEL_TEST_DATA) + "/rexx/" + name;
}

// The value of a variable, or nothing when the map lacks it.
std::optional<std::string> valueOf(VariableMap& map, const std::string& name) {
  const XVariable* variable = map.find(IString(name));
  if (!variable)
    return std::nullopt;
  return variable->value().toStdString();
}

struct Case {
  const char* label;
  const char* procedure;
  std::string specification;
  Pairs before;
  long returned;
  std::string result;
  Pairs after;                      // variables the map must hold afterwards
  std::vector<std::string> missing; // and those it must not
};

const Case cases[] = {
    // What the procedure receives (echo.rexx returns its argument).
    {"empty specification", "echo.rexx", "", {}, 0, "", {}, {}},
    {"literal words, each after one blank", "echo.rexx", "  a   b ", {}, 0, " a b", {}, {}},
    {"references with and without variables",
     "echo.rexx",
     "%a% b %c%",
     {{"a", "1"}},
     0,
     " 1 b %c%",
     {{"a", "1"}, {"c", "%c%"}},
     {}},
    {"forms of reference",
     "echo.rexx",
     "%a a% %a%b% %%",
     {{"a", "1"}, {"a%b", "2"}, {"", "3"}},
     0,
     " 1 a% 2 3",
     {},
     {"a%", "%a"}},
    {"unknown references are passed as written",
     "echo.rexx",
     "%a %%b%% %%",
     {},
     0,
     " %a %%b%% %%",
     {{"a", "%a"}, {"b", "%%b%%"}, {"", "%%"}},
     {}},
    {"value with blanks shifts the words received, not the pairing",
     "echo.rexx",
     "%a% %b%",
     {{"a", "one two"}},
     0,
     " one two %b%",
     {{"a", "one two"}, {"b", "two"}},
     {}},
    {"value kept unchanged, blanks included",
     "echo.rexx",
     "%a%",
     {{"a", "  x  y  "}},
     0,
     "   x  y  ",
     {},
     {}},

    // How the result is paired with the references.
    {"result words by specification position",
     "three_words.rexx",
     "%a% b %c%",
     {{"a", "1"}},
     0,
     "x y z",
     {{"a", "1"}, {"c", "z"}},
     {"b"}},
    {"result with fewer words than the argument specification",
     "one_word.rexx",
     "%a% %b% lit %c%",
     {},
     0,
     "only",
     {{"a", "only"}, {"b", ""}, {"c", ""}},
     {"lit"}},
    {"a name given twice keeps its first value",
     "three_words.rexx",
     "%a% %a%",
     {},
     0,
     "x y z",
     {{"a", "x"}},
     {}},
    {"no result",
     "no_result.rexx",
     "%a% %b%",
     {{"b", "kept"}},
     0,
     "",
     {{"a", ""}, {"b", "kept"}},
     {}},

    // Failed calls: the interpreter's value passes through, the result is
    // empty and the references the map lacked are added empty.
    {"missing procedure file",
     "no_such_procedure.rexx",
     "%a% %b%",
     {{"b", "kept"}},
     -3,
     "",
     {{"a", ""}, {"b", "kept"}},
     {}},
    {"syntax error", "unmatched_parenthesis.rexx", "%a%", {}, -36, "", {{"a", ""}}, {}},
    {"run-time error", "bad_arithmetic.rexx", "x %a%", {}, -41, "", {{"a", ""}}, {"x"}},
};

TEST(CallRexx, Cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    VariableMap map;
    for (const auto& [name, value] : row.before)
      map.add(XVariable(IString(name), IString(value)));
    IString result("stale");
    EXPECT_EQ(
        callRexx(IString(procedure(row.procedure)), IString(row.specification), &result, &map),
        row.returned);
    EXPECT_EQ(result.toStdString(), row.result);
    for (const auto& [name, value] : row.after)
      EXPECT_EQ(valueOf(map, name), std::optional<std::string>(value)) << "variable " << name;
    for (const auto& name : row.missing)
      EXPECT_EQ(valueOf(map, name), std::nullopt) << "variable " << name;
  }
}

// One argument, present and empty, also for an empty specification.
TEST(CallRexx, EmptySpecificationGivesOneEmptyArgument) {
  VariableMap map;
  IString result;
  EXPECT_EQ(callRexx(IString(procedure("arguments.rexx")), IString(), &result, &map), 0);
  EXPECT_EQ(result, "1 1 0");
  EXPECT_TRUE(map.isEmpty());
}

// Variables already in the map are not touched: value, previous value and
// the host's flag stay.
TEST(CallRexx, ExistingVariablesKeepTheirState) {
  VariableMap map;
  XVariable a("a", "first");
  a.setValue("second");
  a.setHasChanged(7);
  map.add(a);
  IString result;
  EXPECT_EQ(callRexx(IString(procedure("three_words.rexx")), IString("%a%"), &result, &map), 0);
  ASSERT_TRUE(map.find("a"));
  XVariable& kept = *map.find("a");
  EXPECT_EQ(kept.hasChanged(), 7);
  EXPECT_EQ(kept.value(), "second");
  EXPECT_EQ(kept.undo().value(), "first");
}

// New variables are built like any other: previous value equal, flag 0.
TEST(CallRexx, NewVariablesStartClean) {
  VariableMap map;
  IString result;
  EXPECT_EQ(callRexx(IString(procedure("three_words.rexx")), IString("%a%"), &result, &map), 0);
  ASSERT_TRUE(map.find("a"));
  XVariable& added = *map.find("a");
  EXPECT_EQ(added.hasChanged(), 0);
  EXPECT_EQ(added.undo().value(), "x");
}

TEST(CallRexx, LongArgumentsAndResults) {
  VariableMap map;
  std::string value(100000, 'v');
  map.add(XVariable("long", IString(value)));
  IString result;
  EXPECT_EQ(callRexx(IString(procedure("echo.rexx")), IString("%long% %new%"), &result, &map), 0);
  EXPECT_EQ(result.toStdString(), " " + value + " %new%");
  EXPECT_EQ(valueOf(map, "new"), std::optional<std::string>("%new%"));
}

#ifndef NDEBUG
TEST(CallRexxDeathTest, NullMapIsCaughtInDebugBuilds) {
  IString result;
  EXPECT_DEATH(callRexx(IString(procedure("echo.rexx")), IString(), &result, nullptr),
               "map must be given");
}
#endif

} // namespace
