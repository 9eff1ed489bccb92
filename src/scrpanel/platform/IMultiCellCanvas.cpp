// SPDX-License-Identifier: MIT
#include "scrpanel/platform/IMultiCellCanvas.h"

#include <algorithm>

// Keeps the list of placements and, in step with it, a back-reference to the canvas in each placed
// window's canvases_. The canvas stands in that list once however many cells the window has, so
// adding looks for it first and removing a cell drops it only with the window's last one. Both
// sides must change together, or a window would keep a pointer to a canvas that no longer holds
// it.
IMultiCellCanvas::IMultiCellCanvas(unsigned long id, IWindow* parent, IWindow* owner,
                                   const IRectangle&)
    : IWindow(id, parent, owner) {}

IMultiCellCanvas::~IMultiCellCanvas() {
  // A window placed in several cells comes up several times; after the first pass the erase finds
  // nothing to remove.
  for (const Cell& cell : cells_) {
    auto& list = cell.window->canvases_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

IMultiCellCanvas& IMultiCellCanvas::addToCell(IWindow* window, unsigned long column,
                                              unsigned long row, unsigned long columnSpan,
                                              unsigned long rowSpan) {
  if (!window)
    return *this;
  cells_.push_back(Cell{window, column, row, columnSpan, rowSpan});
  auto& list = window->canvases_;
  if (std::find(list.begin(), list.end(), this) == list.end())
    list.push_back(this);
  return *this;
}

IWindow* IMultiCellCanvas::removeFromCell(unsigned long column, unsigned long row) {
  for (auto cell = cells_.rbegin(); cell != cells_.rend(); ++cell) {
    if (cell->column != column || cell->row != row)
      continue;
    IWindow* window = cell->window;
    // base() of a reverse iterator points one element behind it, so it takes std::next to reach
    // this very cell. The erase invalidates the iterators, hence the window is read before it and
    // the loop is left by returning.
    cells_.erase(std::next(cell).base());
    bool stillPlaced = std::any_of(cells_.begin(), cells_.end(),
                                   [&](const Cell& c) { return c.window == window; });
    if (!stillPlaced) {
      auto& list = window->canvases_;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    return window;
  }
  return nullptr;
}

IWindow* IMultiCellCanvas::windowAt(unsigned long column, unsigned long row) const noexcept {
  for (auto cell = cells_.rbegin(); cell != cells_.rend(); ++cell)
    if (cell->column == column && cell->row == row)
      return cell->window;
  return nullptr;
}

void IMultiCellCanvas::forget(IWindow* window) noexcept {
  cells_.erase(std::remove_if(cells_.begin(), cells_.end(),
                              [&](const Cell& c) { return c.window == window; }),
               cells_.end());
  auto& list = window->canvases_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}
