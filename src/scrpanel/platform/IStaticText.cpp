// SPDX-License-Identifier: MIT
#include "scrpanel/platform/IStaticText.h"

// Passes the window arguments to IWindow and keeps the rest; setText() returns the label so that
// calls can be chained.
IStaticText::IStaticText(unsigned long id, IWindow* parent, IWindow* owner,
                         const IRectangle& initial, const Style& style)
    : IWindow(id, parent, owner), rectangle_(initial), style_(style) {}

IStaticText& IStaticText::setText(const IString& text) {
  text_ = text;
  return *this;
}
