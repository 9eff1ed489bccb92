// SPDX-License-Identifier: MIT
// dataIsValid per key. Each iteration types one character into the middle of
// a field and takes it back with Backspace, so the field keeps its length;
// the per_key counter is the time of one key. A key must cost time linear
// in the field's length: compare the /1024 to /65536 rows of BM_BaseLong.
#include "scrpanel/validate/CharsetValidators.h"
#include "scrpanel/validate/IDataValidator.h"
#include "scrpanel/validate/NetworkValidators.h"
#include "scrpanel/validate/NumericValidators.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

IKeyboardEvent typed(char c) {
  return IKeyboardEvent::forCharacter(nullptr, static_cast<unsigned char>(c), 30);
}

// Types `key` at `offset` and removes it again with Backspace. A field that
// refuses the insertion (one already at its maximum length) is measured on
// that one refused key.
void typeAndTakeBack(benchmark::State& state, IDataValidator& validator, const std::string& field,
                     std::size_t offset, char key) {
  IString text(field);
  IKeyboardEvent insert = typed(key);
  IKeyboardEvent backspace = IKeyboardEvent::forVirtualKey(nullptr, IKeyboardEvent::backSpace);
  const IRange at(static_cast<std::int32_t>(offset), static_cast<std::int32_t>(offset));
  const IRange after(static_cast<std::int32_t>(offset + 1), static_cast<std::int32_t>(offset + 1));

  IString probe = text;
  const bool accepts = validator.dataIsValid(&probe, insert, 0, at) == 1;
  if (accepts && validator.dataIsValid(&probe, backspace, 0, after) != 1) {
    state.SkipWithError("the field refuses Backspace");
    return;
  }
  for (auto _ : state) {
    validator.dataIsValid(&text, insert, 0, at);
    if (accepts)
      validator.dataIsValid(&text, backspace, 0, after);
    benchmark::DoNotOptimize(text.data());
  }
  if (text.toStdString() != field)
    state.SkipWithError("the field changed");
  const double keys = static_cast<double>(state.iterations()) * (accepts ? 2 : 1);
  // Seconds per key, printed with an SI prefix ("250n" is 250 ns).
  state.counters["per_key"] =
      benchmark::Counter(keys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["field"] = static_cast<double>(field.size());
  state.counters["accepted"] = accepts ? 1 : 0;
}

std::string repeated(const std::string& pattern, std::size_t length) {
  std::string text;
  while (text.size() < length)
    text += pattern;
  text.resize(length);
  return text;
}

const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The 32-character fields: 31 characters, and the 32nd typed and taken back.

void BM_Base32(benchmark::State& state) {
  IDataValidator validator(IString(letters), IRange(0, 32));
  typeAndTakeBack(state, validator, repeated(letters, 31), 16, 'q');
}
BENCHMARK(BM_Base32);

void BM_Alphabetic32(benchmark::State& state) {
  IAlphabeticDataValidator validator(IRange(1, 32));
  typeAndTakeBack(state, validator, repeated(letters, 31), 16, 'q');
}
BENCHMARK(BM_Alphabetic32);

void BM_Alphanumeric32(benchmark::State& state) {
  IAlphanumericDataValidator validator(IRange(1, 32));
  typeAndTakeBack(state, validator, repeated("abc123", 31), 16, '7');
}
BENCHMARK(BM_Alphanumeric32);

void BM_Password32(benchmark::State& state) {
  IPasswordDataValidator validator;
  typeAndTakeBack(state, validator, repeated("pass word!", 31), 16, '#');
}
BENCHMARK(BM_Password32);

void BM_Integer32(benchmark::State& state) {
  IIntegerDataValidator validator(IDoubleRange(0, 1e40));
  typeAndTakeBack(state, validator, repeated("1234567890", 31), 16, '5');
}
BENCHMARK(BM_Integer32);

// A value below the range, accepted because it can still be typed into it.
void BM_IntegerStillTyping32(benchmark::State& state) {
  IIntegerDataValidator validator(IDoubleRange(1e31, 2e31));
  typeAndTakeBack(state, validator, repeated("1", 30), 15, '1');
}
BENCHMARK(BM_IntegerStillTyping32);

// A negative integer: the leading minus that a range below zero lets in.
void BM_IntegerNegative32(benchmark::State& state) {
  IIntegerDataValidator validator(IDoubleRange(-1e40, 0));
  typeAndTakeBack(state, validator, "-" + repeated("1234567890", 30), 16, '5');
}
BENCHMARK(BM_IntegerNegative32);

// A float below its range that typing on (digits, a point) can bring into it.
void BM_FloatStillTyping32(benchmark::State& state) {
  IFloatDataValidator validator(IDoubleRange(1.5e29, 1.6e29));
  typeAndTakeBack(state, validator, "15" + std::string(27, '0'), 10, '0');
}
BENCHMARK(BM_FloatStillTyping32);

void BM_Float32(benchmark::State& state) {
  IFloatDataValidator validator(IDoubleRange(-1e40, 1e40));
  typeAndTakeBack(state, validator, "-" + repeated("1234567890", 25) + "e+02", 10, '5');
}
BENCHMARK(BM_Float32);

void BM_Hex32(benchmark::State& state) {
  IHexDataValidator validator(IDoubleRange(0, 1e40));
  typeAndTakeBack(state, validator, repeated("0123456789abcdefABCDEF", 31), 16, 'c');
}
BENCHMARK(BM_Hex32);

void BM_UppercaseHex32(benchmark::State& state) {
  IUppercaseHexDataValidator validator(IDoubleRange(0, 1e40), 0);
  typeAndTakeBack(state, validator, repeated("0123456789ABCDEF", 31), 16, 'C');
}
BENCHMARK(BM_UppercaseHex32);

void BM_Binary32(benchmark::State& state) {
  IBinaryDataValidator validator(IDoubleRange(0, 1e40));
  typeAndTakeBack(state, validator, repeated("10", 31), 16, '1');
}
BENCHMARK(BM_Binary32);

// The network fields are shorter: their longest accepted text, and a
// 32-character one, which the length check refuses.

void BM_Tcpip15(benchmark::State& state) {
  ITcpipDataValidator validator;
  typeAndTakeBack(state, validator, "192.168.100.10", 14, '0');
}
BENCHMARK(BM_Tcpip15);

void BM_Tcpip32(benchmark::State& state) {
  ITcpipDataValidator validator;
  typeAndTakeBack(state, validator, repeated("10.", 32), 16, '1');
}
BENCHMARK(BM_Tcpip32);

void BM_Sna8(benchmark::State& state) {
  ISnaDataValidator validator;
  typeAndTakeBack(state, validator, "NET@NOD", 3, '$');
}
BENCHMARK(BM_Sna8);

void BM_Sna32(benchmark::State& state) {
  ISnaDataValidator validator;
  typeAndTakeBack(state, validator, repeated(letters, 32), 16, 'q');
}
BENCHMARK(BM_Sna32);

// The base validator on long texts, up to 64 KB, without a length limit.
void BM_BaseLong(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  IDataValidator validator(IString(letters), IRange(0, -1));
  typeAndTakeBack(state, validator, repeated(letters, length), length / 2, 'q');
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BaseLong)->RangeMultiplier(4)->Range(1024, 65536)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
