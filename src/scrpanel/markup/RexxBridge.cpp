// SPDX-License-Identifier: MIT
#include "scrpanel/markup/RexxBridge.h"

#include <rexxsaa.h>

#include <cassert>
#include <memory>
#include <string>

namespace {

bool isReference(const IString& word) {
  return word.length() > 0 && word.data()[0] == '%';
}

IString referenceName(IString word) {
  return word.strip(IString('%'));
}

// Result storage that the interpreter allocated, released however we leave.
struct RexxMemoryRelease {
  void operator()(char* storage) const noexcept { RexxFreeMemory(storage); }
};
using RexxMemory = std::unique_ptr<char, RexxMemoryRelease>;

} // namespace

std::int32_t callRexx(IString procedure, IString argumentSpecification, IString* result,
                      VariableMap* variables) {
  assert(result && variables && "callRexx: result and map must be given");

  const std::size_t words = argumentSpecification.numWords();
  std::string argument; // its data() is never null: an empty argument, not an omitted one
  for (std::size_t i = 1; i <= words; ++i) {
    IString word = argumentSpecification.word(i);
    argument += ' ';
    if (isReference(word)) {
      if (const XVariable* variable = variables->find(referenceName(word))) {
        argument += variable->value().view();
        continue;
      }
    }
    argument += word.view();
  }

  RXSTRING argumentList;
  MAKERXSTRING(argumentList, argument.data(), static_cast<ULONG>(argument.size()));
  RXSTRING returned;
  MAKERXSTRING(returned, nullptr, 0);
  SHORT returnCode = 0; // the procedure's own code; not passed on
  APIRET started = RexxStart(1, &argumentList, procedure.c_str(), nullptr, nullptr, RXSUBROUTINE,
                             nullptr, &returnCode, &returned);
  RexxMemory storage(returned.strptr);

  // APIRET is an unsigned long here; the interface's value is a signed
  // 32-bit number, so -3 comes back as -3.
  std::int32_t answer = static_cast<std::int32_t>(static_cast<std::uint32_t>(started));

  *result = storage ? IString(storage.get(), returned.strlength) : IString();
  for (std::size_t i = 1; i <= words; ++i) {
    IString word = argumentSpecification.word(i);
    if (isReference(word))
      variables->add(XVariable(referenceName(word), result->word(i)));
  }
  return answer;
}
