// SPDX-License-Identifier: MIT
// Events, handlers and attribute lookups routed by window id through real
// windows of the headless layer to host element kinds that write down what
// reached them.
#include "HostElements.h"

#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IEvents.h"

#include <gtest/gtest.h>

#include <functional>

using hosttest::CallLog;
using hosttest::RecordingElement;

namespace {

// A plain element answers 0 to all four events although they aim at window 7, which it owns, so a
// host kind must override the process operations to react. A flag reads back as the number that
// was set, while a compound around the element reports 1 for any of these nonzero numbers.
TEST(XElementEvents, HandlesNothingAndReportsItsFlagsAsSet) {
  XElement element;
  IWindow window(7);
  element.addWindow(&window);
  IMouseClickEvent click(window.handle());
  IKeyboardEvent key = IKeyboardEvent::forCharacter(&window, 'a');
  IControlEvent control(&window, 7);
  ICommandEvent command(7);
  EXPECT_EQ(element.processMouseClickEvent(click), 0);
  EXPECT_EQ(element.processKeyboardEvent(key), 0);
  EXPECT_EQ(element.processSelectEvent(control, 1), 0);
  EXPECT_EQ(element.processCommandEvent(command), 0);

  // Neither 5 nor -3 is 0 or 1, so an element that reduced its flags to yes or no would fail here.
  element.setNeedsKeyboardHandling(5);
  element.setNeedsMouseClickHandling(-3);
  EXPECT_EQ(element.needsKeyboardHandling(), 5);
  EXPECT_EQ(element.needsMouseClickHandling(), -3);
  EXPECT_EQ(element.needsSelectHandling(), 0);

  // The compound's own flags are never set, so the two 1s come from the child. Select handling is
  // set on neither of them and stays 0.
  XCompoundElement compound;
  compound.addElement(&element);
  EXPECT_EQ(compound.needsKeyboardHandling(), 1);
  EXPECT_EQ(compound.needsMouseClickHandling(), 1);
  EXPECT_EQ(compound.needsSelectHandling(), 0);
}

// Every event here aims at the compound's own window, and the answer is still 0: owning the window
// is not enough, a child has to take the event.
TEST(XCompoundElementEvents, WithoutChildrenNothingIsHandledAndNeedsAreItsOwn) {
  XCompoundElement compound;
  IWindow window(7);
  compound.addWindow(&window);
  IMouseClickEvent click(window.handle());
  IKeyboardEvent key = IKeyboardEvent::forCharacter(&window, 'a');
  IControlEvent control(&window, 7);
  ICommandEvent command(7);
  EXPECT_EQ(compound.processMouseClickEvent(click), 0);
  EXPECT_EQ(compound.processKeyboardEvent(key), 0);
  EXPECT_EQ(compound.processSelectEvent(control, 1), 0);
  EXPECT_EQ(compound.processCommandEvent(command), 0);

  // Unlike a plain element, a compound reports its own flag as 1 even when the number set is 3.
  compound.setNeedsSelectHandling(3);
  compound.setNeedsKeyboardHandling(1);
  EXPECT_EQ(compound.needsSelectHandling(), 1);
  EXPECT_EQ(compound.needsKeyboardHandling(), 1);
  EXPECT_EQ(compound.needsMouseClickHandling(), 0);
}

// panel { first (window 3), group { deep (window 7) }, late (window 7),
//         own window 9 }: the event for window 7 belongs to the group's
// subtree, which comes first; late never sees it.
struct Panel {
  // The three recorders keep the address of this one log, so its order is the order of calls
  // across the tree, and a Panel has to stay where it was built.
  CallLog log;
  // These windows are members, declared before the elements so that they outlive them. No test may
  // erase the elements, because erase deletes their windows. The shared id 7 and the id 0 are
  // deliberate: they show whether routing goes by id, and whether a missing window is mistaken for
  // id 0.
  IWindow window3{3}, window7{7}, other7{7}, window9{9}, window0{0};
  XCompoundElement panel, group;
  RecordingElement first{&log, "first"}, deep{&log, "deep"}, late{&log, "late"};
  Panel() {
    first.addWindow(&window3);
    deep.addWindow(&window7);
    late.addWindow(&other7);
    late.addWindow(&window0);
    panel.addWindow(&window9);
    group.addElement(&deep);
    panel.addElement(&first);
    panel.addElement(&group);
    panel.addElement(&late);
    // Different numbers show which child answered, and that its result comes back through both
    // compounds unchanged.
    first.answer = 11;
    deep.answer = 22;
    late.answer = 33;
  }
};

TEST(XCompoundElementEvents, GoToTheFirstChildOwningTheEventsWindow) {
  IWindow dead(7);
  // The handle is taken while the window is alive and used after its system window is gone. The
  // dead window's id is 7, which deep owns, so finding it anyway would give 22 instead of 0.
  IWindowHandle deadHandle = dead.handle();
  dead.destroySystemWindow();
  struct Row {
    const char* label;
    // Routes one event through the panel; window7 and window3 are live windows.
    std::function<int(Panel&)> route;
    int answer;
    // The whole log is compared, so a call to a second child fails the row even if the returned
    // number is right.
    CallLog reached;
  } rows[] = {
      {"click found by its window handle",
       [](Panel& p) {
         // A click carries only a handle. The handle leads to the window, the window to id 7, and
         // the group holds the first child with that id.
         IMouseClickEvent event(p.window7.handle());
         return p.panel.processMouseClickEvent(event);
       },
       22,
       {"deep mouse"}},
      {"click on another window object with the same id",
       [](Panel& p) {
         // The window object belongs to late, yet deep gets the click, because ids are compared
         // and the group stands before late.
         IMouseClickEvent event(p.other7.handle());
         return p.panel.processMouseClickEvent(event);
       },
       22,
       {"deep mouse"}},
      {"click on a handle with no live window reaches nobody",
       [&](Panel& p) {
         IMouseClickEvent event(deadHandle);
         return p.panel.processMouseClickEvent(event);
       },
       0,
       {}},
      {"keystroke by its window's id",
       [](Panel& p) {
         IKeyboardEvent event = IKeyboardEvent::forCharacter(&p.window3, 'x');
         return p.panel.processKeyboardEvent(event);
       },
       11,
       {"first keyboard"}},
      {"keystroke without a window reaches nobody, not the owner of window 0",
       [](Panel& p) {
         // If the missing window were looked up as id 0, late would answer 33.
         IKeyboardEvent event(nullptr, 0, 0);
         return p.panel.processKeyboardEvent(event);
       },
       0,
       {}},
      {"keystroke in the compound's own window is not handled",
       [](Panel& p) {
         IKeyboardEvent event = IKeyboardEvent::forCharacter(&p.window9, 'x');
         return p.panel.processKeyboardEvent(event);
       },
       0,
       {}},
      {"selection by its control id, not its window",
       [](Panel& p) {
         // The window belongs to first and the control id to deep, so 22 rather than 11 shows that
         // the control id decides.
         IControlEvent event(&p.window3, 7);
         return p.panel.processSelectEvent(event, 0);
       },
       22,
       {"deep select"}},
      {"command by the low 16 bits of its first parameter",
       [](Panel& p) {
         // 0xABCD0007 & 0xFFFF is 7, deep's window.
         ICommandEvent event(0xABCD0007ul);
         return p.panel.processCommandEvent(event);
       },
       22,
       {"deep command"}},
      {"command routed by its low half 0, not its high half 7",
       [](Panel& p) {
         ICommandEvent event(0x00070000ul);
         return p.panel.processCommandEvent(event);
       },
       33, // late holds a window with id 0
       {"late command"}},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A new Panel for each row starts with an empty log.
    Panel p;
    EXPECT_EQ(row.route(p), row.answer);
    EXPECT_EQ(p.log, row.reached);
  }
}

TEST(XCompoundElementEvents, TheOwningChildOfASelectionIsCalledWithDetailOne) {
  // None of these is 1, so the 1 seen below cannot be the caller's number passed through.
  for (int detail : {0, 5, -1}) {
    SCOPED_TRACE(detail);
    Panel p;
    // The event has no window at all; control id 3 alone finds first.
    IControlEvent event(nullptr, 3);
    EXPECT_EQ(p.panel.processSelectEvent(event, detail), 11);
    EXPECT_EQ(p.first.lastDetail, 1);
  }
}

// Each row pairs an operation with the flag that governs it. The outer flag does not bring idle
// into the calls, and inner, whose own flag is 0, is still entered because a child below it needs
// the handler.
TEST(XCompoundElementHandlers, ReachEveryChildThatNeedsThemAndNoOther) {
  struct Row {
    const char* label;
    std::function<void(XElement&, int)> setNeeds; // on a plain child
    // The handler may be null here because the recorders only note the call and never use the
    // pointer.
    std::function<void(XCompoundElement&)> call;
    const char* noted;
  } rows[] = {
      {"setup mouse", [](XElement& e, int n) { e.setNeedsMouseClickHandling(n); },
       [](XCompoundElement& c) { c.setupMouseClickHandler(nullptr); }, "setup mouse"},
      {"remove mouse", [](XElement& e, int n) { e.setNeedsMouseClickHandling(n); },
       [](XCompoundElement& c) { c.removeMouseClickHandler(nullptr); }, "remove mouse"},
      {"setup keyboard", [](XElement& e, int n) { e.setNeedsKeyboardHandling(n); },
       [](XCompoundElement& c) { c.setupKeyboardHandler(nullptr); }, "setup keyboard"},
      {"remove keyboard", [](XElement& e, int n) { e.setNeedsKeyboardHandling(n); },
       [](XCompoundElement& c) { c.removeKeyboardHandler(nullptr); }, "remove keyboard"},
      {"setup select", [](XElement& e, int n) { e.setNeedsSelectHandling(n); },
       [](XCompoundElement& c) { c.setupSelectHandler(nullptr); }, "setup select"},
      {"remove select", [](XElement& e, int n) { e.setNeedsSelectHandling(n); },
       [](XCompoundElement& c) { c.removeSelectHandler(nullptr); }, "remove select"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // outer (its own flag set) { needy, idle, inner (own flag 0) { deep (needs) } }
    CallLog log;
    XCompoundElement outer, inner;
    RecordingElement needy(&log, "needy"), idle(&log, "idle"), deep(&log, "deep");
    row.setNeeds(outer, 1);
    // Any nonzero flag counts as a need, so 4 serves as well as 1.
    row.setNeeds(needy, 4);
    row.setNeeds(deep, 1);
    inner.addElement(&deep);
    outer.addElement(&needy);
    outer.addElement(&idle);
    outer.addElement(&inner);

    row.call(outer);

    // Comparing the full log also proves that idle was left out and that needy came before deep.
    EXPECT_EQ(log, (CallLog{std::string("needy ") + row.noted, std::string("deep ") + row.noted}));
  }
}

// The table above passes null, which cannot show that the argument arrives, so a real handler's
// address is compared here.
TEST(XCompoundElementHandlers, PassTheHandlerPointerOnUnchanged) {
  struct Keeper : XElement {
    IKeyboardHandler* kept = nullptr;
    void setupKeyboardHandler(IKeyboardHandler* handler) override { kept = handler; }
  } child;
  // Without this flag the compound would skip the child, and kept would stay null.
  child.setNeedsKeyboardHandling(1);
  XCompoundElement compound;
  compound.addElement(&child);
  IKeyboardHandler handler;
  compound.setupKeyboardHandler(&handler);
  EXPECT_EQ(child.kept, &handler);
}

// panel (title=Form, window 9) { first (title=One, window 3), group
// { deep (name=street, window 7) } }; the panel has no name attribute.
struct Labelled : Panel {
  // The base constructor has already built the tree. The panel and first both have a title, so the
  // text found, Form or One, tells which of them answered.
  Labelled() {
    panel.addOrReplaceAttribute(XAttribute("title", "Form"));
    first.addOrReplaceAttribute(XAttribute("title", "One"));
    deep.addOrReplaceAttribute(XAttribute("name", "street"));
  }
};

TEST(XCompoundElementAttributes, WithAValueAreAnsweredByTheWindowsOwner) {
  struct Row {
    const char* label;
    const char* name;
    unsigned long windowId;
    int found;
    const char* value; // "untouched" when not found
    CallLog asked;
  } rows[] = {
      {"window 0: own attributes", "title", 0, 1, "Form", {}},
      {"window 0 never asks the children", "name", 0, 0, "untouched", {}},
      {"own window: own attributes only", "name", 9, 0, "untouched", {}},
      {"a child's window", "title", 3, 1, "One", {"first attribute title"}},
      {"a grandchild's window", "name", 7, 1, "street", {"deep attribute name"}},
      {"a window nobody owns", "title", 12, 0, "untouched", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Labelled p;
    // The marker is compared in the rows that find nothing too, so a failed lookup must leave the
    // caller's string alone.
    IString value("untouched");
    EXPECT_EQ(p.panel.attributeExists(row.name, &value, row.windowId), row.found);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(p.log, row.asked);
  }
}

// This overload differs from the one with a value in one case: for name at window 0 it goes on to
// the children and finds deep's, where the other answers 0. First is asked and lacks it, deep has
// it, and late is no longer asked. The group passes the question on but keeps no log, so it does
// not show up.
TEST(XCompoundElementAttributes, WithoutAValueAskTheChildrenForNameOnly) {
  struct Row {
    const char* label;
    const char* name;
    unsigned long windowId;
    int found;
    CallLog asked;
  } rows[] = {
      {"name at window 0: children asked until one has it",
       "name",
       0,
       1,
       {"first attribute name", "deep attribute name"}},
      {"another attribute at window 0: children not asked", "street", 0, 0, {}},
      {"own attribute at window 0", "title", 0, 1, {}},
      {"own window: own attributes only", "name", 9, 0, {}},
      {"a grandchild's window", "name", 7, 1, {"deep attribute name"}},
      {"a child's window, attribute missing there", "name", 3, 0, {"first attribute name"}},
      {"a window nobody owns", "title", 12, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Labelled p;
    EXPECT_EQ(p.panel.attributeExists(row.name, row.windowId), row.found);
    EXPECT_EQ(p.log, row.asked);
  }
}

} // namespace
