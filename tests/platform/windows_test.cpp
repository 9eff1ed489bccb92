// SPDX-License-Identifier: MIT
#include "scrpanel/platform/IEvents.h"
#include "scrpanel/platform/IMultiCellCanvas.h"
#include "scrpanel/platform/IStaticText.h"

#include <gtest/gtest.h>

namespace {

// Checks how long windows and their handles stay valid, how a canvas keeps its cells, and how
// events unpack their parameters. A handle leads to its window only while both the object and its
// system window exist. Deleting a window also reaches others: children lose their system window
// and parent, and a canvas loses the cells of that window. Tests of this delete one object by hand
// while the others live on to be examined.
TEST(IWindow, HandlesAreUniqueAndFindTheirWindowWhileItExists) {
  auto* first = new IWindow(7);
  IWindow second(7); // ids need not be unique
  EXPECT_NE(first->handle(), second.handle());
  EXPECT_EQ(IWindow::windowWithHandle(first->handle()), first);
  IWindowHandle gone = first->handle();
  delete first;
  EXPECT_EQ(IWindow::windowWithHandle(gone), nullptr);
  EXPECT_EQ(IWindow::windowWithHandle(IWindowHandle(0)), nullptr);
}

TEST(IWindow, EnableFlagAndLock) {
  IWindow window(1);
  EXPECT_TRUE(window.isEnabled());
  window.enable(0);
  EXPECT_FALSE(window.isEnabled());
  // Any number but 0 enables, not just 1.
  window.enable(2);
  EXPECT_TRUE(window.isEnabled());
  window.disable();
  EXPECT_FALSE(window.isEnabled());
  EXPECT_FALSE(window.isEnableLocked());
  window.setEnableLocked();
  EXPECT_TRUE(window.isEnableLocked());
}

TEST(IWindow, TheSystemWindowCanGoBeforeTheObject) {
  IWindow window(1);
  EXPECT_TRUE(window.isWindowValid());
  window.destroySystemWindow();
  EXPECT_FALSE(window.isWindowValid());
  EXPECT_EQ(IWindow::windowWithHandle(window.handle()), nullptr);
}

TEST(IWindow, DeletingAParentDestroysItsChildrensSystemWindows) {
  auto* parent = new IWindow(1);
  // The child is a local object that outlives its parent. Deleting the parent must therefore clear
  // the child's parent pointer and leave the object itself alone, since its own destructor still
  // runs at the end of the test.
  IStaticText child(2, parent, parent);
  EXPECT_EQ(child.parent(), parent);
  delete parent;
  EXPECT_FALSE(child.isWindowValid());
  EXPECT_EQ(child.parent(), nullptr);
}

TEST(IStaticText, KeepsItsTextStyleAndRectangle) {
  IStaticText label(3, nullptr, nullptr, IRectangle(0, 0, 0, 0));
  label.setText("Street:");
  EXPECT_EQ(label.text(), "Street:");
  EXPECT_EQ(label.style(), IStaticText::defaultStyle());
  EXPECT_EQ(label.rectangle().right(), 0);
}

TEST(IMultiCellCanvas, PlacesRemovesAndForgetsDeletedWindows) {
  IMultiCellCanvas canvas(100);
  IStaticText a(1, &canvas, &canvas);
  auto* b = new IStaticText(2, &canvas, &canvas);
  // The third number is the column span. Both windows share one cell, and cells() keeps the order
  // of adding, so entry 0 is a.
  canvas.addToCell(&a, 2, 3, 4, 1).addToCell(b, 2, 3);
  ASSERT_EQ(canvas.cells().size(), 2u);
  EXPECT_EQ(canvas.cells()[0].columnSpan, 4u);
  EXPECT_EQ(canvas.windowAt(2, 3), b); // the later one is on top
  // The same numbers swapped name another cell, which is empty.
  EXPECT_EQ(canvas.windowAt(3, 2), nullptr);

  // Only the topmost window is taken out, which uncovers a. The window is returned, not deleted,
  // so b can be added again below.
  EXPECT_EQ(canvas.removeFromCell(2, 3), b);
  EXPECT_EQ(canvas.windowAt(2, 3), &a);
  EXPECT_EQ(canvas.removeFromCell(9, 9), nullptr);

  canvas.addToCell(b, 1, 1);
  delete b; // a deleted window leaves the canvas with it
  EXPECT_EQ(canvas.windowAt(1, 1), nullptr);
  EXPECT_EQ(canvas.cells().size(), 1u);
}

TEST(IKeyboardEvent, PacksAndUnpacksTheMessageParameters) {
  IWindow field(5);
  IKeyboardEvent typed = IKeyboardEvent::forCharacter(&field, 'x', 45);
  EXPECT_TRUE(typed.isCharacter());
  EXPECT_FALSE(typed.isVirtual());
  EXPECT_EQ(typed.character(), 'x');
  EXPECT_EQ(typed.scanCode(), 45);
  EXPECT_EQ(typed.keyFlags() & IKeyboardEvent::scanCodeFlag, IKeyboardEvent::scanCodeFlag);
  EXPECT_EQ(typed.window(), &field);

  IKeyboardEvent erase = IKeyboardEvent::forVirtualKey(&field, IKeyboardEvent::deleteKey);
  EXPECT_TRUE(erase.isVirtual());
  EXPECT_FALSE(erase.isCharacter());
  EXPECT_EQ(erase.virtualKey(), 11);
  EXPECT_EQ(IKeyboardEvent::backSpace, 4);

  // The first value holds the flags in its low half, 0x0003, and the scan code in its top byte,
  // 0xAB. The second holds the character in its low half, 8, and the virtual key in its high half,
  // 4.
  IKeyboardEvent raw(&field, 0xAB010003ul, 0x00040008ul);
  EXPECT_EQ(raw.keyFlags(), 0x0003);
  EXPECT_EQ(raw.scanCode(), 0xAB);
  EXPECT_EQ(raw.character(), 8);
  EXPECT_EQ(raw.virtualKey(), IKeyboardEvent::backSpace);
}

TEST(ICommandEvent, TheCommandIdIsTheLowHalfOfTheFirstParameter) {
  // The high half, 0x0007, is dropped and 0x0042 remains.
  EXPECT_EQ(ICommandEvent(0x00070042ul).commandId(), 0x42u);
  EXPECT_EQ(ICommandEvent(0xFFFFul).commandId(), 0xFFFFu);
  EXPECT_EQ(IControlEvent(nullptr, 77).controlId(), 77u);
  IWindow window(9);
  EXPECT_EQ(IMouseClickEvent(window.handle()).windowUnderPointer(), window.handle());
}

} // namespace
