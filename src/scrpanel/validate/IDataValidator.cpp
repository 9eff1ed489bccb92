// SPDX-License-Identifier: MIT
#include "scrpanel/validate/IDataValidator.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

constexpr unsigned char backspaceCharacter = 8;
constexpr unsigned char tabCharacter = 9;

// A selection as the range between its two offsets, whichever comes first.
// One that starts out of reach becomes the cursor at the end of the text.
struct Span {
  std::size_t first;
  std::size_t last;
  bool withinReach;
};

Span spanOf(const IString& text, IRange selection) {
  std::size_t a = static_cast<std::uint32_t>(selection.lowerBound());
  std::size_t b = static_cast<std::uint32_t>(selection.upperBound());
  std::size_t length = text.length();
  Span span{std::min(a, b), std::max(a, b), true};
  if (span.first > length + IDataValidator::selectionOvershoot)
    span = Span{length, length, false};
  return span;
}

bool carriesCharacter(const IKeyboardEvent& event, unsigned char character) {
  return event.isCharacter() && event.character() == character;
}

bool isVirtualKey(const IKeyboardEvent& event, IKeyboardEvent::VirtualKey key) {
  return event.isVirtual() && event.virtualKey() == key;
}

// Keypad 7, 8, 9, 4, 6, 1, 2, 3, 0 and the decimal point (Home, Up, PgUp,
// Left, Right, End, Down, PgDn, Ins, Del) in scan-code set 1. They may come
// with a character, which must not be inserted; keypad 5, minus and plus
// are ordinary keys.
bool isKeypadNavigationKey(const IKeyboardEvent& event) {
  constexpr unsigned short both = IKeyboardEvent::characterFlag | IKeyboardEvent::scanCodeFlag;
  if ((event.keyFlags() & both) != both)
    return false;
  static constexpr unsigned char navigation[] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  return std::find(std::begin(navigation), std::end(navigation), event.scanCode()) !=
         std::end(navigation);
}

} // namespace

IDataValidator::IDataValidator(IString validCharacters, IRange sizeRange)
    : validChars(std::move(validCharacters)), sizeRange(sizeRange) {}

int IDataValidator::dataIsValid(IString* text, IKeyboardEvent& event, int strict,
                                IRange selection) {
  IString newText;
  int result = newTextHasValidSize(text, event, strict, selection, &newText);
  if (result && !acceptsAnyCharacter())
    result = holdsOnlyValidCharacters(newText);
  if (result)
    *text = std::move(newText);
  return result;
}

int IDataValidator::lengthIsValid(std::size_t length, int strict) const noexcept {
  if (length > static_cast<std::uint32_t>(sizeRange.upperBound()))
    return 0;
  if (!strict)
    return 1;
  return length >= static_cast<std::uint32_t>(sizeRange.lowerBound()) ? 1 : 0;
}

void IDataValidator::findSubStrings(IString* text, IString* left, IString* right,
                                    IKeyboardEvent& event, IRange selection) const {
  Span span = spanOf(*text, selection);
  std::size_t length = text->length();
  IString before = span.first == 0 ? IString() : text->subString(1, span.first);
  IString after = length > span.last ? text->subString(span.last + 1) : IString();
  if (span.first == span.last) {
    if (carriesCharacter(event, backspaceCharacter) ||
        isVirtualKey(event, IKeyboardEvent::backSpace)) {
      if (span.first > 0)
        before.remove(before.length(), 1);
    } else if (isVirtualKey(event, IKeyboardEvent::deleteKey)) {
      if (length > span.last)
        after.remove(1, 1);
    }
  }
  *left = std::move(before);
  *right = std::move(after);
}

IString IDataValidator::updatedData(IString* text, IKeyboardEvent& event, IRange selection) const {
  IString left, right;
  findSubStrings(text, &left, &right, event, selection);
  bool editingCharacter =
      carriesCharacter(event, backspaceCharacter) || carriesCharacter(event, tabCharacter);
  if (event.isCharacter() && !editingCharacter && !isKeypadNavigationKey(event)) {
    char typed = static_cast<char>(event.character());
    left.reserve(left.length() + 1 + right.length());
    left.append(&typed, 1);
    left += right;
    return left;
  }
  // A keypad navigation key moves the cursor whether or not it also says
  // which virtual key it is: it removes the selection and keeps the rest,
  // where an unknown event would leave the field empty.
  if (event.isVirtual() || editingCharacter || isKeypadNavigationKey(event)) {
    left += right;
    return left;
  }
  return IString();
}

int IDataValidator::newTextHasValidSize(IString* text, IKeyboardEvent& event, int strict,
                                        IRange selection, IString* newText) const {
  if (!spanOf(*text, selection).withinReach)
    return 0;
  *newText = updatedData(text, event, selection);
  return lengthIsValid(newText->length(), strict);
}

int IDataValidator::holdsOnlyValidCharacters(const IString& text) const {
  return text.indexOfAnyBut(validChars) == 0 ? 1 : 0;
}
