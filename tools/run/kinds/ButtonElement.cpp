// SPDX-License-Identifier: MIT
#include "run/kinds/ButtonElement.h"

#include "PanelPlacement.h"
#include "TextUnits.h"

namespace scrpanel::tools::run {

// Turns a button's attributes into state, draws it as a bracketed caption and reports presses to a
// listener. The constructor copies the source's element information first, because the attributes
// are then read from the new element itself. Key, command and click events all end in press(), and
// a disabled button lets none of them through.
ButtonElement::ButtonElement(XElement* source, ButtonListener* listener) : listener_(listener) {
  copyElementInfo(source);
  if (std::optional<std::string> action = attributeOf(this, "action")) {
    if (*action == "ok")
      action_ = Action::ok;
    else if (*action == "cancel")
      action_ = Action::cancel;
    else
      throw PanelError(described(this) + ": action '" + *action + "' is not ok or cancel");
  }
  procedure_ = attributeOf(this, "rexx").value_or("");
  arguments_ = attributeOf(this, "args").value_or("");
  sets_ = attributeOf(this, "sets").value_or("");
  enables_ = attributeOf(this, "enable");
  disables_ = attributeOf(this, "disable");
  // A value without a name is ignored, and a name without a value leaves pressValue_ unset, so
  // valueName() then reports no variable.
  if (std::optional<std::string> name = attributeOf(this, "name")) {
    name_ = *name;
    pressValue_ = attributeOf(this, "value");
  }
  // procedure_ cannot tell a missing rexx, which is allowed, from an empty one, which is not, so
  // the attribute is looked up again.
  if (std::optional<std::string> given = attributeOf(this, "rexx"); given && given->empty())
    throw PanelError(described(this) + ": rexx names no procedure");
}

// Never empty: without text, the action's word wins over the procedure, so action=ok with
// rexx=SAVE shows OK.
std::string ButtonElement::caption() {
  std::string shown = substituted(elementText, variables);
  if (!shown.empty())
    return shown;
  switch (action_) {
  case Action::ok:
    return "OK";
  case Action::cancel:
    return "Cancel";
  default:
    return procedure_.empty() ? "Button" : procedure_;
  }
}

unsigned long ButtonElement::cellWidth() {
  return buttonCellWidth(caption());
}

void ButtonElement::paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  // Both forms add four characters, so gaining or losing the focus keeps the width: OK takes six
  // columns either way.
  const std::string shown = focused_ ? "[>" + caption() + "<]" : "[ " + caption() + " ]";
  Look look = Look::button;
  if (focused_)
    look = default_ ? Look::focusedDefaultButton : Look::focusedButton;
  else if (!cell.window->isEnabled())
    look = Look::disabled;
  else if (default_)
    look = Look::defaultButton;
  painter.text(y, x, shown, static_cast<int>(cell.columnSpan), look);
}

void ButtonElement::focusSpan(const IMultiCellCanvas::Cell&, unsigned long* first,
                              unsigned long* last) {
  *first = 0;
  *last = cellWidth() - 1;
}

int ButtonElement::processKeyboardEvent(IKeyboardEvent& event) {
  if (!isEnabled())
    return 0;
  const bool enter = event.isVirtual() && (event.virtualKey() == IKeyboardEvent::newLine ||
                                           event.virtualKey() == IKeyboardEvent::enter);
  const bool space = event.isCharacter() && !(event.keyFlags() & IKeyboardEvent::ctrlFlag) &&
                     event.character() == ' ';
  return enter || space ? press() : 0;
}

int ButtonElement::processCommandEvent(ICommandEvent&) {
  return isEnabled() ? press() : 0;
}

int ButtonElement::processMouseClickEvent(IMouseClickEvent&) {
  return isEnabled() ? press() : 0;
}

// listener_ is called unchecked, so it must be non-null and still alive at every press.
int ButtonElement::press() {
  listener_->buttonPressed(*this);
  return 1;
}

int ButtonElement::setFocus() {
  focused_ = isEnabled();
  return focused_ ? 1 : 0;
}

int ButtonElement::setDefault() {
  default_ = true;
  return 1;
}

// Enabling again does not bring the focus back; that takes a new setFocus().
void ButtonElement::enable(int flag) {
  XElement::enable(flag);
  noteEnabled(flag != 0);
  if (!flag)
    focused_ = false;
}

void ButtonElement::disable() {
  XElement::disable();
  noteEnabled(false);
  focused_ = false;
}

} // namespace scrpanel::tools::run
