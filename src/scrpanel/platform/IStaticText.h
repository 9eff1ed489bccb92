// SPDX-License-Identifier: MIT
// A static-text label window.
#ifndef SCRPANEL_PLATFORM_ISTATICTEXT_H
#define SCRPANEL_PLATFORM_ISTATICTEXT_H

#include "scrpanel/Export.h"
#include "scrpanel/platform/IString.h"
#include "scrpanel/platform/IWindow.h"

// Holds a label's text, rectangle and style on top of IWindow. Rectangle and style are fixed by
// the constructor, while the text starts empty and changes through setText(); the getters hand out
// copies.
class SCRPANEL_API IStaticText : public IWindow {
public:
  // Wraps the style bits in a type of their own; the explicit constructor keeps a bare number from
  // converting to a style.
  class Style {
  public:
    constexpr explicit Style(unsigned long bits) noexcept : bits_(bits) {}
    constexpr unsigned long asUnsignedLong() const noexcept { return bits_; }
    friend constexpr bool operator==(Style a, Style b) noexcept { return a.bits_ == b.bits_; }

  private:
    unsigned long bits_;
  };
  static constexpr Style defaultStyle() noexcept { return Style(0x1); }

  IStaticText(unsigned long id, IWindow* parent, IWindow* owner,
              const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());

  IStaticText& setText(const IString& text);
  IString text() const { return text_; }
  IRectangle rectangle() const noexcept { return rectangle_; }
  Style style() const noexcept { return style_; }

private:
  IString text_;
  IRectangle rectangle_;
  Style style_;
};

#endif
