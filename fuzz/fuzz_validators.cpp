// SPDX-License-Identifier: MIT
// Every validator on fuzzer-chosen text, selection, key and strictness: a
// refused key leaves the text exactly as it was, an accepted one leaves the
// text that the keystroke rule computes.
#include "scrpanel/platform/IEvents.h"
#include "scrpanel/validate/CharsetValidators.h"
#include "scrpanel/validate/IDataValidator.h"
#include "scrpanel/validate/NetworkValidators.h"
#include "scrpanel/validate/NumericValidators.h"
#include "support/FuzzInput.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads fixed-size fields from the front of the input, zeros once it runs out.
class Fields {
public:
  Fields(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <typename T> T take() {
    T value{};
    std::size_t n = std::min(sizeof value, size_);
    if (n)
      std::memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }
  IString rest() const { return IString(reinterpret_cast<const char*>(data_), size_); }

private:
  const std::uint8_t* data_;
  std::size_t size_;
};

struct Key {
  IString text;
  IKeyboardEvent event;
  int strict;
  IRange selection;
};

// Validators are destroyed through their own class, so each is judged as a
// local of its own type.
template <typename Validator> void judge(Validator validator, Key key) {
  IString before = key.text;
  int accepted = validator.dataIsValid(&key.text, key.event, key.strict, key.selection);
  SCRPANEL_FUZZ_CHECK(accepted == 0 || accepted == 1);
  if (!accepted) {
    SCRPANEL_FUZZ_CHECK(key.text == before);
  } else {
    IString expected = validator.updatedData(&before, key.event, key.selection);
    SCRPANEL_FUZZ_CHECK(key.text == expected);
  }
}

// The hexadecimal and binary value tests read the digits directly; they
// must agree with the conversion to decimal digits and strtod.
void compareConversions(const IString& text, IDoubleRange range) {
  for (int base : {16, 2}) {
    IString decimal = text;
    if (base == 16)
      decimal.x2d();
    else
      decimal.b2d();
    const double value = std::strtod(decimal.c_str(), nullptr);
    auto inRange = [&](IDoubleRange r) {
      return base == 16 ? IHexDataValidator(r).dataIsInRange(text)
                        : IBinaryDataValidator(r).dataIsInRange(text);
    };
    SCRPANEL_FUZZ_CHECK(inRange(range) == range.includes(value));
    SCRPANEL_FUZZ_CHECK(inRange(IDoubleRange(value, value)) == 1); // the very same double
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fields fields(data, size);
  auto choice = fields.take<std::uint8_t>();
  auto lower = fields.take<std::int16_t>();
  auto upper = fields.take<std::int16_t>();
  auto minimum = fields.take<std::int8_t>();
  auto maximum = fields.take<std::int8_t>();
  auto selectionLower = fields.take<std::uint32_t>();
  auto selectionUpper = fields.take<std::uint32_t>();
  auto parameter1 = fields.take<std::uint32_t>();
  auto parameter2 = fields.take<std::uint32_t>();
  auto strict = fields.take<std::uint8_t>() & 1;
  IString text = fields.rest();

  // Selections mostly near the text, sometimes anywhere at all.
  if (!(choice & 0x80)) {
    selectionLower %= text.length() + 4;
    selectionUpper %= text.length() + 4;
  }
  Key key{
      text, IKeyboardEvent(nullptr, parameter1, parameter2), strict,
      IRange(static_cast<std::int32_t>(selectionLower), static_cast<std::int32_t>(selectionUpper))};
  IDoubleRange range(lower, upper);
  IRange sizes(minimum, maximum);
  if (text.length() <= 40)
    compareConversions(text, range);
  switch (choice % 12) {
  case 0:
    judge(IDataValidator(IString("abc"), sizes), key);
    break;
  case 1:
    judge(IAlphabeticDataValidator(sizes), key);
    break;
  case 2:
    judge(IAlphanumericDataValidator(sizes), key);
    break;
  case 3:
    judge(IPasswordDataValidator(), key);
    break;
  case 4:
    judge(IIntegerDataValidator(range), key);
    break;
  case 5:
    judge(IFloatDataValidator(range), key);
    break;
  case 6:
    judge(IHexDataValidator(range), key);
    break;
  case 7:
    judge(IUppercaseHexDataValidator(range, 0), key);
    break;
  case 8:
    judge(ILowercaseHexDataValidator(range, 0), key);
    break;
  case 9:
    judge(IBinaryDataValidator(range), key);
    break;
  case 10:
    judge(ITcpipDataValidator(), key);
    break;
  default:
    judge(ISnaDataValidator(), key);
    break;
  }
  return 0;
}
