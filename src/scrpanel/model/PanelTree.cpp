// SPDX-License-Identifier: MIT
#include "scrpanel/model/PanelTree.h"

#include <string>
#include <unordered_map>

namespace scrpanel {

namespace {

constexpr std::size_t noMatch = static_cast<std::size_t>(-1);

} // namespace

PanelTree::PanelTree(ElementSequence* elements, IMultiCellCanvas* canvas) {
  setCanvas(canvas);
  owned_.reserve(elements->numberOfElements());
  for (XElement* element : *elements)
    owned_.emplace_back(element);
  // From here on the tree alone deletes them, even if nesting fails.
  elements->removeAll();
  for (const auto& element : owned_)
    flat_.add(element.get());
  nest();
}

PanelTree::~PanelTree() {
  erase();
  // The compounds list the elements, so they go first.
  compounds_.clear();
  owned_.clear();
}

void PanelTree::setCanvas(IMultiCellCanvas* canvas) noexcept {
  canvas_ = canvas;
  canvasHandle_ = canvas ? canvas->handle() : IWindowHandle();
}

void PanelTree::erase() {
  if (!canvas_)
    return;
  // A canvas deleted already has left the window registry. Its place is
  // taken by an empty one, which holds no cell to clear, so that the
  // elements still delete their windows without reaching into freed memory.
  std::unique_ptr<IMultiCellCanvas> standIn;
  IMultiCellCanvas* canvas = canvas_;
  if (IWindow::windowWithHandle(canvasHandle_) != canvas_) {
    standIn = std::make_unique<IMultiCellCanvas>(0);
    canvas = standIn.get();
  }
  // A compound's erase takes down its own labels only, so each is erased.
  for (const auto& compound : compounds_)
    compound->erase(canvas);
  for (const auto& element : owned_)
    element->erase(canvas);
}

void PanelTree::writeDebugInfo(std::ofstream* output) {
  for (XElement* element : top_)
    element->writeDebugInfo(output);
}

void PanelTree::nest() {
  const std::size_t count = flat_.numberOfElements();
  const XElement* const* element = flat_.begin();

  // Pair each closing element with the latest begin element of its name that
  // is still open, as nested tags pair up; count begin elements on the way.
  std::vector<std::size_t> closedAt(count, noMatch);
  std::vector<std::size_t> beginsBefore(count + 1, 0);
  std::unordered_map<std::string, std::vector<std::size_t>> open;
  for (std::size_t i = 0; i < count; ++i) {
    const bool ending = element[i]->isEndingElement() != 0;
    beginsBefore[i + 1] = beginsBefore[i] + (ending ? 0 : 1);
    std::string name = element[i]->name().toStdString();
    if (!ending) {
      open[std::move(name)].push_back(i);
    } else if (auto found = open.find(name); found != open.end() && !found->second.empty()) {
      closedAt[found->second.back()] = i;
      found->second.pop_back();
    }
  }

  // One pass in file order with the open compounds on a stack (no recursion,
  // so deep nesting cannot exhaust the call stack).
  struct Open {
    XCompoundElement* compound;
    std::size_t closingAt;
  };
  std::vector<Open> stack;
  for (std::size_t i = 0; i < count; ++i) {
    if (!stack.empty() && stack.back().closingAt == i) {
      stack.pop_back(); // the compound writes this closing tag itself
      continue;
    }
    const std::size_t limit = stack.empty() ? count : stack.back().closingAt;
    const std::size_t closing = closedAt[i];
    XElement* placed = flat_.elementAtPosition(i + 1);
    XCompoundElement* made = nullptr;
    if (closing != noMatch && closing < limit && beginsBefore[closing] > beginsBefore[i + 1] &&
        stack.size() < maximumDepth) {
      compounds_.push_back(std::make_unique<XCompoundElement>(placed));
      made = compounds_.back().get();
      placed = made;
    }
    if (stack.empty())
      top_.add(placed);
    else
      stack.back().compound->addElement(placed);
    if (made)
      stack.push_back({made, closing});
  }
}

} // namespace scrpanel
