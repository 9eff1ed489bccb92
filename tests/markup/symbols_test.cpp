// SPDX-License-Identifier: MIT
#include "scrpanel/markup/Symbols.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Sets environment variables for one case and removes them afterwards. The
// names all start with SCRPANEL_TEST_ so that no real variable interferes.
class ScopedEnvironment {
public:
  explicit ScopedEnvironment(const Pairs& entries) {
    for (const auto& [name, value] : entries) {
      setenv(name.c_str(), value.c_str(), 1);
      names_.push_back(name);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& name : names_)
      unsetenv(name.c_str());
  }

private:
  std::vector<std::string> names_;
};

VariableMap mapOf(const Pairs& variables) {
  VariableMap map;
  for (const auto& [name, value] : variables)
    map.add(XVariable(IString(name), IString(value)));
  return map;
}

// Large results are compared with this, so that a failure does not print
// megabytes.
::testing::AssertionResult sameText(const std::string& actual, const std::string& expected) {
  if (actual == expected)
    return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
    ++at;
  return ::testing::AssertionFailure()
         << "lengths " << actual.size() << " and " << expected.size() << ", first difference at "
         << at << ": '" << actual.substr(at, 40) << "' instead of '" << expected.substr(at, 40)
         << "'";
}

std::string substituted(const std::string& text, VariableMap& map) {
  IString resolved(text);
  processSymbols(&resolved, &map);
  return resolved.toStdString();
}

struct Case {
  const char* label;
  std::string text;
  Pairs variables;
  Pairs environment;
  std::string expected;
};

const Pairs home{{"SCRPANEL_TEST_HOME", "/home/t"}};

