// SPDX-License-Identifier: MIT
// Values moving between elements and the variables their `name` attributes
// bind them to, required fields, and doAction.
#include "HostElements.h"

#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IMultiCellCanvas.h"
#include "scrpanel/platform/IStaticText.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>

using hosttest::CallLog;
using hosttest::EntryElement;
using hosttest::RecordingElement;

namespace {

// A variable as a test sees it; absent when the map lacks it.
struct Seen {
  // The other members mean something only when this is true; an absent variable keeps their
  // defaults, so it equals a default Seen.
  bool present = false;
  std::string value, previous;
  int changed = 0;
  bool operator==(const Seen& other) const {
    return present == other.present && value == other.value && previous == other.previous &&
           changed == other.changed;
  }
};

// GoogleTest finds this operator by the argument's namespace and uses it to print both sides of a
// failed comparison.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  if (!seen.present)
    return out << "(absent)";
  return out << '"' << seen.value << "\" previous \"" << seen.previous << "\" flag "
             << seen.changed;
}

// Reads the variable without disturbing the map: undo() puts the previous value in place, so it
// runs on a copy.
Seen variable(VariableMap& map, const char* name) {
  const XVariable* found = map.find(name);
  if (!found)
    return {};
  XVariable copy = *found;
  // Braces evaluate from left to right, so the current value is read before undo() replaces it.
  // The flag is read after undo(), and the rows that expect 3 or 7 rely on it surviving that.
  Seen seen{true, copy.value().toStdString(), copy.undo().value().toStdString(), copy.hasChanged()};
  return seen;
}

Seen holding(const char* value, const char* previous, int changed = 0) {
  return Seen{true, value, previous, changed};
}

// Adds a variable whose value and previous value differ.
void addVariable(VariableMap& map, const char* name, const char* value, const char* previous,
                 int changed = 0) {
  // A new variable has the same value and previous value, so it is made with the previous one and
  // then changed: "P" gives P/P, and setValue("X") makes it X/P. The flag is set last so that the
  // map gets the number asked for.
  XVariable made(name, previous);
  made.setValue(value);
  made.setHasChanged(changed);
  map.add(made);
}

void bind(XElement& element, const char* name) {
  element.addOrReplaceAttribute(XAttribute("name", name));
}

// The value operations as rows.
struct Operation {
  const char* label;
  std::function<int(XElement&)> run;
};
// The order matters: a test below picks save and restore as the first two entries, so a new
// operation belongs at the end.
const Operation operations[] = {
    {"save", [](XElement& e) { return e.saveCurrentValue(); }},
    {"restore", [](XElement& e) { return e.restoreCurrentValue(); }},
    {"reset", [](XElement& e) { return e.resetCurrentValue(); }},
};

// Two cases for each operation: a name without a map, and a map without a name. Both must return 1
// as if they had worked and change neither the element nor the variable.
TEST(Values, AnElementWithoutANameOrWithoutAMapTakesNoPart) {
  for (const Operation& operation : operations) {
    for (bool named : {false, true}) {
      SCOPED_TRACE(std::string(operation.label) + (named ? ", named, no map" : ", unnamed"));
      VariableMap map;
      addVariable(map, "v", "X", "P", 3);
      XElement element(named ? nullptr : &map);
      if (named)
        bind(element, "v");
      // The value "v" is the name of a variable in the map, so an element that bound itself
      // through some attribute other than name would be caught.
      element.addOrReplaceAttribute(XAttribute("label", "v"));
      element.setText("T");

      EXPECT_EQ(operation.run(element), 1);

      EXPECT_EQ(element.text(), "T");
      EXPECT_EQ(map.numberOfElements(), 1u);
      EXPECT_EQ(variable(map, "v"), holding("X", "P", 3));
    }
  }
}

// Reset is left out; only the first two operations are covered. The new variable starts with T as
// both value and previous value, and its flag is 0.
TEST(Values, SaveAndRestoreCreateAMissingVariableFromTheValue) {
  for (const Operation& operation : {operations[0], operations[1]}) {
    SCOPED_TRACE(operation.label);
    VariableMap map;
    XElement element(&map);
    bind(element, "v");
    element.setText("T");
    EXPECT_EQ(operation.run(element), 1);
    EXPECT_EQ(element.text(), "T");
    EXPECT_EQ(variable(map, "v"), holding("T", "T"));
  }
}

