// Window events and handlers: a plain element handles nothing; a compound
// hands each event to the first child whose subtree owns the event's window.
#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IEvents.h"

namespace {

// The window an event concerns, by id. A click on a handle that no live
// window has, or a keystroke without a window, concerns no window at all:
// it is routed nowhere rather than to a child that holds a window with id 0.
bool windowIdOf(IMouseClickEvent& event, unsigned long& id) {
  IWindow* window = IWindow::windowWithHandle(event.windowUnderPointer());
  if (!window)
    return false;
  id = window->id();
  return true;
}
bool windowIdOf(IKeyboardEvent& event, unsigned long& id) {
  if (!event.window())
    return false;
  id = event.window()->id();
  return true;
}
bool windowIdOf(IControlEvent& event, unsigned long& id) {
  id = event.controlId();
  return true;
}
bool windowIdOf(ICommandEvent& event, unsigned long& id) {
  id = event.commandId(); // the low 16 bits of the first parameter
  return true;
}

} // namespace

int XElement::needsSelectHandling() {
  return selectFlag;
}
int XElement::needsKeyboardHandling() {
  return keyboardFlag;
}
int XElement::needsMouseClickHandling() {
  return mouseClickFlag;
}

void XElement::setupSelectHandler(ISelectHandler*) {}
void XElement::setupKeyboardHandler(IKeyboardHandler*) {}
void XElement::setupMouseClickHandler(IMouseHandler*) {}
void XElement::removeSelectHandler(ISelectHandler*) {}
void XElement::removeKeyboardHandler(IKeyboardHandler*) {}
void XElement::removeMouseClickHandler(IMouseHandler*) {}

int XElement::processCommandEvent(ICommandEvent&) {
  return 0;
}
int XElement::processKeyboardEvent(IKeyboardEvent&) {
  return 0;
}
int XElement::processMouseClickEvent(IMouseClickEvent&) {
  return 0;
}
int XElement::processSelectEvent(IControlEvent&, int) {
  return 0;
}

int XCompoundElement::processCommandEvent(ICommandEvent& event) {
  unsigned long id = 0;
  XElement* owner = windowIdOf(event, id) ? childOwning(id) : nullptr;
  return owner ? owner->processCommandEvent(event) : 0;
}

int XCompoundElement::processKeyboardEvent(IKeyboardEvent& event) {
  unsigned long id = 0;
  XElement* owner = windowIdOf(event, id) ? childOwning(id) : nullptr;
  return owner ? owner->processKeyboardEvent(event) : 0;
}

int XCompoundElement::processMouseClickEvent(IMouseClickEvent& event) {
  unsigned long id = 0;
  XElement* owner = windowIdOf(event, id) ? childOwning(id) : nullptr;
  return owner ? owner->processMouseClickEvent(event) : 0;
}

// The detail number means nothing to a compound; the owning child gets 1.
int XCompoundElement::processSelectEvent(IControlEvent& event, int) {
  unsigned long id = 0;
  XElement* owner = windowIdOf(event, id) ? childOwning(id) : nullptr;
  return owner ? owner->processSelectEvent(event, 1) : 0;
}

int XCompoundElement::needsSelectHandling() {
  for (XElement* child : children)
    if (child->needsSelectHandling())
      return 1;
  return selectFlag ? 1 : 0;
}

int XCompoundElement::needsKeyboardHandling() {
  for (XElement* child : children)
    if (child->needsKeyboardHandling())
      return 1;
  return keyboardFlag ? 1 : 0;
}

int XCompoundElement::needsMouseClickHandling() {
  for (XElement* child : children)
    if (child->needsMouseClickHandling())
      return 1;
  return mouseClickFlag ? 1 : 0;
}

void XCompoundElement::setupSelectHandler(ISelectHandler* handler) {
  for (XElement* child : children)
    if (child->needsSelectHandling())
      child->setupSelectHandler(handler);
}

void XCompoundElement::setupKeyboardHandler(IKeyboardHandler* handler) {
  for (XElement* child : children)
    if (child->needsKeyboardHandling())
      child->setupKeyboardHandler(handler);
}

void XCompoundElement::setupMouseClickHandler(IMouseHandler* handler) {
  for (XElement* child : children)
    if (child->needsMouseClickHandling())
      child->setupMouseClickHandler(handler);
}

void XCompoundElement::removeSelectHandler(ISelectHandler* handler) {
  for (XElement* child : children)
    if (child->needsSelectHandling())
      child->removeSelectHandler(handler);
}

void XCompoundElement::removeKeyboardHandler(IKeyboardHandler* handler) {
  for (XElement* child : children)
    if (child->needsKeyboardHandling())
      child->removeKeyboardHandler(handler);
}

void XCompoundElement::removeMouseClickHandler(IMouseHandler* handler) {
  for (XElement* child : children)
    if (child->needsMouseClickHandling())
      child->removeMouseClickHandler(handler);
}

int XCompoundElement::attributeExists(IString name, IString* value, unsigned long windowId) {
  if (windowId == 0 || XElement::containsWindowId(windowId))
    return XElement::attributeExists(name, value, windowId);
  XElement* owner = childOwning(windowId);
  return owner ? owner->attributeExists(name, value, windowId) : 0;
}

int XCompoundElement::attributeExists(IString name, unsigned long windowId) {
  if (windowId != 0) {
    if (XElement::containsWindowId(windowId))
      return XElement::attributeExists(name, windowId);
    XElement* owner = childOwning(windowId);
    return owner ? owner->attributeExists(name, windowId) : 0;
  }
  int own = XElement::attributeExists(name, 0);
  if (own || name != "name")
    return own;
  for (XElement* child : children)
    if (int answer = child->attributeExists(name, 0))
      return answer;
  return 0;
}
