// SPDX-License-Identifier: MIT
#include "run/kinds/CheckboxElement.h"

#include "PanelPlacement.h"
#include "TextUnits.h"

namespace scrpanel::tools::run {

// Keeps a two-state box whose state is checked_ plus unknown_, the text of a value that fits
// neither state. A key or click only requests a selection, and the box changes when
// processSelectEvent() runs. A non-empty unknown_ implies an unchecked box, which the setter and
// the toggle both preserve. An empty value is refused at construction, since checked and unchecked
// would then read the same.
CheckboxElement::CheckboxElement(XElement* source) {
  copyElementInfo(source);
  std::optional<std::string> given = attributeOf(source, "name");
  bound_ = given.has_value();
  name_ = given.value_or("");
  value_ = attributeOf(source, "value").value_or("yes");
  if (value_.empty())
    throw PanelError(described(source) +
                     ": value is empty, which is the value of an unchecked box");
  checked_ = attributeOf(source, "checked").has_value();
}

// An unknown value is handed back unchanged, so reading the box does not lose what was set.
int CheckboxElement::getCurrentValue(IString* value) {
  *value = IString(!unknown_.empty() ? unknown_ : checked_ ? value_ : std::string());
  return 1;
}

int CheckboxElement::setCurrentValue(IString value) {
  const std::string text = value.toStdString();
  unknown_.clear();
  // The match is exact: with value yes, the text YES leaves the box unchecked and goes to
  // unknown_.
  checked_ = text == value_;
  if (!checked_ && !text.empty())
    unknown_ = text;
  return 1;
}

int CheckboxElement::processKeyboardEvent(IKeyboardEvent& event) {
  if (!isEnabled())
    return 0;
  // Space can arrive as a virtual key or as a character, so both forms are tested.
  const bool enter = event.isVirtual() && (event.virtualKey() == IKeyboardEvent::newLine ||
                                           event.virtualKey() == IKeyboardEvent::enter ||
                                           event.virtualKey() == IKeyboardEvent::space);
  const bool space = event.isCharacter() && !(event.keyFlags() & IKeyboardEvent::ctrlFlag) &&
                     event.character() == ' ';
  if (!enter && !space)
    return 0;
  // checked_ is left alone here, because the select event toggles it and a change here would undo
  // that.
  requestSelect();
  return 1;
}

int CheckboxElement::processMouseClickEvent(IMouseClickEvent&) {
  if (!isEnabled())
    return 0;
  requestSelect();
  return 1;
}

int CheckboxElement::processSelectEvent(IControlEvent&, int) {
  if (!isEnabled())
    return 0;
  // Selecting drops an unknown value; the box was unchecked with it, so the first selection checks
  // it.
  unknown_.clear();
  checked_ = !checked_;
  return 1;
}

int CheckboxElement::setFocus() {
  focused_ = isEnabled();
  return focused_ ? 1 : 0;
}

void CheckboxElement::enable(int flag) {
  XElement::enable(flag);
  noteEnabled(flag != 0);
  if (!flag)
    focused_ = false;
}

void CheckboxElement::disable() {
  XElement::disable();
  noteEnabled(false);
  focused_ = false;
}

std::string CheckboxElement::label() {
  return substituted(elementText, variables);
}

unsigned long CheckboxElement::cellWidth() {
  return checkboxCellWidth(label());
}

std::string CheckboxElement::finishedProblem() {
  return unknown_.empty() ? "" : "'" + unknown_ + "' is not '" + value_ + "' or empty";
}

// Covers columns 0 to 2, the brackets and mark, without the label.
void CheckboxElement::focusSpan(const IMultiCellCanvas::Cell&, unsigned long* first,
                                unsigned long* last) {
  *first = 0;
  *last = 2;
}

void CheckboxElement::paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  const Look look = !cell.window->isEnabled() ? Look::disabled
                    : focused_                ? Look::focusedItem
                                              : Look::item;
  const std::string shown = label();
  painter.text(y, x, checked_ ? "[x]" : "[ ]", 3, look);
  // The label starts after the three-column box and one blank, so a span of 12 leaves it 8
  // columns.
  if (!shown.empty())
    painter.text(y, x + 4, shown, static_cast<int>(cell.columnSpan) - 4,
                 cell.window->isEnabled() ? Look::label : Look::disabled);
  if (focused_)
    painter.placeCursor(y, x + 1);
}

} // namespace scrpanel::tools::run