TEST(Values, RestoreCopiesTheVariableInAndSaveWritesTheValueOut) {
  VariableMap map;
  addVariable(map, "v", "X", "P", 7);
  XElement element(&map);
  bind(element, "v");
  element.setText("T");

  element.restoreCurrentValue();
  EXPECT_EQ(element.text(), "X");
  EXPECT_EQ(variable(map, "v"), holding("X", "P", 7));

  // Saving Y over X leaves the previous value at P: a save replaces the current value and does not
  // move the old one, X, into its place.
  element.setCurrentValue("Y");
  element.saveCurrentValue();
  EXPECT_EQ(variable(map, "v"), holding("Y", "P", 7)); // previous value and flag stay
  EXPECT_EQ(map.numberOfElements(), 1u);
}

// A reset first saves the element's value, then swaps the variable's two values and copies the
// result back. With A/A stored and B in the element, the save gives B/A, the swap A/B, and the
// element shows A. The second reset starts from A/B and ends at B/A.
TEST(Values, TwoResetsInARowSwapBetweenTheLastTwoValues) {
  VariableMap map;
  XElement element(&map);
  bind(element, "v");
  element.setText("A");
  element.saveCurrentValue();
  EXPECT_EQ(variable(map, "v"), holding("A", "A"));

  element.setCurrentValue("B"); // the user changes the field
  EXPECT_EQ(element.resetCurrentValue(), 1);
  EXPECT_EQ(variable(map, "v"), holding("A", "B"));
  EXPECT_EQ(element.text(), "A");

  EXPECT_EQ(element.resetCurrentValue(), 1);
  EXPECT_EQ(variable(map, "v"), holding("B", "A"));
  EXPECT_EQ(element.text(), "B");
}

TEST(Values, AnEmptyNameBindsToTheVariableWithTheEmptyName) {
  VariableMap map;
  addVariable(map, "", "E", "E");
  XElement element(&map);
  bind(element, "");
  element.setText("T");
  element.restoreCurrentValue();
  EXPECT_EQ(element.text(), "E");
}

// The base class moves values through the overridden getCurrentValue and setCurrentValue, so the
// field's text is what gets restored, checked and saved, while the element's own text stays the
// label.
TEST(Values, AHostKindThatKeepsItsValueInAWindowIsReachedThroughGetAndSet) {
  VariableMap map;
  addVariable(map, "street", "Main", "Main");
  // The field is on the heap because the erase at the end of the test deletes it.
  IStaticText* field = new IStaticText(1, nullptr, nullptr);
  EntryElement entry(&map, field);
  bind(entry, "street");
  entry.setText("Street:");
  entry.addOrReplaceAttribute(XAttribute("required", ""));

  entry.restoreCurrentValue();
  EXPECT_EQ(field->text(), "Main");
  EXPECT_EQ(entry.text(), "Street:");

  field->setText("");
  EXPECT_EQ(entry.hasBlankRequiredFields(), 1);
  field->setText("Elm");
  EXPECT_EQ(entry.hasBlankRequiredFields(), 0);
  entry.saveCurrentValue();
  EXPECT_EQ(variable(map, "street"), holding("Elm", "Main"));
  // The reset saves Elm again, so the variable is still Elm/Main, and the swap brings Main back
  // into the field.
  entry.resetCurrentValue();
  EXPECT_EQ(field->text(), "Main");

  // The field was never placed on this canvas; the canvas is there because erase takes one.
  IMultiCellCanvas canvas(1);
  entry.erase(&canvas);
}

// A compound that writes down its own value reads and writes.
class RecordingCompound : public XCompoundElement {
public:
  RecordingCompound(CallLog* log, std::string label) : log_(log), label_(std::move(label)) {}
  // The note is written before the call goes on to the base class, so the log shows the order in
  // which calls were entered.
  int getCurrentValue(IString* value) override {
    log_->push_back(label_ + " get");
    return XCompoundElement::getCurrentValue(value);
  }
  int setCurrentValue(IString value) override {
    log_->push_back(label_ + " set");
    return XCompoundElement::setCurrentValue(value);
  }

private:
  CallLog* log_;
  std::string label_;
};

