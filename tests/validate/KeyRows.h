// SPDX-License-Identifier: MIT
// Rows of keystroke cases shared by the validator tables: a validator, the
// field's text and selection, a key and strict, and what must come of it.
#ifndef SCRPANEL_TESTS_VALIDATE_KEYROWS_H
#define SCRPANEL_TESTS_VALIDATE_KEYROWS_H

#include "scrpanel/platform/IEvents.h"
#include "scrpanel/platform/IRange.h"
#include "scrpanel/platform/IString.h"
#include "scrpanel/validate/IDataValidator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keys {

// A character from the main keyboard: character and scan-code flags, with a
// scan code outside the keypad's navigation keys.
inline IKeyboardEvent typed(char c) {
  return IKeyboardEvent::forCharacter(nullptr, static_cast<unsigned char>(c), 30);
}
inline IKeyboardEvent backspaceCharacter() {
  return IKeyboardEvent::forCharacter(nullptr, 8);
}
inline IKeyboardEvent backspaceKey() {
  return IKeyboardEvent::forVirtualKey(nullptr, IKeyboardEvent::backSpace);
}
inline IKeyboardEvent deleteKey() {
  return IKeyboardEvent::forVirtualKey(nullptr, IKeyboardEvent::deleteKey);
}
inline IKeyboardEvent leftArrow() {
  return IKeyboardEvent::forVirtualKey(nullptr, IKeyboardEvent::left);
}
inline IKeyboardEvent tab() {
  return IKeyboardEvent::forCharacter(nullptr, 9);
}
// Neither a character nor a virtual key (a bare shift-state change).
inline IKeyboardEvent bare() {
  return IKeyboardEvent::fromParts(nullptr, IKeyboardEvent::shiftFlag, 0, IKeyboardEvent::noKey, 0);
}
// A numeric-keypad key as it arrives with a character.
inline IKeyboardEvent keypad(char c, unsigned char scanCode, IKeyboardEvent::VirtualKey key) {
  unsigned short flags = IKeyboardEvent::characterFlag | IKeyboardEvent::scanCodeFlag;
  if (key != IKeyboardEvent::noKey)
    flags |= IKeyboardEvent::virtualKeyFlag;
  return IKeyboardEvent::fromParts(nullptr, flags, static_cast<unsigned char>(c), key, scanCode);
}

// A character whose scan code is there but not flagged as valid.
inline IKeyboardEvent unflaggedScanCode(char c, unsigned char scanCode) {
  return IKeyboardEvent::fromParts(nullptr, IKeyboardEvent::characterFlag,
                                   static_cast<unsigned char>(c), IKeyboardEvent::noKey, scanCode);
}

} // namespace keys

struct KeyRow {
  const char* label;
  IDataValidator* validator; // judged through its first virtual slot
  std::string text;
  IRange selection;
  IKeyboardEvent key;
  int strict;
  int accepted;
  std::string expected; // the host's text after the key
};

inline IString bytes(const std::string& s) {
  return IString(s.data(), s.size());
}

inline void expectRows(const std::vector<KeyRow>& rows) {
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.label);
    IString text = bytes(row.text);
    IKeyboardEvent event = row.key;
    int result = row.validator->dataIsValid(&text, event, row.strict, row.selection);
    EXPECT_EQ(result, row.accepted);
    EXPECT_EQ(text.toStdString(), row.expected);
    if (result == 0) {
      EXPECT_EQ(text.toStdString(), row.text) << "a refused key changed the text";
    }
  }
}

#endif
