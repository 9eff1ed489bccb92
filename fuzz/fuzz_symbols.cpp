// SPDX-License-Identifier: MIT
// processSymbols on arbitrary texts against a map with ordinary, empty and
// self-referring values and a fixed environment: every call ends, and the
// result stays within the documented growth bound. A text without a percent
// sign holds no reference, so its result is that of the entity passes alone,
// which a plain rewriting checks.
#include "scrpanel/markup/Symbols.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

VariableMap& fuzzVariables() {
  static VariableMap map = [] {
    VariableMap variables;
    const char* pairs[][2] = {
        {"user", "Ann"},     {"empty", ""},      {"self", "%self%"},   {"grow", "%grow%%grow%"},
        {"a", "%b%"},        {"b", "%a%x"},      {"pct", "50%"},       {"amp", "&amp;lt;"},
        {"blank name", "b"}, {"", "empty name"}, {"nest", "[%user%]"},
    };
    for (auto& pair : pairs)
      variables.add(XVariable(pair[0], pair[1]));
    return variables;
  }();
  return map;
}

// The entity table in pass order: each pass left to right, without rescanning
// what it produced.
std::string withEntitiesReplaced(std::string text) {
  static const char* const passes[][2] = {
      {"&lt;", "<"},  {"&lt.", "<"},    {"&gt;", ">"},    {"&gt.", ">"},    {"&amp;", "&"},
      {"&amp.", "&"}, {"&quot;", "\""}, {"&quot.", "\""}, {"&rbl;", " "},   {"&rbl.", " "},
      {"&pct;", "%"}, {"&pct.", "%"},   {"&accel.", "~"}, {"&accel;", "~"},
  };
  for (const auto& pass : passes) {
    std::string_view entity = pass[0];
    std::string result;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(entity, from)) != std::string::npos;
         from = at + entity.size())
      result.append(text, from, at - from).append(pass[1]);
    text = result.append(text, from, std::string::npos);
  }
  return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SCRPANEL_FUZZ_HOME", "/home/fuzz", 1);
  setenv("SCRPANEL_FUZZ_EMPTY", "", 1);
  setenv("SCRPANEL_FUZZ_LOOP", "%scrpanel_fuzz_loop%", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  IString text(input);
  processSymbols(&text, &fuzzVariables());
  if (input.find('%') == std::string_view::npos)
    SCRPANEL_FUZZ_CHECK(text.toStdString() == withEntitiesReplaced(std::string(input)));
  // The replacements of one call add up to at most max(16 MiB, 16 x the input).
  std::size_t bound = std::max<std::size_t>(std::size_t(16) << 20, 16 * size);
  SCRPANEL_FUZZ_CHECK(text.length() <= size + bound);
  return 0;
}
