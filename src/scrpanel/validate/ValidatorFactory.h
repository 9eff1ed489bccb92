// SPDX-License-Identifier: MIT
// Validators made from a type name, as a panel's entry field names its
// type, and a holder that owns one.
//
// makeValidator knows these names (letter case counts):
//
//   ""          any text: every character, within the lengths
//   "alpha"     IAlphabeticDataValidator, within the lengths
//   "alnum"     IAlphanumericDataValidator, within the lengths
//   "password"  IPasswordDataValidator: everything
//   "integer"   IIntegerDataValidator      "float"     IFloatDataValidator
//   "hex"       IHexDataValidator          "HEX"       IUppercaseHexDataValidator
//   "hexlower"  ILowercaseHexDataValidator "binary"    IBinaryDataValidator
//   "ip"        ITcpipDataValidator        "sna"       ISnaDataValidator
//
// The numeric types take their value range from the limits: both bounds as
// given; one bound alone leaves the other side open; neither gives the open
// range (any value, negative numbers included). The numeric, ip and sna
// types keep their own fixed lengths; the others take the lengths given.
#ifndef SCRPANEL_VALIDATE_VALIDATORFACTORY_H
#define SCRPANEL_VALIDATE_VALIDATORFACTORY_H

#include "scrpanel/Export.h"
#include "scrpanel/validate/IDataValidator.h"
#include "scrpanel/validate/NumericValidators.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrpanel {

// What bounds a field: the value of a number, the length of its text.
struct ValidatorLimits {
  std::optional<double> minimum, maximum;
  std::uint32_t minimumLength = 0;
  std::optional<std::uint32_t> maximumLength; // none: no limit
};

// Owns one validator made by makeValidator and destroys it as its own class
// (validators have no virtual destructor). Moves, does not copy; an empty
// holder holds none.
class SCRPANEL_API ValidatorHolder {
public:
  ValidatorHolder() noexcept = default;
  ValidatorHolder(ValidatorHolder&& other) noexcept;
  ValidatorHolder& operator=(ValidatorHolder&& other) noexcept;
  ValidatorHolder(const ValidatorHolder&) = delete;
  ValidatorHolder& operator=(const ValidatorHolder&) = delete;
  ~ValidatorHolder();

  explicit operator bool() const noexcept { return validator_ != nullptr; }
  // The validator, or null when the holder is empty.
  IDataValidator* get() const noexcept { return validator_; }
  IDataValidator& operator*() const noexcept { return *validator_; }
  IDataValidator* operator->() const noexcept { return validator_; }
  // The same validator as a numeric one (for dataIsInRange and
  // updateValidRange), or null when it is none.
  INumericDataValidator* numeric() const noexcept { return numeric_; }
  // The name it was made from; "" for an empty holder.
  std::string_view typeName() const noexcept { return typeName_; }

private:
  using Destroy = void (*)(void* owner) noexcept;
  ValidatorHolder(IDataValidator* validator, INumericDataValidator* numeric, void* owner,
                  Destroy destroy, const char* typeName) noexcept
      : validator_(validator), numeric_(numeric), owner_(owner), destroy_(destroy),
        typeName_(typeName) {}
  void reset() noexcept;
  friend struct ValidatorHolderMaker;

  IDataValidator* validator_ = nullptr;
  INumericDataValidator* numeric_ = nullptr;
  void* owner_ = nullptr; // what destroy_ deletes
  Destroy destroy_ = nullptr;
  const char* typeName_ = "";
};

// The validator for a type name, or an empty holder for a name it does not
// know.
SCRPANEL_API ValidatorHolder makeValidator(std::string_view typeName,
                                           const ValidatorLimits& limits = {});

// The names makeValidator knows, "" left out, in the order listed above.
SCRPANEL_API const std::vector<std::string>& validatorTypeNames();

} // namespace scrpanel

#endif
