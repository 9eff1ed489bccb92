// SPDX-License-Identifier: MIT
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

// 1 when a child needs that kind of handler, asked in order until one does,
// else the compound's own flag as 0 or 1.
int anyNeeds(ElementSequence& children, int (XElement::*needs)(), int ownFlag) {
  for (XElement* child : children)
    if ((child->*needs)())
      return 1;
  return ownFlag ? 1 : 0;
}

// Passes a handler to every child that needs that kind, in order.
template <typename Handler>
void passToNeeding(ElementSequence& children, int (XElement::*needs)(),
                   void (XElement::*pass)(Handler*), Handler* handler) {
  for (XElement* child : children)
    if ((child->*needs)())
      (child->*pass)(handler);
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
  return anyNeeds(children, &XElement::needsSelectHandling, selectFlag);
}
int XCompoundElement::needsKeyboardHandling() {
  return anyNeeds(children, &XElement::needsKeyboardHandling, keyboardFlag);
}
int XCompoundElement::needsMouseClickHandling() {
  return anyNeeds(children, &XElement::needsMouseClickHandling, mouseClickFlag);
}

void XCompoundElement::setupSelectHandler(ISelectHandler* handler) {
  passToNeeding(children, &XElement::needsSelectHandling, &XElement::setupSelectHandler, handler);
}
void XCompoundElement::setupKeyboardHandler(IKeyboardHandler* handler) {
  passToNeeding(children, &XElement::needsKeyboardHandling, &XElement::setupKeyboardHandler,
                handler);
}
void XCompoundElement::setupMouseClickHandler(IMouseHandler* handler) {
  passToNeeding(children, &XElement::needsMouseClickHandling, &XElement::setupMouseClickHandler,
                handler);
}
void XCompoundElement::removeSelectHandler(ISelectHandler* handler) {
  passToNeeding(children, &XElement::needsSelectHandling, &XElement::removeSelectHandler, handler);
}
void XCompoundElement::removeKeyboardHandler(IKeyboardHandler* handler) {
  passToNeeding(children, &XElement::needsKeyboardHandling, &XElement::removeKeyboardHandler,
                handler);
}
void XCompoundElement::removeMouseClickHandler(IMouseHandler* handler) {
  passToNeeding(children, &XElement::needsMouseClickHandling, &XElement::removeMouseClickHandler,
                handler);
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
