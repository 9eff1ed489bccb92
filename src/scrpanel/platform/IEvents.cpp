// SPDX-License-Identifier: MIT
#include "scrpanel/platform/IEvents.h"

// Packs key fields into the two message words; both shorthand makers go through fromParts, so the
// layout is set once.
IKeyboardEvent IKeyboardEvent::fromParts(IWindow* window, unsigned short keyFlags,
                                         unsigned char character, VirtualKey key,
                                         unsigned char scanCode) noexcept {
  // The repeat count is fixed at 1. Flags 0x0005 with scan code 0x1E give 0x1E010005; without the
  // cast, codes from 0x80 would overflow int.
  unsigned long parameter1 = keyFlags | (1ul << 16) | (static_cast<unsigned long>(scanCode) << 24);
  unsigned long parameter2 = character | (static_cast<unsigned long>(key) << 16);
  return IKeyboardEvent(window, parameter1, parameter2);
}

IKeyboardEvent IKeyboardEvent::forCharacter(IWindow* window, unsigned char character,
                                            unsigned char scanCode) noexcept {
  // Scan code 0 means none, so its flag stays clear.
  unsigned short flags = characterFlag | (scanCode ? scanCodeFlag : 0);
  return fromParts(window, flags, character, noKey, scanCode);
}

IKeyboardEvent IKeyboardEvent::forVirtualKey(IWindow* window, VirtualKey key) noexcept {
  return fromParts(window, virtualKeyFlag, 0, key, 0);
}

IHandler::~IHandler() = default;
