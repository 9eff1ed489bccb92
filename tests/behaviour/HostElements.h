// SPDX-License-Identifier: MIT
// Element and window kinds of a host, as the behaviour tests need them: a
// window that reports its own deletion, an element that keeps its value in
// a window, and an element that writes down which operations reached it.
#ifndef SCRPANEL_TESTS_BEHAVIOUR_HOSTELEMENTS_H
#define SCRPANEL_TESTS_BEHAVIOUR_HOSTELEMENTS_H

#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IEvents.h"
#include "scrpanel/platform/IStaticText.h"

#include <string>
#include <vector>

namespace hosttest {

// A window that sets *deleted when it is deleted.
class TrackedWindow : public IWindow {
public:
  TrackedWindow(unsigned long id, bool* deleted, IWindow* parent = nullptr)
      : IWindow(id, parent, parent), deleted_(deleted) {
    *deleted_ = false;
  }
  ~TrackedWindow() override { *deleted_ = true; }

private:
  bool* deleted_;
};

// An element whose value is the text of its entry field, as host element
// kinds that show their value in a window have it; until it has a field, its
// value is its text. Keystrokes in the field append their character.
class EntryElement : public XElement {
public:
  EntryElement(VariableMap* map, IStaticText* field) : XElement(map) { attach(field); }
  // Takes over what the reader read for a tag, as XCompoundElement does.
  explicit EntryElement(XElement* source) {
    copyElementInfo(source);
    setNeedsKeyboardHandling(1);
  }

  // The field becomes one of the element's windows, deleted by erase.
  void attach(IStaticText* field) {
    field_ = field;
    addWindow(field);
    setNeedsKeyboardHandling(1);
  }

  int getCurrentValue(IString* value) override {
    if (!field_)
      return XElement::getCurrentValue(value);
    *value = field_->text();
    return 1;
  }
  int setCurrentValue(IString value) override {
    if (!field_)
      return XElement::setCurrentValue(value);
    field_->setText(value);
    return 1;
  }
  int processKeyboardEvent(IKeyboardEvent& event) override {
    if (!field_ || event.window() != field_ || !event.isCharacter())
      return 0;
    field_->setText(field_->text() + IString(static_cast<char>(event.character())));
    return 1;
  }
  void erase(IMultiCellCanvas* canvas) override {
    XElement::erase(canvas);
    field_ = nullptr; // deleted with the other windows
  }

private:
  IStaticText* field_ = nullptr;
};

using CallLog = std::vector<std::string>;

// Writes "<label> <operation>" to a shared log for the operations a compound
// passes on, and answers the process operations with a chosen number.
class RecordingElement : public XElement {
public:
  RecordingElement(CallLog* log, std::string label, VariableMap* map = nullptr)
      : XElement(map), log_(log), label_(std::move(label)) {}

  int answer = 0;      // what the process operations return
  int lastDetail = -1; // the detail number of the last select event

  int getCurrentValue(IString* value) override {
    note("get");
    return XElement::getCurrentValue(value);
  }
  int setCurrentValue(IString value) override {
    note("set");
    return XElement::setCurrentValue(value);
  }
  int saveCurrentValue() override {
    note("save");
    return XElement::saveCurrentValue();
  }
  int restoreCurrentValue() override {
    note("restore");
    return XElement::restoreCurrentValue();
  }
  int resetCurrentValue() override {
    note("reset");
    return XElement::resetCurrentValue();
  }
  int hasBlankRequiredFields() override {
    note("blank?");
    return XElement::hasBlankRequiredFields();
  }
  int attributeExists(IString name, IString* value, unsigned long windowId) override {
    note("attribute " + name.toStdString());
    return XElement::attributeExists(name, value, windowId);
  }
  int attributeExists(IString name, unsigned long windowId) override {
    note("attribute " + name.toStdString());
    return XElement::attributeExists(name, windowId);
  }
  int processCommandEvent(ICommandEvent&) override { return noted("command"); }
  int processKeyboardEvent(IKeyboardEvent&) override { return noted("keyboard"); }
  int processMouseClickEvent(IMouseClickEvent&) override { return noted("mouse"); }
  int processSelectEvent(IControlEvent&, int detail) override {
    lastDetail = detail;
    return noted("select");
  }
  void setupSelectHandler(ISelectHandler*) override { note("setup select"); }
  void setupKeyboardHandler(IKeyboardHandler*) override { note("setup keyboard"); }
  void setupMouseClickHandler(IMouseHandler*) override { note("setup mouse"); }
  void removeSelectHandler(ISelectHandler*) override { note("remove select"); }
  void removeKeyboardHandler(IKeyboardHandler*) override { note("remove keyboard"); }
  void removeMouseClickHandler(IMouseHandler*) override { note("remove mouse"); }

private:
  void note(const std::string& what) { log_->push_back(label_ + " " + what); }
  int noted(const std::string& what) {
    note(what);
    return answer;
  }

  CallLog* log_;
  std::string label_;
};

} // namespace hosttest

#endif
