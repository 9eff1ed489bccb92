// processSymbols on arbitrary texts against a map with ordinary, empty and
// self-referring values and a fixed environment: every call ends, and the
// result stays within the documented growth bound.
#include "scrpanel/markup/Symbols.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <cstdlib>

namespace {

VariableMap& fuzzVariables() {
  static VariableMap map = [] {
    VariableMap variables;
    const char* pairs[][2] = {
        {"user", "Ann"},     {"empty", ""},       {"self", "%self%"}, {"grow", "%grow%%grow%"},
        {"a", "%b%"},        {"b", "%a%x"},       {"pct", "50%"},     {"amp", "&amp;lt;"},
        {"blank name", "b"}, {"", "empty name"}, {"nest", "[%user%]"},
    };
    for (auto& pair : pairs)
      variables.add(XVariable(pair[0], pair[1]));
    return variables;
  }();
  return map;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SCRPANEL_FUZZ_HOME", "/home/fuzz", 1);
  setenv("SCRPANEL_FUZZ_EMPTY", "", 1);
  setenv("SCRPANEL_FUZZ_LOOP", "%scrpanel_fuzz_loop%", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IString text(reinterpret_cast<const char*>(data), size);
  processSymbols(&text, &fuzzVariables());
  // The replacements of one call add up to at most max(16 MiB, 16 x the input).
  std::size_t bound = std::max<std::size_t>(std::size_t(16) << 20, 16 * size);
  SCRPANEL_FUZZ_CHECK(text.length() <= size + bound);
  return 0;
}
