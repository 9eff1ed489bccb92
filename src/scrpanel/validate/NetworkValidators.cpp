// SPDX-License-Identifier: MIT
#include "scrpanel/validate/NetworkValidators.h"

#include "scrpanel/validate/CLocaleInternal.h"

#include <utility>

// Judges the would-be text of an address or SNA name field by position as well as by character.
// Each judgement lets the base class form the text and check its length, then tests its shape in a
// local string and moves it to the host's only at the end, so a refusal at any step leaves the
// field as it was.
ITcpipDataValidator::ITcpipDataValidator()
    : IDataValidator("0123456789.", IRange(7, 15)), validRange(0.0, 255.0) {}

int ITcpipDataValidator::dataIsValid(IString* text, IKeyboardEvent& event, int strict,
                                     IRange selection) {
  IString newText;
  int result = newTextHasValidSize(text, event, strict, selection, &newText);
  if (result && !acceptsAnyCharacter())
    result = isDottedAddress(newText, strict);
  if (result)
    *text = std::move(newText);
  return result;
}

int ITcpipDataValidator::isDottedAddress(const IString& text, int strict) const {
  if (!holdsOnlyValidCharacters(text) || text.occurrencesOf(".") >= 4 || text.indexOf('.') == 1 ||
      text.indexOf("..") != 0)
    return 0;
  // Each number from the left, the one after the last dot included.
  std::size_t start = 1;
  for (;;) {
    std::size_t dot = text.indexOf('.', start);
    // Without a further dot the number runs to the end of the text: in "10.20." the third pass has
    // start 7, no dot and end 7, an empty number.
    std::size_t end = dot == 0 ? text.length() + 1 : dot;
    if (end == start) // only the last number can be empty here
      return strict ? 0 : 1;
    IString number = text.subString(start, end - start);
    if (!validRange.includes(static_cast<double>(scrpanel::detail::strtoulInC(number.c_str()))))
      return 0;
    if (dot == 0)
      return 1;
    start = dot + 1;
  }
}

ISnaDataValidator::ISnaDataValidator()
    : IDataValidator("ABCDEFGHIJLKMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@#$",
                     IRange(1, 8)),
      validRange(0.0, 0.0) {}

int ISnaDataValidator::dataIsValid(IString* text, IKeyboardEvent& event, int strict,
                                   IRange selection) {
  IString newText;
  // The position of the first digit decides last: "A1" gives 2 and passes, "1A" gives 1 and is
  // refused.
  int result = newTextHasValidSize(text, event, strict, selection, &newText) &&
               holdsOnlyValidCharacters(newText) && newText.indexOfAnyOf("0123456789") != 1;
  if (result)
    *text = std::move(newText);
  return result;
}
