// SPDX-License-Identifier: MIT
#include "scrpanel/diag/XElementDescriber.h"

XElementDescriber::XElementDescriber(IString targetName, IString keyAttribute, IString keyValue,
                                     ElementSequence* results, XEventSem* doneSem, int wholeRange)
    : targetName(std::move(targetName)), keyAttribute(std::move(keyAttribute)),
      keyValue(std::move(keyValue)), results(results), doneSem(doneSem), wholeRange(wholeRange) {}

void XElementDescriber::processElement(XElement* element) {
  if (!active)
    return;

  const bool isTarget = element->name() == targetName;
  if (isTarget) {
    if (keyAttribute.length() == 0) {
      matched = 1;
    } else {
      IString value;
      if (element->attributeExists(keyAttribute, &value, 0) && value == keyValue)
        matched = 1;
    }
  }

  bool complete = false;
  if (collecting) {
    results->add(element);
    // The first closing element of the target's name ends the range, nested
    // elements of that name notwithstanding.
    complete = isTarget && element->isEndingElement();
  } else if (matched && !element->isEndingElement()) {
    collecting = 1;
    results->add(element);
    complete = wholeRange == 0;
  }
  matched = 0;

  if (complete) {
    active = 0;
    // The last thing done: the waiting thread may go on at once.
    doneSem->post();
  }
}

unsigned long XElementDescriber::postSem() {
  return doneSem->post();
}
