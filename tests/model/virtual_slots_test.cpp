// SPDX-License-Identifier: MIT
// Hosts built against the library call virtual operations by their place in
// the virtual table, so that order is part of the interface. Under the
// Itanium C++ ABI a pointer to a virtual member holds 1 + its byte offset in
// the table.
#include "scrpanel/model/XCompoundElement.h"

#include "support/VirtualSlot.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using scrpanel::testing::slotOf;

using AttributeWithValue = int (XElement::*)(IString, IString*, unsigned long);
using AttributeOnly = int (XElement::*)(IString, unsigned long);

TEST(XElement, VirtualOperationsKeepTheirSlotOrder) {
  const std::ptrdiff_t slots[] = {
      slotOf(&XElement::setName),
      slotOf(&XElement::totalWindows),
      slotOf(&XElement::containsWindowId),
      slotOf(static_cast<AttributeWithValue>(&XElement::attributeExists)),
      slotOf(static_cast<AttributeOnly>(&XElement::attributeExists)),
      slotOf(&XElement::getCurrentValue),
      slotOf(&XElement::setCurrentValue),
      slotOf(&XElement::resetCurrentValue),
      slotOf(&XElement::saveCurrentValue),
      slotOf(&XElement::restoreCurrentValue),
      slotOf(&XElement::draw),
      slotOf(&XElement::erase),
      slotOf(&XElement::enable),
      slotOf(&XElement::disable),
      slotOf(&XElement::doAction),
      slotOf(&XElement::needsSelectHandling),
      slotOf(&XElement::needsKeyboardHandling),
      slotOf(&XElement::needsMouseClickHandling),
      slotOf(&XElement::setupSelectHandler),
      slotOf(&XElement::setupKeyboardHandler),
      slotOf(&XElement::setupMouseClickHandler),
      slotOf(&XElement::removeSelectHandler),
      slotOf(&XElement::removeKeyboardHandler),
      slotOf(&XElement::removeMouseClickHandler),
      slotOf(&XElement::processCommandEvent),
      slotOf(&XElement::processKeyboardEvent),
      slotOf(&XElement::processMouseClickEvent),
      slotOf(&XElement::processSelectEvent),
      slotOf(&XElement::setFocus),
      slotOf(&XElement::setDefault),
      slotOf(&XElement::hasBlankRequiredFields),
      slotOf(&XElement::writeDebugInfo),
  };
  for (std::ptrdiff_t i = 0; i < 32; ++i)
    EXPECT_EQ(slots[i], i) << "operation number " << i;
}

TEST(XCompoundElement, AddElementFollowsTheInheritedSlots) {
  // The two destructor entries of the Itanium ABI come right after slot 31.
  EXPECT_EQ(slotOf(&XCompoundElement::addElement), 32 + 2);
  EXPECT_EQ(slotOf(&XCompoundElement::writeDebugInfo), 31);
}

} // namespace
