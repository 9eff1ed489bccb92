// SPDX-License-Identifier: MIT
// XCompoundElement: an element that holds other elements. A call on it
// reaches itself first where it has something of its own to do, then its
// children in the order they were added, each through its own virtual
// operation, so one call on the outermost compound reaches the whole tree.
//
// The children are not owned: a compound never deletes one. The same child
// may be listed twice (it is then visited twice); a compound must never be
// its own descendant.
#ifndef SCRPANEL_MODEL_XCOMPOUNDELEMENT_H
#define SCRPANEL_MODEL_XCOMPOUNDELEMENT_H

#include "scrpanel/Export.h"
#include "scrpanel/model/XElement.h"

class SCRPANEL_API XCompoundElement : public XElement {
public:
  XCompoundElement() = default;
  // Copies name, text, ending flag, attributes and variable map of source,
  // which stays with its owner unchanged. source must not be null.
  explicit XCompoundElement(XElement* source);

  unsigned long totalWindows() override;
  int containsWindowId(unsigned long windowId) override;
  int attributeExists(IString name, IString* value, unsigned long windowId) override;
  int attributeExists(IString name, unsigned long windowId) override;
  int resetCurrentValue() override;
  int saveCurrentValue() override;
  int restoreCurrentValue() override;
  void enable(int flag) override;
  void disable() override;
  void doAction(unsigned long action, IString name, IString value) override;
  int needsSelectHandling() override;
  int needsKeyboardHandling() override;
  int needsMouseClickHandling() override;
  void setupSelectHandler(ISelectHandler* handler) override;
  void setupKeyboardHandler(IKeyboardHandler* handler) override;
  void setupMouseClickHandler(IMouseHandler* handler) override;
  void removeSelectHandler(ISelectHandler* handler) override;
  void removeKeyboardHandler(IKeyboardHandler* handler) override;
  void removeMouseClickHandler(IMouseHandler* handler) override;
  int processCommandEvent(ICommandEvent& event) override;
  int processKeyboardEvent(IKeyboardEvent& event) override;
  int processMouseClickEvent(IMouseClickEvent& event) override;
  int processSelectEvent(IControlEvent& event, int detail) override;
  int hasBlankRequiredFields() override;
  void writeDebugInfo(std::ofstream* output) override;

  // Slot 34, the one the compound adds, after the 32 of XElement and the two
  // entries of the destructor (32 and 33): appends a child, unchecked.
  virtual void addElement(XElement* element);

  ~XCompoundElement() override;

  // The children, in the order they were added.
  ElementSequence* allElements() noexcept { return &children; }

protected:
  ElementSequence children{100};

private:
  // The child that owns the window, searched in order; 0 when none does.
  XElement* childOwning(unsigned long windowId);
};

#endif
