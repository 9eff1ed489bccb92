// SPDX-License-Identifier: MIT
// The window events that elements route, and the handler kinds they ask for.
//
// Events carry their two message parameters as the window system sends them:
//   keyboard  parameter1: key flags (bits 0-15), repeat count (16-23),
//                         scan code (24-31);
//             parameter2: character (bits 0-15), virtual key (16-31);
//   command   parameter1: command id in the low 16 bits.
#ifndef SCRPANEL_PLATFORM_IEVENTS_H
#define SCRPANEL_PLATFORM_IEVENTS_H

#include "scrpanel/Export.h"
#include "scrpanel/platform/IWindow.h"

class SCRPANEL_API IMouseClickEvent {
public:
  explicit IMouseClickEvent(IWindowHandle windowUnderPointer) noexcept
      : handle_(windowUnderPointer) {}
  // The handle of the window the click concerns.
  IWindowHandle windowUnderPointer() const noexcept { return handle_; }

private:
  IWindowHandle handle_;
};

class SCRPANEL_API IKeyboardEvent {
public:
  // Bits of the key-flag word. The keypad test of the validators looks for
  // characterFlag and scanCodeFlag together: a key that carries a character
  // and a valid scan code of a keypad navigation key is not inserted.
  static constexpr unsigned short characterFlag = 0x0001;
  static constexpr unsigned short virtualKeyFlag = 0x0002;
  static constexpr unsigned short scanCodeFlag = 0x0004;
  static constexpr unsigned short shiftFlag = 0x0008;
  static constexpr unsigned short ctrlFlag = 0x0010;
  static constexpr unsigned short altFlag = 0x0020;
  static constexpr unsigned short keyUpFlag = 0x0040;

  // Only Backspace (4) and Delete (11) need their fixed codes; the rest
  // just have to differ from them.
  enum VirtualKey : unsigned short {
    noKey = 0,
    button1 = 1,
    button2 = 2,
    button3 = 3,
    backSpace = 4,
    tab = 5,
    backTab = 6,
    newLine = 7,
    shift = 8,
    ctrl = 9,
    alt = 10,
    deleteKey = 11,
    escape = 12,
    space = 13,
    pageUp = 14,
    pageDown = 15,
    end = 16,
    home = 17,
    left = 18,
    up = 19,
    right = 20,
    down = 21,
    insert = 22,
    enter = 23,
    f1 = 24,
    f10 = 33,
    f12 = 35
  };

  IKeyboardEvent(IWindow* window, unsigned long parameter1, unsigned long parameter2) noexcept
      : window_(window), parameter1_(parameter1), parameter2_(parameter2) {}

  // A typed character: character and scan code flags, as a keyboard sends it.
  static IKeyboardEvent forCharacter(IWindow* window, unsigned char character,
                                     unsigned char scanCode = 0) noexcept;
  // A key without a character: the virtual-key flag and the key.
  static IKeyboardEvent forVirtualKey(IWindow* window, VirtualKey key) noexcept;
  // Every field given; parameters are packed as described above.
  static IKeyboardEvent fromParts(IWindow* window, unsigned short keyFlags, unsigned char character,
                                  VirtualKey key, unsigned char scanCode) noexcept;

  IWindow* window() const noexcept { return window_; }
  unsigned long parameter1() const noexcept { return parameter1_; }
  unsigned long parameter2() const noexcept { return parameter2_; }

  unsigned short keyFlags() const noexcept { return parameter1_ & 0xFFFF; }
  bool isCharacter() const noexcept { return keyFlags() & characterFlag; }
  bool isVirtual() const noexcept { return keyFlags() & virtualKeyFlag; }
  unsigned char character() const noexcept { return parameter2_ & 0xFF; }
  VirtualKey virtualKey() const noexcept { return VirtualKey((parameter2_ >> 16) & 0xFFFF); }
  unsigned char scanCode() const noexcept { return (parameter1_ >> 24) & 0xFF; }

private:
  IWindow* window_;
  unsigned long parameter1_;
  unsigned long parameter2_;
};

class SCRPANEL_API IControlEvent {
public:
  IControlEvent(IWindow* window, unsigned long controlId) noexcept
      : window_(window), controlId_(controlId) {}
  IWindow* window() const noexcept { return window_; }
  unsigned long controlId() const noexcept { return controlId_; }

private:
  IWindow* window_;
  unsigned long controlId_;
};

class SCRPANEL_API ICommandEvent {
public:
  explicit ICommandEvent(unsigned long parameter1, unsigned long parameter2 = 0) noexcept
      : parameter1_(parameter1), parameter2_(parameter2) {}
  // The low 16 bits of the first parameter, 0 to 65535.
  unsigned long commandId() const noexcept { return parameter1_ & 0xFFFF; }
  unsigned long parameter1() const noexcept { return parameter1_; }
  unsigned long parameter2() const noexcept { return parameter2_; }

private:
  unsigned long parameter1_;
  unsigned long parameter2_;
};

// Handlers are what a host attaches to its windows. The library only passes
// them on to the elements that ask for them and never calls them.
class SCRPANEL_API IHandler {
public:
  IHandler() = default;
  virtual ~IHandler();
  IHandler(const IHandler&) = delete;
  IHandler& operator=(const IHandler&) = delete;
};

class SCRPANEL_API IMouseHandler : public IHandler {};
class SCRPANEL_API IKeyboardHandler : public IHandler {};
class SCRPANEL_API ISelectHandler : public IHandler {};

#endif