// Only the reads and writes of values, in order.
CallLog valueTraffic(const CallLog& log) {
  // Recorders also note operations such as save and blank?, which would hide the order of the
  // value calls. The blank in " set" keeps "a reset" out, and the size test comes first because
  // size() - 4 would wrap around for a shorter entry.
  CallLog kept;
  for (const std::string& entry : log)
    if (entry.size() > 4 && (entry.compare(entry.size() - 4, 4, " get") == 0 ||
                             entry.compare(entry.size() - 4, 4, " set") == 0))
      kept.push_back(entry);
  return kept;
}

// Works for the letters a to z only, which the names in Tree are: 'c' - 'a' + 'A' is 'C'. Any
// other character would be shifted to a wrong one.
std::string upper(const char* name) {
  std::string result(name);
  for (char& character : result)
    character = static_cast<char>(character - 'a' + 'A');
  return result;
}

// c { a, d { e }, b }, every element named after itself, its text its name
// in capitals.
struct Tree {
  // The elements keep pointers to the map and the log, so both are declared first and outlive
  // them.
  VariableMap map;
  CallLog log;
  RecordingCompound c{&log, "c"}, d{&log, "d"};
  RecordingElement a{&log, "a", &map}, e{&log, "e", &map}, b{&log, "b", &map};
  Tree() {
    // The compound's constructor takes no map, so both compounds get theirs here; without it they
    // would take no part in saving and restoring.
    c.setVariableMap(&map);
    d.setVariableMap(&map);
    const std::pair<XElement*, const char*> named[] = {
        {&c, "c"}, {&a, "a"}, {&d, "d"}, {&e, "e"}, {&b, "b"}};
    for (const auto& [element, name] : named) {
      bind(*element, name);
      element->setText(upper(name).c_str());
    }
    // The order of the additions fixes the order of visits that the tests expect: c, a, d, e, b.
    d.addElement(&e);
    c.addElement(&a);
    c.addElement(&d);
    c.addElement(&b);
  }
};