const Case cases[] = {
    // Nothing to do.
    {"plain text comes back unchanged",
     "plain text, nothing to do",
     {},
     {},
     "plain text, nothing to do"},
    {"empty text", "", {}, {}, ""},

    // Lookup order and the two missing answers.
    {"variable", "Hello %user%", {{"user", "Ann"}}, {}, "Hello Ann"},
    {"empty variable", "Hello %user%", {{"user", ""}}, {}, "Hello (empty)"},
    {"neither variable nor environment", "[%SCRPANEL_TEST_UNSET%]", {}, {}, "[(not_defined)]"},
    {"environment only", "%SCRPANEL_TEST_HOME%", {}, home, "/home/t"},
    {"environment in upper case", "%scrpanel_Test_home%", {}, home, "/home/t"},
    {"empty environment value is kept empty",
     "[%SCRPANEL_TEST_EMPTY%]",
     {},
     {{"SCRPANEL_TEST_EMPTY", ""}},
     "[]"},
    {"variable wins over environment",
     "%SCRPANEL_TEST_HOME%",
     {{"SCRPANEL_TEST_HOME", "var"}},
     home,
     "var"},
    {"map lookup uses the name unedited",
     "%scrpanel_test_home%",
     {{"scrpanel_test_home", "var"}},
     home,
     "var"},
    {"map lookup is case-sensitive",
     "%SCRPANEL_TEST_HOME%",
     {{"scrpanel_test_home", "var"}},
     home,
     "/home/t"},
    {"empty name", "%%", {}, {}, "(not_defined)"},
    {"empty name as a variable", "[%%]", {{"", "E"}}, {}, "[E]"},
    {"name with an equals sign is no environment name",
     "%SCRPANEL_TEST_HOME=x%",
     {},
     {{"SCRPANEL_TEST_HOME", "x=y"}},
     "(not_defined)"},

    // Pairing of percent signs.
    {"lone percent sign stays", "100% sure", {}, {}, "100% sure"},
    {"first two signs pair, blanks kept", "100% of %x%", {{"x", "5"}}, {}, "100(not_defined)x%"},
    {"name keeps its blanks", "% user %", {{"user", "Ann"}}, {}, "(not_defined)"},
    {"only a percent sign", "%", {}, {}, "%"},
    {"three percent signs", "%%%", {}, {}, "(not_defined)%"},
    {"percent in a value pairs with the next one",
     "%pct% and %user%",
     {{"pct", "50%"}, {"user", "Ann"}},
     {},
     "50(not_defined)user%"},
    {"percent at the end of a value stays", "%v%!", {{"v", "x%"}}, {}, "x%!"},

    // Replacements are scanned again.
    {"value that is a reference", "[%A%]", {{"A", "%B%"}, {"B", "x"}}, {}, "[x]"},
    {"value that refers to the environment",
     "<%A%>",
     {{"A", "~%scrpanel_test_home%"}},
     home,
     "<~/home/t>"},
    {"value that opens a name the text closes",
     "%A%_HOME%",
     {{"A", "%SCRPANEL_TEST"}},
     home,
     "/home/t"},

    // Entities.
    {"every entity in table order",
     "&lt;&lt.&gt;&gt.&amp;&amp.&quot;&quot.&rbl;&rbl.&pct;&pct.&accel.&accel;",
     {},
     {},
     "<<>>&&\"\"  %%~~"},
    {"percent entities are not substituted", "&pct;user&pct;", {{"user", "Ann"}}, {}, "%user%"},
    {"both forms", "&lt.b&gt;", {}, {}, "<b>"},
    {"case matters", "&LT;&Lt;", {}, {}, "&LT;&Lt;"},
    {"amp before lt is not rescanned", "&amp;lt;", {}, {}, "&lt;"},
    {"amp before rbl is seen by the later pass", "&amp;rbl;", {}, {}, " "},
    {"amp before quot is seen by the later pass", "&amp;quot;", {}, {}, "\""},
    {"amp produced by its own pass stays", "&amp;amp;", {}, {}, "&amp;"},
    {"accelerator, semicolon form", "&accel;F", {}, {}, "~F"},
    {"accelerator, full-stop form", "&accel.F", {}, {}, "~F"},
    {"entities in values are replaced", "%v%", {{"v", "a&lt;b"}}, {}, "a<b"},
    {"lone and unknown ampersands stay", "a & b &unknown; &lt &", {}, {}, "a & b &unknown; &lt &"},

    // Bytes that are not plain ASCII.
    {"bytes above 127", "\xe9%n\xe9m%\xff", {{"n\xe9m", "\x80\xfe"}}, {}, "\xe9\x80\xfe\xff"},
    {"NUL bytes in text, name and value", "a\0%x\0y%b"s, {{"x\0y"s, "v\0w"s}}, {}, "a\0v\0wb"s},
    {"name with a NUL is no environment name",
     "%SCRPANEL_TEST_HOME\0%"s,
     {},
     home,
     "(not_defined)"},

    // Self reference: the inner reference is left as written.
    {"small cycle", "[%A%]", {{"A", "%A%"}}, {}, "[%A%]"},
    {"cycle through two names", "[%A%]", {{"A", "%B%"}, {"B", "%A%"}}, {}, "[%A%]"},
    {"cycle with text around it", "[%A%]", {{"A", "(%B%)"}, {"B", "<%A%>"}}, {}, "[(<%A%>)]"},
    {"growing cycle", "%A%", {{"A", "%A%%A%"}}, {}, "%A%%A%"},
    {"cycle through the environment",
     "%SCRPANEL_TEST_LOOP%",
     {},
     {{"SCRPANEL_TEST_LOOP", "%scrpanel_test_loop%"}},
     "%scrpanel_test_loop%"},
    // A name closed by a sign from outside the expansion is a new reference.
    {"value that reopens its own name", "%A%%", {{"A", "x%A"}}, {}, "xx%A"},
    {"value whose name is extended by the text", "%A%B%", {{"A", "%A"}}, {}, "(not_defined)"},
};

TEST(ProcessSymbols, Cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    ScopedEnvironment environment(row.environment);
    VariableMap map = mapOf(row.variables);
    EXPECT_EQ(substituted(row.text, map), row.expected);
  }
}

