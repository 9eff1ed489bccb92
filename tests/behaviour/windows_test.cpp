// SPDX-License-Identifier: MIT
// An element's windows on the real headless window layer: what stands in
// which cell of the canvas, with what text and colour, enabled or not,
// deleted or not.
#include "HostElements.h"

#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IMultiCellCanvas.h"
#include "scrpanel/platform/IStaticText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

using hosttest::TrackedWindow;

namespace {

// The three channel values differ from one another, so a label that mixed up red, green and blue
// would not compare equal to this colour.
const IColor canvasColour(200, 10, 30);

// Gives null when the cell holds a window that is not a static text, which is how the placement
// test tells a real label from another kind of window.
IStaticText* labelIn(const IMultiCellCanvas::Cell& cell) {
  return dynamic_cast<IStaticText*>(cell.window);
}

// Two replacements turn the element's text into the label's: %who% is looked up in the map and
// becomes Ada, and the entity &lt; becomes <, so "Hello %who% &lt;3" is shown as "Hello Ada <3".
TEST(Draw, PlacesALabelShowingTheSubstitutedText) {
  VariableMap map;
  map.add(XVariable("who", "Ada"));
  IMultiCellCanvas canvas(1);
  canvas.setForegroundColor(canvasColour);
  XElement element(&map);
  element.setText("Hello %who% &lt;3");

  // The arguments after the canvas are the window id 42, a second number, column 3, row 4, a span
  // of 5 columns and a span of 2 rows. The four cell values differ, so a swapped pair shows up in
  // the checks below.
  element.draw(&canvas, 42, 0, 3, 4, 5, 2);

  // This has to stop the test on failure, because the next line takes a reference to the first
  // cell.
  ASSERT_EQ(canvas.cells().size(), 1u);
  const IMultiCellCanvas::Cell& cell = canvas.cells()[0];
  EXPECT_EQ(cell.column, 3u);
  EXPECT_EQ(cell.row, 4u);
  EXPECT_EQ(cell.columnSpan, 5u);
  EXPECT_EQ(cell.rowSpan, 2u);
  IStaticText* label = labelIn(cell);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Hello Ada <3");
  EXPECT_EQ(element.text(), "Hello %who% &lt;3"); // the element's own text stays
  EXPECT_EQ(label->id(), 42u);
  EXPECT_EQ(label->parent(), &canvas);
  EXPECT_EQ(label->owner(), &canvas);
  EXPECT_EQ(label->foregroundColor(), canvasColour);
  EXPECT_EQ(label->style(), IStaticText::defaultStyle());
  EXPECT_EQ(label->rectangle().left(), 0);
  EXPECT_EQ(label->rectangle().top(), 0);
  EXPECT_TRUE(label->isEnabled());
  EXPECT_EQ(element.startingColumn(), 3u);
  EXPECT_EQ(element.startingRow(), 4u);
  EXPECT_EQ(element.totalWindows(), 1u);
  EXPECT_EQ(element.containsWindowId(42), 1);
  EXPECT_EQ(element.containsWindowId(43), 0);

  element.erase(&canvas);
}

// The colour is read from the canvas when draw runs: changing it between the two draws gives the
// second label the new colour and leaves the first as it was. Both labels have the id 7, and each
// still gets a cell of its own.
TEST(Draw, TakesTheCanvasColourOfTheMomentAndIgnoresTheSecondNumber) {
  IMultiCellCanvas canvas(1);
  XElement first, second;
  first.setText("one");
  second.setText("two");
  canvas.setForegroundColor(IColor(1, 2, 3));
  first.draw(&canvas, 7, 0, 1, 1, 2, 1);
  canvas.setForegroundColor(IColor(4, 5, 6));
  // Here 99999 stands where the other calls pass 0. Column, row, spans and the window count come
  // out just as for a small number.
  second.draw(&canvas, 7, 99999, 1, 2, 2, 1);

  ASSERT_EQ(canvas.cells().size(), 2u);
  EXPECT_EQ(canvas.cells()[0].window->foregroundColor(), IColor(1, 2, 3));
  EXPECT_EQ(canvas.cells()[1].window->foregroundColor(), IColor(4, 5, 6));
  EXPECT_EQ(canvas.cells()[1].column, 1u);
  EXPECT_EQ(canvas.cells()[1].row, 2u);
  EXPECT_EQ(canvas.cells()[1].columnSpan, 2u);
  EXPECT_EQ(canvas.cells()[1].rowSpan, 1u);
  EXPECT_EQ(second.totalWindows(), 1u);

  first.erase(&canvas);
  second.erase(&canvas);
}

TEST(Draw, MakesNoLabelForEndingElementsAndEmptyTexts) {
  // The text below spells this name in lower case and the environment has it in upper case, so the
  // lookup has to bridge the two. If it failed, the text would become "(not_defined)" and a label
  // would appear.
  setenv("SCRPANEL_BEHAVIOUR_EMPTY", "", 1);
  struct Row {
    const char* label;
    const char* text;
    int ending;
    // Tells whether draw remembers the cell it was given. An ending element is left before that
    // step and keeps 9 and 8; an empty text is noticed only after it, so column 2 and row 3 are
    // stored though no label is made.
    bool cellStored;
  } rows[] = {
      {"ending element", "shown otherwise", 1, false},
      {"empty text", "", 0, true},
      {"text empty after substitution", "%scrpanel_behaviour_empty%", 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    VariableMap map;
    IMultiCellCanvas canvas(1);
    XElement element(&map);
    element.setText(row.text);
    element.setIsEndingElement(row.ending);
    // Column 9 and row 8 differ from the 2 and 3 passed to draw, which makes an untouched cell
    // distinguishable from a stored one.
    element.setStartingColumn(9);
    element.setStartingRow(8);

    element.draw(&canvas, 5, 0, 2, 3, 1, 1);

    EXPECT_TRUE(canvas.cells().empty());
    EXPECT_EQ(element.totalWindows(), 0u);
    EXPECT_EQ(element.startingColumn(), row.cellStored ? 2u : 9u);
    EXPECT_EQ(element.startingRow(), row.cellStored ? 3u : 8u);
  }
}

// Without a map, names still go to the environment. The missing one becomes "(not_defined)", &amp;
// becomes & and the one that is set becomes "here", which together give "(not_defined) & here".
TEST(Draw, AnElementWithoutAMapStillResolvesTheEnvironmentAndEntities) {
  setenv("SCRPANEL_BEHAVIOUR_SET", "here", 1);
  // A value inherited from the shell that started the tests would otherwise replace the
  // "(not_defined)" expected below.
  unsetenv("SCRPANEL_BEHAVIOUR_MISSING");
  IMultiCellCanvas canvas(1);
  XElement element;
  element.setText("%scrpanel_behaviour_missing% &amp; %scrpanel_behaviour_set%");
  element.draw(&canvas, 5, 0, 1, 1, 1, 1);
  ASSERT_EQ(canvas.cells().size(), 1u);
  EXPECT_EQ(labelIn(canvas.cells()[0])->text(), "(not_defined) & here");
  element.erase(&canvas);
}

TEST(Draw, TwiceWithoutEraseStacksTwoLabelsAndAfterEraseMakesAFreshOne) {
  IMultiCellCanvas canvas(1);
  XElement element;
  element.setText("x");
  element.draw(&canvas, 5, 0, 2, 2, 1, 1);
  element.draw(&canvas, 6, 0, 2, 2, 1, 1);
  ASSERT_EQ(canvas.cells().size(), 2u);
  // The handles are taken while the labels exist. After erase the window objects are gone, and
  // looking up a saved handle is the way left to ask about them.
  IWindowHandle first = canvas.cells()[0].window->handle();
  IWindowHandle second = canvas.cells()[1].window->handle();
  EXPECT_EQ(canvas.cells()[0].column, canvas.cells()[1].column);
  EXPECT_EQ(canvas.cells()[0].row, canvas.cells()[1].row);
  EXPECT_EQ(element.totalWindows(), 2u);

  // One erase answers for both draws: the two labels leave the canvas and their handles no longer
  // lead to a window.
  element.erase(&canvas);
  EXPECT_TRUE(canvas.cells().empty());
  EXPECT_EQ(IWindow::windowWithHandle(first), nullptr);
  EXPECT_EQ(IWindow::windowWithHandle(second), nullptr);

  // The new draw uses another id and another cell, so nothing kept from the erased labels could
  // satisfy these checks.
  element.draw(&canvas, 7, 0, 4, 1, 1, 1);
  ASSERT_EQ(canvas.cells().size(), 1u);
  EXPECT_EQ(canvas.cells()[0].window->id(), 7u);
  EXPECT_EQ(element.totalWindows(), 1u);
  element.erase(&canvas);
}

// The compound takes its text from the source element it is built from, hence the label "Title".
// Its draw does not go down to the children, so whoever lays out a panel has to draw each child
// separately.
TEST(Draw, ACompoundDrawsOnlyItsOwnText) {
  IMultiCellCanvas canvas(1);
  XElement source, child;
  source.setName("panel");
  source.setText("Title");
  child.setText("child text");
  XCompoundElement panel(&source);
  panel.addElement(&child);
  panel.draw(&canvas, 1, 0, 1, 1, 3, 1);
  ASSERT_EQ(canvas.cells().size(), 1u);
  EXPECT_EQ(labelIn(canvas.cells()[0])->text(), "Title");
  EXPECT_EQ(child.totalWindows(), 0u);
  panel.erase(&canvas);
}

TEST(Erase, ClearsTheCellAndDeletesTheWindows) {
  IMultiCellCanvas canvas(1);
  XElement element;
  element.setText("Street:");
  element.draw(&canvas, 10, 0, 1, 5, 1, 1);
  bool fieldDeleted = false;
  // The host's field is handed to the element with addWindow and placed on the canvas separately.
  // From then on erase treats it like a label that draw made, and deletes it.
  auto* field = new TrackedWindow(11, &fieldDeleted, &canvas);
  element.addWindow(field);
  // The field stands in column 2, beside the label's cell in column 1, which is the one the
  // element remembers. An empty canvas after erase therefore shows that the field's cell was
  // vacated as well.
  canvas.addToCell(field, 2, 5);
  IWindowHandle label = canvas.windowAt(1, 5)->handle();

  element.erase(&canvas);

  EXPECT_TRUE(canvas.cells().empty());
  EXPECT_TRUE(fieldDeleted);
  EXPECT_EQ(IWindow::windowWithHandle(label), nullptr);
  EXPECT_EQ(element.totalWindows(), 0u);
  EXPECT_EQ(element.containsWindowId(10), 0);
  EXPECT_EQ(element.containsWindowId(11), 0);
  EXPECT_EQ(element.startingColumn(), 1u); // the cell is remembered
  EXPECT_EQ(element.startingRow(), 5u);
}

// The element remembers cell 1, 1 although it made no label, and another window stands there.
// Erase must not clear a cell merely because it is remembered. The other window is a local object,
// so deleting it would be an error too.
TEST(Erase, WithoutWindowsLeavesTheCanvasAlone) {
  IMultiCellCanvas canvas(1);
  IWindow other(3, &canvas);
  canvas.addToCell(&other, 1, 1);
  XElement element;
  element.draw(&canvas, 5, 0, 1, 1, 1, 1); // empty text: the cell is stored, no label
  element.erase(&canvas);
  EXPECT_EQ(canvas.windowAt(1, 1), &other);
}

TEST(Erase, AWindowNoLongerValidIsNotDeletedButLeavesTheList) {
  IMultiCellCanvas canvas(1);
  XElement element;
  bool liveDeleted = false, goneDeleted = false;
  auto* live = new TrackedWindow(1, &liveDeleted);
  auto* gone = new TrackedWindow(2, &goneDeleted);
  element.addWindow(live);
  element.addWindow(gone);
  // This ends the system window but keeps the C++ object, so the element now lists a window that
  // exists and is not valid. Erase drops such an entry without deleting it, which leaves the
  // delete to the test.
  gone->destroySystemWindow();

  element.erase(&canvas);

  EXPECT_TRUE(liveDeleted);
  EXPECT_FALSE(goneDeleted);
  EXPECT_EQ(element.totalWindows(), 0u);
  EXPECT_EQ(element.containsWindowId(2), 0);
  delete gone; // still ours: the element let go of it without deleting it
}

// Deleting a parent destroys its children's system windows; a child that
// the list holds after its parent was valid when erase began and must not be
// left behind undeleted.
TEST(Erase, AWindowListedAfterItsParentIsDeletedToo) {
  IMultiCellCanvas canvas(1);
  XElement element;
  bool parentDeleted = false, childDeleted = false;
  auto* parent = new TrackedWindow(1, &parentDeleted);
  auto* child = new TrackedWindow(2, &childDeleted, parent);
  element.addWindow(parent);
  element.addWindow(child);

  element.erase(&canvas);

  EXPECT_TRUE(parentDeleted);
  EXPECT_TRUE(childDeleted);
  EXPECT_EQ(element.totalWindows(), 0u);
}

// Clearing the cell takes only the element's own window off it: a label that
// another element drew at the same cell stays on the canvas.
TEST(Erase, LeavesAnotherElementsLabelInASharedCell) {
  IMultiCellCanvas canvas(1);
  XElement first, second;
  first.setText("first");
  second.setText("second");
  first.draw(&canvas, 1, 0, 1, 1, 1, 1);
  second.draw(&canvas, 2, 0, 1, 1, 1, 1);

  first.erase(&canvas);

  ASSERT_EQ(canvas.cells().size(), 1u);
  ASSERT_NE(canvas.windowAt(1, 1), nullptr);
  EXPECT_EQ(labelIn(canvas.cells()[0])->text(), "second");
  EXPECT_EQ(second.containsWindowId(2), 1);

  second.erase(&canvas);
  EXPECT_TRUE(canvas.cells().empty());
}

// Erase, like draw, stays with the compound's own windows. The child's label at column 1, row 2
// survives and keeps the group's count at 1, so taking down a whole panel needs an erase for each
// element in it.
TEST(Erase, ACompoundErasesOnlyItsOwnWindows) {
  IMultiCellCanvas canvas(1);
  XCompoundElement group;
  XElement child;
  group.addElement(&child);
  group.setText("Group");
  child.setText("Child");
  group.draw(&canvas, 1, 0, 1, 1, 1, 1);
  child.draw(&canvas, 2, 0, 1, 2, 1, 1);

  group.erase(&canvas);

  ASSERT_EQ(canvas.cells().size(), 1u);
  EXPECT_EQ(canvas.windowAt(1, 2)->id(), 2u);
  EXPECT_TRUE(canvas.windowAt(1, 2)->isWindowValid());
  EXPECT_EQ(group.totalWindows(), 1u); // the child's label is still counted
  child.erase(&canvas);
}

// Zero disables and the other values tried, 2 and -1 among them, enable, so the flag counts as
// true when it is not zero. A locked window keeps the state it had.
TEST(Enable, GivesTheFlagToEveryWindowThatIsNotLocked) {
  struct Row {
    const char* label;
    int flag;
    bool enabledAfter;
  } rows[] = {{"0 disables", 0, false},
              {"1 enables", 1, true},
              {"2 enables", 2, true},
              {"-1 enables", -1, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    XElement element;
    IWindow* first = new IWindow(1);
    IWindow* second = new IWindow(2);
    IWindow* locked = new IWindow(3);
    // Each window starts in the state opposite to the expected one, so a call that did nothing
    // would fail the checks on the first two windows.
    first->enable(!row.enabledAfter);
    second->enable(!row.enabledAfter);
    locked->enable(!row.enabledAfter).setEnableLocked();
    element.addWindow(first);
    element.addWindow(second);
    element.addWindow(locked);

    element.enable(row.flag);

    EXPECT_EQ(first->isEnabled(), row.enabledAfter);
    EXPECT_EQ(second->isEnabled(), row.enabledAfter);
    EXPECT_EQ(locked->isEnabled(), !row.enabledAfter); // left as it was
    // The windows were never placed on a canvas. This one exists just to have something to pass to
    // erase, which deletes the three windows made with new.
    IMultiCellCanvas canvas(1);
    element.erase(&canvas);
  }
}

// disable is not the same as enable(0): that call skips a locked window, while this one turns it
// off too.
TEST(Disable, ReachesLockedWindowsToo) {
  XElement element;
  IWindow* plain = new IWindow(1);
  IWindow* locked = new IWindow(2);
  locked->setEnableLocked();
  element.addWindow(plain);
  element.addWindow(locked);
  element.disable();
  EXPECT_FALSE(plain->isEnabled());
  EXPECT_FALSE(locked->isEnabled());
  IMultiCellCanvas canvas(1);
  element.erase(&canvas);
}

// outer (window 1) { first (window 2), inner { second (windows 3, 4) } }
struct Tree {
  // Declared first and therefore destroyed last, so the elements that refer to windows made on it
  // go before it does.
  IMultiCellCanvas canvas{100};
  XCompoundElement outer, inner;
  XElement first, second;
  IWindow* windows[4];
  // The window with id n is kept at index n - 1: ids 3 and 4, which belong to second, are
  // windows[2] and windows[3].
  Tree() {
    for (unsigned long id = 1; id <= 4; ++id)
      windows[id - 1] = new IWindow(id, &canvas);
    outer.addWindow(windows[0]);
    first.addWindow(windows[1]);
    second.addWindow(windows[2]);
    second.addWindow(windows[3]);
    outer.addElement(&first);
    outer.addElement(&inner);
    inner.addElement(&second);
  }
  // Erase does not go down into children, so each of the four elements is erased by itself. This
  // runs before the members are destroyed, while the canvas still exists.
  ~Tree() {
    // The casts give the list one element type, which a braced list in a range-based for needs;
    // without them compound and plain pointers would be mixed.
    for (XElement* element :
         {static_cast<XElement*>(&outer), &first, static_cast<XElement*>(&inner), &second})
      element->erase(&canvas);
  }
  int enabledCount() const {
    int count = 0;
    for (IWindow* window : windows)
      count += window->isEnabled();
    return count;
  }
};

// Unlike draw and erase, enable and disable go down the whole tree, here through inner to the
// windows of second.
TEST(Enable, OnACompoundReachesEveryDescendant) {
  Tree tree;
  tree.outer.disable();
  EXPECT_EQ(tree.enabledCount(), 0);
  tree.outer.enable(2);
  EXPECT_EQ(tree.enabledCount(), 4);
  tree.outer.enable(0);
  EXPECT_EQ(tree.enabledCount(), 0);
  // With all four windows off, enabling inner turns on windows 3 and 4 and leaves the outer window
  // off: the call works downwards from where it starts, not upwards.
  tree.inner.enable(1);
  EXPECT_TRUE(tree.windows[2]->isEnabled());
  EXPECT_TRUE(tree.windows[3]->isEnabled());
  EXPECT_FALSE(tree.windows[0]->isEnabled());
}

TEST(TotalWindows, ACompoundCountsItsWholeTree) {
  Tree tree;
  // One window of its own, one of first and two reached through inner make 4.
  EXPECT_EQ(tree.outer.totalWindows(), 4u);
  EXPECT_EQ(tree.inner.totalWindows(), 2u);

  // One window of its own, a child without windows and one with two.
  XCompoundElement compound;
  XElement empty;
  compound.addWindow(new IWindow(9));
  compound.addElement(&empty);
  // This element is already a child of tree.inner. Being listed by a second compound as well does
  // not disturb the first listing.
  compound.addElement(&tree.second);
  EXPECT_EQ(compound.totalWindows(), 3u);
  // The count follows the list, not distinct elements: 1 + 0 + 2 + 2 makes 5.
  compound.addElement(&tree.second); // listed twice, counted twice
  EXPECT_EQ(compound.totalWindows(), 5u);
  // Only the compound's own window goes. The two listings of second still give 2 + 2, hence 4.
  compound.erase(&tree.canvas);
  EXPECT_EQ(compound.totalWindows(), 4u);
}

// The search starts with the element's own windows and goes on into the subtree. The last row uses
// 0x10004, whose low 16 bits are 4, the id of a real window in the tree; a comparison cut to 16
// bits would wrongly find it.
TEST(ContainsWindowId, ACompoundLooksAtItselfThenItsSubtree) {
  Tree tree;
  struct Row {
    const char* label;
    unsigned long id;
    int expected;
  } rows[] = {{"own window", 1, 1},
              {"child's window", 2, 1},
              {"grandchild's window", 4, 1},
              {"nobody's window", 5, 0},
              {"ids are compared whole, not by their low half", 0x10004, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(tree.outer.containsWindowId(row.id), row.expected);
  }
  // With no windows and no children the answer is 0 even for id 0, so that id does not match by
  // accident.
  XCompoundElement childless;
  EXPECT_EQ(childless.containsWindowId(0), 0);
}

#ifndef NDEBUG
// EXPECT_DEATH runs each call in a child process and looks for the text in what it writes to
// stderr, so the abort does not end the test program. With NDEBUG defined the test is left out.
TEST(NullPointersDeathTest, AreCaughtInDebugBuilds) {
  XElement element;
  XCompoundElement compound;
  EXPECT_DEATH(element.addWindow(nullptr), "null window");
  EXPECT_DEATH(compound.addElement(nullptr), "null child");
}
#endif

// Taking a panel down in either order: the labels that draw made are
// deleted exactly once, whether the element or the canvas goes first. A
// probe window made a child of the label shows whether the label object was
// deleted (the probe then loses its parent) or only its system window went.
class LabelLifetime : public ::testing::Test {
protected:
  // The return type has to be void because ASSERT_NE leaves the function with a plain return. Each
  // call replaces the probe, tying it to the newest label.
  void drawOn(IMultiCellCanvas& on) {
    element->setText("label");
    element->draw(&on, 7, 0, 2, 3, 1, 1);
    IWindow* label = on.windowAt(2, 3);
    ASSERT_NE(label, nullptr);
    probe = std::make_unique<IWindow>(99, label);
  }
  // Meaningful only after drawOn, since the probe does not exist before that.
  bool labelDeleted() const { return probe->parent() == nullptr; }

  // Canvas and element are held by pointer so that a test can end either one first with reset.
  std::unique_ptr<IMultiCellCanvas> canvas = std::make_unique<IMultiCellCanvas>(1);
  std::unique_ptr<XElement> element = std::make_unique<XElement>();
  std::unique_ptr<IWindow> probe;
};

TEST_F(LabelLifetime, ElementDeletedWithoutEraseLeavesTheLabelTillTheCanvasGoes) {
  drawOn(*canvas);
  element.reset();
  IWindow* label = canvas->windowAt(2, 3); // still on the canvas, as before
  // The probe's parent is the label that draw made, so equality shows that the very same object is
  // still in the cell.
  ASSERT_EQ(label, probe->parent());
  EXPECT_TRUE(label->isWindowValid());
  EXPECT_FALSE(labelDeleted());
  // From here on the local label pointer must not be used; the probe answers instead.
  canvas.reset();
  EXPECT_TRUE(labelDeleted());
}

TEST_F(LabelLifetime, CanvasDeletedFirstLeavesTheElementUsableTillItGoes) {
  drawOn(*canvas);
  canvas.reset();
  // With its canvas gone the label object lives on for the element, which can still count it, find
  // it by id and disable it. The element's end then deletes it, so the later of the two to go does
  // the deleting.
  EXPECT_FALSE(labelDeleted()); // the element still lists it
  EXPECT_EQ(element->totalWindows(), 1u);
  EXPECT_EQ(element->containsWindowId(7), 1);
  element->disable();
  element.reset();
  EXPECT_TRUE(labelDeleted());
}

TEST_F(LabelLifetime, EraseAfterTheCanvasWentDeletesTheLabel) {
  drawOn(*canvas);
  canvas.reset();
  // This canvas never held the label. Erase still deletes it, so deletion does not depend on
  // finding the label in a cell.
  IMultiCellCanvas another(2);
  element->erase(&another);
  EXPECT_TRUE(labelDeleted());
  EXPECT_EQ(element->totalWindows(), 0u);
}

// Erase given the canvas that went first, or no canvas, has no cell to
// clear, and still deletes the label and the host's windows that are valid.
// The canvas lives in storage of the test's own, scribbled over once it is
// gone, so that a look into it cannot pass unnoticed.
TEST_F(LabelLifetime, EraseOnACanvasThatWentOrOnNoneStillDeletesTheWindows) {
  for (bool noCanvas : {false, true}) {
    SCOPED_TRACE(noCanvas ? "no canvas" : "the canvas that went");
    // Raw bytes, aligned so that a canvas can be built in them. They stay readable after the
    // canvas is destroyed, which memory given back by delete would not.
    alignas(IMultiCellCanvas) unsigned char storage[sizeof(IMultiCellCanvas)];
    auto* gone = new (storage) IMultiCellCanvas(1);
    element = std::make_unique<XElement>();
    drawOn(*gone);
    bool ownDeleted = false;
    // Made without a parent, so its system window does not go with the canvas. It is still valid
    // when erase runs and is deleted along with the label.
    element->addWindow(new TrackedWindow(3, &ownDeleted));
    gone->~IMultiCellCanvas();
    // The bytes run 0x80, 0x81 and so on; the cast wraps 0x100 to 0 at index 128. Anything read
    // from here as a pointer or a size would be nonsense.
    for (std::size_t i = 0; i < sizeof storage; ++i)
      storage[i] = static_cast<unsigned char>(0x80 + i);

    element->erase(noCanvas ? nullptr : gone);
    EXPECT_TRUE(labelDeleted());
    EXPECT_TRUE(ownDeleted);
    EXPECT_EQ(element->totalWindows(), 0u);
  }
}

// A window of the host's own is still left to the host: the canvas going
// destroys its system window only, and neither erase nor the element's end
// deletes it.
TEST_F(LabelLifetime, TheHostsOwnWindowsStayTheHosts) {
  bool deleted = false;
  // Its parent is the canvas, unlike the parentless window in the test above, so it is no longer
  // valid once the canvas goes. That is why the element leaves it alone and the test has to delete
  // it.
  auto* own = new TrackedWindow(3, &deleted, canvas.get());
  element->addWindow(own);
  canvas.reset();
  EXPECT_FALSE(deleted);
  EXPECT_FALSE(own->isWindowValid());
  element.reset();
  EXPECT_FALSE(deleted);
  delete own;
}

} // namespace