// There is no "c set" in the log: c's variable was just made from c's own value, so nothing is
// copied back. The children have variables by the time they are restored, so each gets a set
// without another get.
TEST(CompoundValues, ARestoreCreatesTheWholeTreeAndASaveVisitsEachParentBeforeItsChildren) {
  Tree tree;
  EXPECT_EQ(tree.c.restoreCurrentValue(), 1);
  // c's variable was missing: its save covered the whole tree before the
  // children were restored from what it had just written.
  EXPECT_EQ(valueTraffic(tree.log), (CallLog{"c get", "a get", "d get", "e get", "b get", "a set",
                                             "d set", "e set", "b set"}));
  for (const char* name : {"c", "a", "d", "e", "b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(variable(tree.map, name), holding(upper(name).c_str(), upper(name).c_str()));
  }

  // With every variable in place, a save only reads the elements, each of them once.
  tree.log.clear();
  EXPECT_EQ(tree.c.saveCurrentValue(), 1);
  EXPECT_EQ(valueTraffic(tree.log), (CallLog{"c get", "a get", "d get", "e get", "b get"}));
}

// The child's stored value survives only if the compound's own variable is in the map. If it is
// missing, the restore begins with a save of the subtree: "typed" goes over "stored", giving
// typed/stored, and the child is then restored from that.
TEST(CompoundValues, RestoreSavesTheSubtreeFirstOnlyWhenTheCompoundsOwnVariableIsMissing) {
  struct Row {
    const char* label;
    bool compoundStored;
    const char* childShows;
    Seen childVariable;
  } rows[] = {
      {"compound's variable present: the child gets its stored value", true, "stored",
       holding("stored", "stored")},
      {"compound's variable missing: the child's typed value is saved over it", false, "typed",
       holding("typed", "stored")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VariableMap map;
    addVariable(map, "a", "stored", "stored");
    // This variable is the only difference between the two rows.
    if (row.compoundStored)
      addVariable(map, "c", "kept", "kept");
    XCompoundElement c;
    c.setVariableMap(&map);
    bind(c, "c");
    c.setText("C");
    XElement a(&map);
    bind(a, "a");
    a.setText("typed");
    c.addElement(&a);

    c.restoreCurrentValue();

    // In the second row the compound keeps "C", because its new variable was made from that text.
    EXPECT_EQ(c.text(), row.compoundStored ? "kept" : "C");
    EXPECT_EQ(a.text(), row.childShows);
    EXPECT_EQ(variable(map, "a"), row.childVariable);
    EXPECT_EQ(variable(map, "c").present, true);
  }
}

TEST(CompoundValues, AResetSavesOnlyTheCompoundItselfBeforeItsChildren) {
  Tree tree;
  // The save makes all five variables, so the reset meets none that is missing. Its own reads are
  // then cleared from the log.
  tree.c.saveCurrentValue();
  tree.log.clear();
  EXPECT_EQ(tree.c.resetCurrentValue(), 1);
  // Each element is read and written before the next one is touched. If the compound's save
  // covered its subtree, as it does in a restore, the children's gets would stand together ahead
  // of "c set".
  EXPECT_EQ(valueTraffic(tree.log), (CallLog{"c get", "c set", "a get", "a set", "d get", "d set",
                                             "e get", "e set", "b get", "b set"}));
}

// first creates the variable as 1/1, then second finds it and writes 2, which leaves 2/1.
TEST(CompoundValues, ElementsSharingANameShareOneVariableAndTheLastVisitedWins) {
  VariableMap map;
  XCompoundElement group;
  XElement first(&map), second(&map);
  bind(first, "v");
  bind(second, "v");
  first.setText("1");
  second.setText("2");
  group.addElement(&first);
  group.addElement(&second);
  group.saveCurrentValue();
  EXPECT_EQ(variable(map, "v"), holding("2", "1"));
  EXPECT_EQ(map.numberOfElements(), 1u);
}

// Having the attribute is what counts, not its value, so required=no still requires. Only a value
// with no characters is blank; a single space passes.
TEST(RequiredFields, AnEmptyValueOfARequiredElementIsBlank) {
  struct Row {
    const char* label;
    const char* required; // null: no required attribute
    const char* value;
    int blank;
  } rows[] = {
      {"required, empty", "", "", 1},          {"required=no is still required", "no", "", 1},
      {"one blank is not blank", "", " ", 0},  {"required, filled", "", "x", 0},
      {"not required, empty", nullptr, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    XElement element;
    if (row.required)
      element.addOrReplaceAttribute(XAttribute("required", row.required));
    element.setText(row.value);
    EXPECT_EQ(element.hasBlankRequiredFields(), row.blank);
  }
}

// The compound is always required and tests its own value before it asks a child. In the second
// row child 0 answers 0 and child 1 answers 1, so child 2, though blank too, is not reached.
TEST(RequiredFields, ACompoundAnswersForItselfFirstThenStopsAtTheFirstBlankChild) {
  struct Row {
    const char* label;
    bool compoundBlank;
    const char* childValues[3]; // every child is required
    int blank;
    CallLog asked;
  } rows[] = {
      {"own blank value: children not asked", true, {"x", "", "x"}, 1, {}},
      {"second child blank: third not asked", false, {"x", "", ""}, 1, {"0 blank?", "1 blank?"}},
      {"nothing blank: every child asked",
       false,
       {"x", "y", " "},
       0,
       {"0 blank?", "1 blank?", "2 blank?"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    CallLog log;
    XCompoundElement compound;
    compound.addOrReplaceAttribute(XAttribute("required", ""));
    compound.setText(row.compoundBlank ? "" : "filled");
    RecordingElement children[3] = {{&log, "0"}, {&log, "1"}, {&log, "2"}};
    for (int i = 0; i < 3; ++i) {
      children[i].addOrReplaceAttribute(XAttribute("required", ""));
      // setText is not one of the recorded operations, so filling the children writes no "set" to
      // the log.
      children[i].setText(row.childValues[i]);
      compound.addElement(&children[i]);
    }
    log.clear();
    EXPECT_EQ(compound.hasBlankRequiredFields(), row.blank);
    // Answering the question makes a child look up its attribute and read its value, which the
    // recorder notes as well, so only the blank? entries are compared.
    CallLog asked;
    for (const std::string& entry : log)
      if (entry.find("blank?") != std::string::npos)
        asked.push_back(entry);
    EXPECT_EQ(asked, row.asked);
  }
}

// Only enableAction enables; the other codes tried here, 0x500 and 0 among them, disable.
// Attribute name and value must match exactly, and a missing attribute does not match an empty
// value.
TEST(DoAction, EnablesOrDisablesWhenTheAttributeHasExactlyTheValue) {
  struct Row {
    const char* label;
    unsigned long action;
    const char* name;
    const char* value;
    // In the rows that are left alone, the window starts in the state opposite to the one the
    // action would give it, so an action applied by mistake shows.
    bool enabledBefore, enabledAfter;
  } rows[] = {
      {"enableAction enables", XElement::enableAction, "group", "postal", false, true},
      {"the enable code is 1281 (0x501)", 1281, "group", "postal", false, true},
      {"disableAction disables", XElement::disableAction, "group", "postal", true, false},
      {"another code disables", 0x500, "group", "postal", true, false},
      {"code 0 disables", 0, "group", "postal", true, false},
      {"letter case differs: left alone", 0x500, "group", "Postal", true, true},
      {"value longer: left alone", 0x500, "group", "postal ", true, true},
      {"attribute missing: left alone", 0x500, "state", "postal", true, true},
      {"attribute missing, empty value: left alone", XElement::enableAction, "state", "", false,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    XElement element;
    element.addOrReplaceAttribute(XAttribute("group", "postal"));
    // On the heap because erase deletes it, which is also why the state is checked before the
    // erase below.
    IWindow* window = new IWindow(1);
    window->enable(row.enabledBefore);
    element.addWindow(window);

    element.doAction(row.action, row.name, row.value);

    EXPECT_EQ(window->isEnabled(), row.enabledAfter);
    IMultiCellCanvas canvas(1);
    element.erase(&canvas);
  }
}

// A compound that matches applies the action to its whole subtree, whatever the children's own
// attributes say. One that does not match still passes the action down, and each child tests its
// own attribute.
TEST(DoAction, AMatchingCompoundReachesItsSubtreeAndChildrenStillTestTheirOwn) {
  // group (group=g) { plain, other (group=h) }, one window each
  XCompoundElement group;
  XElement plain, other;
  group.addOrReplaceAttribute(XAttribute("group", "g"));
  other.addOrReplaceAttribute(XAttribute("group", "h"));
  IWindow* windows[3] = {new IWindow(1), new IWindow(2), new IWindow(3)};
  group.addWindow(windows[0]);
  plain.addWindow(windows[1]);
  other.addWindow(windows[2]);
  group.addElement(&plain);
  group.addElement(&other);
  // One letter for each window in the order group, plain, other: E for enabled, d for disabled. It
  // reads the windows themselves, so it must not be called after the erase.
  auto states = [&] {
    return std::string{windows[0]->isEnabled() ? 'E' : 'd', windows[1]->isEnabled() ? 'E' : 'd',
                       windows[2]->isEnabled() ? 'E' : 'd'};
  };

  // other has group=h but is disabled too, since its parent matched.
  group.doAction(0x500, "group", "g");
  EXPECT_EQ(states(), "ddd");
  // The group has g, not h, so its own window and plain's stay disabled and only other changes.
  group.doAction(XElement::enableAction, "group", "h");
  EXPECT_EQ(states(), "ddE");
  group.doAction(XElement::enableAction, "group", "g");
  EXPECT_EQ(states(), "EEE");
  group.doAction(0x500, "group", "h");
  EXPECT_EQ(states(), "EEd");

  IMultiCellCanvas canvas(1);
  // The list type is spelled out because the pointers have different types and a bare list could
  // not deduce one. Each element is erased itself, which deletes its window.
  for (XElement* element : std::initializer_list<XElement*>{&group, &plain, &other})
    element->erase(&canvas);
}

} // namespace