// The substitution as plain rewriting: replace the first pair of percent
// signs and search again from the start. Gives up after `steps`.
std::optional<std::string> straightforward(std::string text, const Pairs& variables, int steps) {
  for (; steps > 0; --steps) {
    std::size_t open = text.find('%');
    if (open == std::string::npos)
      return text;
    std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos)
      return text;
    std::string name = text.substr(open + 1, close - open - 1);
    std::string value = "(not_defined)";
    bool found = false;
    for (const auto& [key, content] : variables)
      if (key == name) {
        value = content.empty() ? "(empty)" : content;
        found = true;
      }
    std::string upper = name;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!found && upper.find('\0') == std::string::npos && upper.find('=') == std::string::npos)
      if (const char* environment = std::getenv(upper.c_str()))
        value = environment;
    text = text.substr(0, open) + value + text.substr(close + 1);
  }
  return std::nullopt;
}

// Whenever rewriting ends, the single pass must agree with it exactly; the
// termination rules may only decide cases where rewriting runs forever.
TEST(ProcessSymbols, AgreesWithRewritingWheneverRewritingEnds) {
  ScopedEnvironment environment({{"SCRPANEL_TEST_E", "%e%"}, {"SCRPANEL_TEST_F", ""}});
  const std::string alphabet = "%%%ab ";
  const std::vector<std::string> names = {
      "a", "b", "a b", "", " ", "ab", "SCRPANEL_TEST_E", "e", "SCRPANEL_TEST_F"};
  std::mt19937 random(20240601);
  auto randomText = [&](std::size_t maximum) {
    std::string text;
    for (std::size_t n = random() % (maximum + 1); n > 0; --n) {
      if (random() % 8 == 0)
        text += "%" + names[random() % names.size()] + "%";
      else
        text += alphabet[random() % alphabet.size()];
    }
    return text;
  };

  int ended = 0, endless = 0;
  for (int round = 0; round < 5000; ++round) {
    Pairs variables;
    for (const std::string& name : names)
      if (random() % 2)
        variables.emplace_back(name, randomText(6));
    std::string text = randomText(12);
    VariableMap map = mapOf(variables);
    std::string result = substituted(text, map);
    std::optional<std::string> expected = straightforward(text, variables, 100);
    if (!expected) {
      ++endless;
      continue;
    }
    ++ended;
    ASSERT_EQ(result, *expected) << "text '" << text << "', round " << round;
  }
  // Both kinds of case must have come up for the comparison to mean much.
  EXPECT_GT(ended, 3500) << endless;
  EXPECT_GT(endless, 300) << ended;
}

const std::size_t growthBound = std::size_t(16) << 20;

// A chain of distinct names where each value holds the next name twice:
// plain expansion would give 2^40 copies of the leaf.
TEST(ProcessSymbols, DoublingChainStopsAtTheReplacementBound) {
  for (std::size_t paddingSize : {std::size_t(64 * 1024), std::size_t(100)}) {
    SCOPED_TRACE(paddingSize);
    const std::string padding(paddingSize, '.');
    Pairs variables;
    for (int level = 0; level < 40; ++level) {
      std::string next = "%A" + std::to_string(level + 1) + "%";
      variables.emplace_back("A" + std::to_string(level), next + padding + next);
    }
    variables.emplace_back("A40", "x");
    VariableMap map = mapOf(variables);

    // The reference in the text is replaced in full, the nested ones share
    // the bound.
    std::string result = substituted("%A0%", map);
    EXPECT_LE(result.size(), variables[0].second.size() + growthBound);
    // It got well on towards the bound, then left references it could not
    // afford as they were.
    EXPECT_GT(result.size(), growthBound / 2);
    EXPECT_NE(result.find("%A"), std::string::npos);
    EXPECT_TRUE(sameText(result.substr(0, padding.size() + 2), "x" + padding + "x"));
  }
}

