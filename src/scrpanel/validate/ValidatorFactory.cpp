// SPDX-License-Identifier: MIT
#include "scrpanel/validate/ValidatorFactory.h"

#include "scrpanel/validate/CharsetValidators.h"
#include "scrpanel/validate/NetworkValidators.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace scrpanel {

namespace {

// Turns a type name and a set of limits into a validator owned by a movable holder. The name is
// looked up in a table whose rows convert the limits to ranges and build the validator on the
// heap; the holder keeps a pointer to it, a second one for its numeric interface if it has that,
// and the function that destroys it as its own class. A missing bound becomes an infinity here, so
// a range without a minimum reaches below zero and lets an integer field take a minus sign.
IDoubleRange valueRange(const ValidatorLimits& limits) {
  const double infinity = std::numeric_limits<double>::infinity();
  return IDoubleRange(limits.minimum.value_or(-infinity), limits.maximum.value_or(infinity));
}

// A length beyond what IRange holds counts as no limit.
IRange lengthRange(const ValidatorLimits& limits) {
  constexpr std::uint32_t largest = std::numeric_limits<std::int32_t>::max();
  // A missing maximum starts as 0xffffffff, above largest, and so becomes -1, the validators' "no
  // limit". A minimum of 3000000000 is cut to 2147483647, while a maximum of 8 stays 8.
  const std::uint32_t maximum = limits.maximumLength.value_or(0xffffffffu);
  return IRange(static_cast<std::int32_t>(std::min(limits.minimumLength, largest)),
                maximum > largest ? -1 : static_cast<std::int32_t>(maximum));
}

struct Type {
  const char* name;
  ValidatorHolder (*make)(const ValidatorLimits& limits);
};

} // namespace

// Each validator lives in a box of its own type, so that deleting the box
// destroys it as the class it is.
struct ValidatorHolderMaker {
  template <typename T> struct Box { T validator; };
  // Overload resolution picks this one for classes derived from INumericDataValidator, the closer
  // base; every other validator takes the overload below and gets a null numeric pointer.
  static INumericDataValidator* numericPart(INumericDataValidator* validator) noexcept {
    return validator;
  }
  static INumericDataValidator* numericPart(IDataValidator*) noexcept { return nullptr; }
  template <typename T, typename... Arguments>
  static ValidatorHolder make(const char* name, Arguments&&... arguments) {
    auto* box = new Box<T>{T(std::forward<Arguments>(arguments)...)};
    // The captureless lambda remembers T in its code, so the holder can keep the box as a plain
    // void pointer. Moving a holder moves only pointers; the validator stays at its address.
    return ValidatorHolder(
        &box->validator, numericPart(&box->validator), box,
        [](void* owner) noexcept { delete static_cast<Box<T>*>(owner); }, name);
  }
};

namespace {

template <typename T, typename... Arguments>
ValidatorHolder made(const char* name, Arguments&&... arguments) {
  return ValidatorHolderMaker::make<T>(name, std::forward<Arguments>(arguments)...);
}

// Names are matched by exact case, since "hex" and "HEX" are different rows. Each name stands
// twice, as the key and as the name the holder gets, and the two must agree. The row order is the
// order of validatorTypeNames.
const Type types[] = {
    {"",
     [](const ValidatorLimits& l) { return made<IDataValidator>("", IString(), lengthRange(l)); }},
    {"alpha",
     [](const ValidatorLimits& l) {
       return made<IAlphabeticDataValidator>("alpha", lengthRange(l));
     }},
    {"alnum",
     [](const ValidatorLimits& l) {
       return made<IAlphanumericDataValidator>("alnum", lengthRange(l));
     }},
    {"password", [](const ValidatorLimits&) { return made<IPasswordDataValidator>("password"); }},
    {"integer",
     [](const ValidatorLimits& l) {
       return made<IIntegerDataValidator>("integer", valueRange(l));
     }},
    {"float",
     [](const ValidatorLimits& l) { return made<IFloatDataValidator>("float", valueRange(l)); }},
    {"hex", [](const ValidatorLimits& l) { return made<IHexDataValidator>("hex", valueRange(l)); }},
    {"HEX",
     [](const ValidatorLimits& l) {
       return made<IUppercaseHexDataValidator>("HEX", valueRange(l), 0);
     }},
    {"hexlower",
     [](const ValidatorLimits& l) {
       return made<ILowercaseHexDataValidator>("hexlower", valueRange(l), 0);
     }},
    {"binary",
     [](const ValidatorLimits& l) { return made<IBinaryDataValidator>("binary", valueRange(l)); }},
    {"ip", [](const ValidatorLimits&) { return made<ITcpipDataValidator>("ip"); }},
    {"sna", [](const ValidatorLimits&) { return made<ISnaDataValidator>("sna"); }},
};

} // namespace

ValidatorHolder::ValidatorHolder(ValidatorHolder&& other) noexcept
    : validator_(other.validator_), numeric_(other.numeric_), owner_(other.owner_),
      destroy_(other.destroy_), typeName_(other.typeName_) {
  // The source must give up its pointers, or both destructors would delete the same box.
  other.validator_ = nullptr;
  other.numeric_ = nullptr;
  other.owner_ = nullptr;
  other.destroy_ = nullptr;
  other.typeName_ = "";
}

ValidatorHolder& ValidatorHolder::operator=(ValidatorHolder&& other) noexcept {
  // On self-assignment reset would destroy the very validator to be kept. Otherwise the swaps
  // after reset leave the other holder empty.
  if (this != &other) {
    reset();
    std::swap(validator_, other.validator_);
    std::swap(numeric_, other.numeric_);
    std::swap(owner_, other.owner_);
    std::swap(destroy_, other.destroy_);
    std::swap(typeName_, other.typeName_);
  }
  return *this;
}

ValidatorHolder::~ValidatorHolder() {
  reset();
}

void ValidatorHolder::reset() noexcept {
  // An empty or moved-from holder has no owner and no function to call. Clearing the members
  // afterwards makes a second reset harmless.
  if (owner_)
    destroy_(owner_);
  validator_ = nullptr;
  numeric_ = nullptr;
  owner_ = nullptr;
  destroy_ = nullptr;
  typeName_ = "";
}

ValidatorHolder makeValidator(std::string_view typeName, const ValidatorLimits& limits) {
  auto found = std::find_if(std::begin(types), std::end(types),
                            [&](const Type& type) { return typeName == type.name; });
  // An unknown name gives an empty holder, whereas the empty name matches the first row and gives
  // a validator with a length check alone.
  return found == std::end(types) ? ValidatorHolder() : found->make(limits);
}

const std::vector<std::string>& validatorTypeNames() {
  // Built on the first call and kept, so the returned reference stays good for later calls. The
  // row with the empty name is left out.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Type& type : types)
      if (*type.name)
        all.emplace_back(type.name);
    return all;
  }();
  return names;
}

} // namespace scrpanel
