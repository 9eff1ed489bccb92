// SPDX-License-Identifier: MIT
// Hosts call the validators' virtual operations by their place in the
// virtual table: dataIsValid first, then the numeric validators'
// dataIsInRange and updateValidRange. Under the Itanium C++ ABI a pointer to
// a virtual member holds 1 + its byte offset in the table.
#include "scrpanel/validate/CharsetValidators.h"
#include "scrpanel/validate/IDataValidator.h"
#include "scrpanel/validate/NetworkValidators.h"
#include "scrpanel/validate/NumericValidators.h"

#include "support/VirtualSlot.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace {

using scrpanel::testing::slotOf;

TEST(ValidatorSlots, DataIsValidIsTheFirstSlotOfEveryValidator) {
  EXPECT_EQ(slotOf(&IDataValidator::dataIsValid), 0);
  EXPECT_EQ(slotOf(&IPasswordDataValidator::dataIsValid), 0);
  EXPECT_EQ(slotOf(&INumericDataValidator::dataIsValid), 0);
  EXPECT_EQ(slotOf(&ITcpipDataValidator::dataIsValid), 0);
  EXPECT_EQ(slotOf(&ISnaDataValidator::dataIsValid), 0);
}

TEST(ValidatorSlots, NumericValidatorsAddTheSecondAndThirdSlots) {
  EXPECT_EQ(slotOf(&INumericDataValidator::dataIsInRange), 1);
  EXPECT_EQ(slotOf(&INumericDataValidator::updateValidRange), 2);
  EXPECT_EQ(slotOf(&IHexDataValidator::dataIsInRange), 1);
  EXPECT_EQ(slotOf(&IBinaryDataValidator::dataIsInRange), 1);
  // Nothing else is virtual: a virtual destructor would have taken slot 1.
  EXPECT_FALSE(std::has_virtual_destructor<IDataValidator>::value);
  EXPECT_FALSE(std::has_virtual_destructor<INumericDataValidator>::value);
}

} // namespace