TEST(ProcessSymbols, ManyGrowingCyclesAreAllResolved) {
  VariableMap map = mapOf({{"A", "%A%%A%"}});
  std::string text, expected;
  for (int i = 0; i < 100000; ++i) {
    text += "%A%,";
    expected += "%A%%A%,";
  }
  EXPECT_TRUE(sameText(substituted(text, map), expected));
}

// References written in the text are replaced however large the result.
TEST(ProcessSymbols, DirectReferencesAreNotBounded) {
  std::string big(growthBound + 1, 'b');
  const std::string value(10000, 'y');
  VariableMap map = mapOf({{"big", big}, {"y", value}});
  EXPECT_TRUE(sameText(substituted("%big%", map), big));

  std::string text, expected;
  for (int i = 0; i < 2000; ++i) {
    text += "%y%";
    expected += value;
  }
  EXPECT_TRUE(sameText(substituted(text, map), expected));
}

// Replacements of nested references share max(16 MiB, 16 x text length).
TEST(ProcessSymbols, NestedReferencesShareTheBound) {
  VariableMap tooBig = mapOf({{"R", "%big%"}, {"big", std::string(growthBound + 1, 'b')}});
  EXPECT_EQ(substituted("[%R%]", tooBig), "[%big%]");

  // 10,000 nested values of 2,000 bytes, 20 MB in all: past 16 MiB for a
  // short text, within 16 times a text of 1.3 MB.
  const std::string value(2000, 'y');
  VariableMap map = mapOf({{"R", "%B%"}, {"B", value}});
  const int references = 10000;
  const std::size_t affordable = growthBound / value.size();
  std::string text, cutExpected, padded, paddedExpected;
  for (int i = 0; i < references; ++i) {
    text += "%R%";
    cutExpected += i < static_cast<int>(affordable) ? value : "%B%";
    padded += "%R%" + std::string(130, ' ');
    paddedExpected += value + std::string(130, ' ');
  }
  EXPECT_TRUE(sameText(substituted(text, map), cutExpected));
  EXPECT_TRUE(sameText(substituted(padded, map), paddedExpected));
}

std::string substituted(const std::string& text, VariableMap& map, SymbolBudget& budget) {
  IString resolved(text);
  processSymbols(&resolved, &map, &budget);
  return resolved.toStdString();
}

