// SPDX-License-Identifier: MIT
// An element's windows: counting, finding, enabling, drawing its label on a
// canvas and erasing.
#include "scrpanel/markup/Symbols.h"
#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IMultiCellCanvas.h"
#include "scrpanel/platform/IStaticText.h"
#include "scrpanel/platform/WindowRegistryInternal.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// The label that draw makes. Nobody but its element knows it, so the
// element sees that it is deleted once, whichever goes first: the element
// or the canvas.
//
// An element's list also holds the host's windows, which may have gone
// before the element (the list does not own them), so no pointer in it is
// followed to learn whether it is a label. Every live label is in a table
// with the element that made it instead, and only a pointer found there,
// made by this element, is followed.
class ElementLabel : public IStaticText {
public:
  ElementLabel(const XElement* owner, unsigned long id, IMultiCellCanvas* canvas)
      : IStaticText(id, canvas, canvas, IRectangle(0, 0, 0, 0), IStaticText::defaultStyle()) {
    std::lock_guard<std::mutex> lock(tableLock());
    table().emplace(this, owner);
  }
  ~ElementLabel() override {
    std::lock_guard<std::mutex> lock(tableLock());
    table().erase(this);
  }
  ElementLabel(const ElementLabel&) = delete;
  ElementLabel& operator=(const ElementLabel&) = delete;

  // window as a label that owner made and that is still alive, or null.
  // Nothing behind window is read.
  static ElementLabel* madeBy(const XElement* owner, const IWindow* window) {
    std::lock_guard<std::mutex> lock(tableLock());
    auto found = table().find(window);
    if (found == table().end() || found->second != owner)
      return nullptr;
    return static_cast<ElementLabel*>(const_cast<IWindow*>(window));
  }

private:
  static std::unordered_map<const IWindow*, const XElement*>& table() {
    static auto* labels = new std::unordered_map<const IWindow*, const XElement*>;
    return *labels;
  }
  static std::mutex& tableLock() {
    static auto* lock = new std::mutex;
    return *lock;
  }
};

// What an element that goes leaves of its windows (see ~XElement). Out of
// line: most elements never had a window, and deleting one of those then
// costs no more than releasing its members.
[[gnu::noinline]] void leaveLabels(const XElement* owner, WindowSequence& windows) {
  for (IWindow* window : windows) {
    ElementLabel* label = ElementLabel::madeBy(owner, window);
    if (!label)
      continue;
    if (label->isWindowValid())
      label->setDeletedWithParent();
    else
      delete label;
  }
}

} // namespace

// An element that goes without erase leaves its windows alive on the
// canvas. The labels it made itself would then be lost: while the canvas
// stands they stay on it and the canvas deletes them when it goes; a label
// whose canvas has gone already is deleted here. The host's windows are
// not touched: they may have gone already.
XElement::~XElement() {
  if (windows.numberOfElements() != 0)
    leaveLabels(this, windows);
}

void XElement::addWindow(IWindow* window) {
  assert(window && "XElement::addWindow: null window");
  windows.add(window);
}

unsigned long XElement::totalWindows() {
  return windows.numberOfElements();
}

int XElement::containsWindowId(unsigned long windowId) {
  for (IWindow* window : windows)
    if (window->id() == windowId)
      return 1;
  return 0;
}

void XElement::enable(int flag) {
  for (IWindow* window : windows)
    if (!window->isEnableLocked())
      window->enable(flag);
}

void XElement::disable() {
  for (IWindow* window : windows)
    window->disable();
}

void XElement::draw(IMultiCellCanvas* canvas, unsigned long windowId, unsigned long,
                    unsigned long column, unsigned long row, unsigned long columnSpan,
                    unsigned long rowSpan) {
  IColor presentation = canvas->foregroundColor();
  if (endingFlag)
    return;
  IString shown = elementText;
  VariableMap none(0); // an element without a map still resolves the environment and entities
  processSymbols(&shown, variables ? variables : &none);
  startColumn = column;
  startRow = row;
  if (shown.length() == 0)
    return;
  auto* label = new ElementLabel(this, windowId, canvas);
  addWindow(label);
  label->setText(shown);
  label->setForegroundColor(presentation);
  canvas->addToCell(label, column, row, columnSpan, rowSpan);
}

void XElement::erase(IMultiCellCanvas* canvas) {
  if (windows.isEmpty())
    return;
  // A canvas deleted already, like no canvas at all, holds no cell to clear:
  // it is not followed, and the windows still go. The address alone tells,
  // since a window made since may live where the canvas was.
  auto* standing =
      canvas ? dynamic_cast<IMultiCellCanvas*>(scrpanel::detail::liveWindow(canvas)) : nullptr;
  // The cell is cleared only when the window on top of it is one of ours:
  // another element drawn at the same cell keeps its label.
  IWindow* placed = standing ? standing->windowAt(startColumn, startRow) : nullptr;
  if (placed && std::find(windows.begin(), windows.end(), placed) != windows.end())
    standing->removeFromCell(startColumn, startRow);
  // Validity is taken before anything is deleted: deleting a window destroys
  // the system windows of its children, and a child listed after its parent
  // would otherwise be skipped and lost. A window no longer valid is left to
  // whoever made it, except a label of ours, which nobody else deletes.
  std::vector<IWindow*> live;
  live.reserve(windows.numberOfElements());
  for (IWindow* window : windows)
    if (window->isWindowValid() || ElementLabel::madeBy(this, window))
      live.push_back(window);
  windows.removeAll();
  for (IWindow* window : live)
    delete window;
}

unsigned long XCompoundElement::totalWindows() {
  unsigned long total = XElement::totalWindows();
  for (XElement* child : children)
    total += child->totalWindows();
  return total;
}

int XCompoundElement::containsWindowId(unsigned long windowId) {
  if (XElement::containsWindowId(windowId))
    return 1;
  return childOwning(windowId) ? 1 : 0;
}

void XCompoundElement::enable(int flag) {
  XElement::enable(flag);
  for (XElement* child : children)
    child->enable(flag);
}

void XCompoundElement::disable() {
  XElement::disable();
  for (XElement* child : children)
    child->disable();
}
