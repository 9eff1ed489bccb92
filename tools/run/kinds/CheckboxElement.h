// SPDX-License-Identifier: MIT
// `check`: a checkbox, shown as "[x] Label" (the element's text is the
// label). Its value is its `value` (default "yes") while it is checked and
// the empty text while it is not; `checked` checks it at the start, unless
// its variable already has a value. Space, Enter and a click select it: the
// host routes that back as a select event, which toggles it.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_CHECKBOXELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_CHECKBOXELEMENT_H

#include "run/kinds/WindowedElement.h"
#include "scrpanel/platform/IEvents.h"

#include <string>
#include <vector>

namespace scrpanel::tools::run {

class CheckboxElement : public WindowedElement {
public:
  explicit CheckboxElement(XElement* source);

  int getCurrentValue(IString* value) override;
  // Its own value checks it, the empty text clears it; any other value is
  // kept and is a mistake (finishedProblem).
  int setCurrentValue(IString value) override;
  // Space and Enter ask for a selection.
  int processKeyboardEvent(IKeyboardEvent& event) override;
  // A click asks for a selection.
  int processMouseClickEvent(IMouseClickEvent& event) override;
  // Toggles the box.
  int processSelectEvent(IControlEvent& event, int detail) override;
  int setFocus() override;
  // A checkbox is never blank: unchecked is a value.
  int hasBlankRequiredFields() override { return 0; }
  void enable(int flag) override;
  void disable() override;

  unsigned long cellWidth() override;
  void paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) override;
  bool takesFocus() const override { return true; }
  void clearFocus() noexcept override { focused_ = false; }
  void focusSpan(const IMultiCellCanvas::Cell& cell, unsigned long* first,
                 unsigned long* last) override;
  bool holdsValue() const override { return true; }
  const std::string* valueName() const override { return bound_ ? &name_ : nullptr; }
  std::string finishedProblem() override;

  bool isChecked() const noexcept { return checked_; }
  bool hasFocus() const noexcept { return focused_; }

private:
  std::string label();

  bool bound_;
  std::string name_;
  std::string value_;
  bool checked_ = false;
  std::string unknown_; // a value given that is neither its value nor empty
  bool focused_ = false;
};

} // namespace scrpanel::tools::run

#endif