// One budget for many texts: every replacement counts, nested or not; the
// first that does not fit and everything after it stay as written.
TEST(SymbolBudget, IsSharedByTheTextsGivenIt) {
  VariableMap map = mapOf({{"u", "Ann"}, {"R", "%u%"}, {"e", ""}, {"long", "0123456789"}});
  const struct {
    const char* label;
    std::size_t bytes;
    std::vector<std::pair<std::string, std::string>> texts; // text, result, in turn
    std::size_t remaining;
    bool spent;
  } rows[] = {
      {"enough for all", 100, {{"%u% %u%", "Ann Ann"}, {"[%R%]", "[Ann]"}}, 100 - 12, false},
      {"exactly enough", 6, {{"%u%", "Ann"}, {"%u%", "Ann"}}, 0, false},
      {"runs out in the second text",
       7,
       {{"%u% %u%", "Ann Ann"}, {"%u%", "%u%"}, {"%u%", "%u%"}},
       1,
       true},
      {"a nested reference counts too", 5, {{"%R%", "%u%"}}, 2, true},
      {"nothing smaller expands after the first refusal",
       5,
       {{"%u%%long%%u%", "Ann%long%%u%"}},
       2,
       true},
      {"(empty) and (not_defined) count", 7, {{"%e%", "(empty)"}, {"%none%", "%none%"}}, 0, true},
      {"entities are still replaced",
       0,
       {{"&lt;%u%&gt;", "<%u%>"}, {"&pct;u&pct;", "%u%"}},
       0,
       true},
      {"a text without references leaves the budget", 0, {{"plain", "plain"}}, 0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    SymbolBudget budget(row.bytes);
    for (const auto& [text, result] : row.texts)
      EXPECT_EQ(substituted(text, map, budget), result) << text;
    EXPECT_EQ(budget.remaining(), row.remaining);
    EXPECT_EQ(budget.isSpent(), row.spent);
  }
}

// Values that each double the one before stay within the bound of every
// single call, yet cost that bound again in every text: one budget for all
// the texts bounds their sum.
TEST(SymbolBudget, BoundsTheWorkOfManyTexts) {
  Pairs variables;
  for (int level = 0; level < 30; ++level) {
    std::string next = "%D" + std::to_string(level + 1) + "%";
    variables.emplace_back("D" + std::to_string(level), next + next);
  }
  variables.emplace_back("D30", "x");
  VariableMap map = mapOf(variables);
  const std::size_t bytes = 1 << 20;
  SymbolBudget budget(bytes);
  std::size_t total = 0;
  std::string first;
  for (int text = 0; text < 100; ++text) {
    std::string result = substituted("%D0%", map, budget);
    if (text == 0)
      first = result;
    total += result.size();
  }
  EXPECT_TRUE(budget.isSpent());
  EXPECT_EQ(first.compare(0, 4, "xxxx"), 0); // the first text got as far as the leaves
  // What was replaced fits the budget; what was left as written lies
  // inside those replacements.
  EXPECT_LE(total, 2 * bytes + 100 * 4);
  EXPECT_EQ(substituted("%D0%", map, budget), "%D0%");
}

// Cycles deeper than a few names are caught the same way, and a name is
// free to expand again once its own expansion is over.
TEST(ProcessSymbols, DeepCyclesAndRepeatsAfterTheExpansion) {
  for (int length : {2, 15, 16, 17, 40, 1000}) {
    SCOPED_TRACE(length);
    Pairs variables;
    std::string expected = "[";
    for (int i = 0; i < length; ++i) {
      std::string next = i + 1 < length ? "C" + std::to_string(i + 1) : "C0";
      variables.emplace_back("C" + std::to_string(i), "<%" + next + "%");
      expected += "<";
    }
    variables.emplace_back("again", "%C0%|%C0%");
    VariableMap map = mapOf(variables);
    expected += "%C0%]";
    EXPECT_EQ(substituted("[%C0%]", map), expected);
    std::string inner = expected.substr(1, expected.size() - 2);
    EXPECT_EQ(substituted("[%again%]", map), "[" + inner + "|" + inner + "]");
  }
}

TEST(ProcessSymbols, DeepChainOfDistinctNames) {
  // Fixed-width names arrive in key order, which keeps building the map cheap.
  auto name = [](int level) {
    std::string digits = std::to_string(level);
    return "v" + std::string(6 - digits.size(), '0') + digits;
  };
  Pairs variables;
  const int depth = 50000;
  for (int level = 0; level < depth; ++level)
    variables.emplace_back(name(level), "%" + name(level + 1) + "%");
  variables.emplace_back(name(depth), "end");
  VariableMap map = mapOf(variables);
  EXPECT_EQ(substituted("<%" + name(0) + "%>", map), "<end>");
}

TEST(ProcessSymbols, LongTexts) {
  VariableMap map = mapOf({{"u", "Ann"}});
  std::string plain(8 << 20, 'p');
  EXPECT_TRUE(sameText(substituted(plain, map), plain));

  std::string text, expected;
  for (int i = 0; i < 200000; ++i) {
    text += "%u% &amp; ";
    expected += "Ann & ";
  }
  EXPECT_TRUE(sameText(substituted(text, map), expected));

  std::string longName(1 << 20, 'n');
  EXPECT_EQ(substituted("%" + longName + "%", map), "(not_defined)");
  EXPECT_TRUE(sameText(substituted("%" + longName, map), "%" + longName));
}

#ifndef NDEBUG
TEST(ProcessSymbolsDeathTest, NullMapIsCaughtInDebugBuilds) {
  IString text("%x%");
  EXPECT_DEATH(processSymbols(&text, nullptr), "map must be given");
}
#endif

} // namespace
