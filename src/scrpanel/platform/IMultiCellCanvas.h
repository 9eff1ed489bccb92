// SPDX-License-Identifier: MIT
// A canvas of cells in columns and rows, counted from 1. Windows are placed
// in a cell range and removed by the cell they start in; cells() tells a
// renderer, or a test, what stands where.
#ifndef SCRPANEL_PLATFORM_IMULTICELLCANVAS_H
#define SCRPANEL_PLATFORM_IMULTICELLCANVAS_H

#include "scrpanel/Export.h"
#include "scrpanel/platform/IWindow.h"

#include <vector>

class SCRPANEL_API IMultiCellCanvas : public IWindow {
public:
  struct Cell {
    IWindow* window;
    unsigned long column;
    unsigned long row;
    unsigned long columnSpan;
    unsigned long rowSpan;
  };

  explicit IMultiCellCanvas(unsigned long id, IWindow* parent = nullptr, IWindow* owner = nullptr,
                            const IRectangle& initial = IRectangle());
  ~IMultiCellCanvas() override;

  // Several windows may share a cell; the one placed last is on top.
  IMultiCellCanvas& addToCell(IWindow* window, unsigned long column, unsigned long row,
                              unsigned long columnSpan = 1, unsigned long rowSpan = 1);
  // Takes the topmost window starting at that cell off the canvas and returns
  // it, or returns 0 when none starts there. The window is not deleted.
  IWindow* removeFromCell(unsigned long column, unsigned long row);

  // Placements in the order they were made.
  const std::vector<Cell>& cells() const noexcept { return cells_; }
  // The topmost window starting at that cell, or 0.
  IWindow* windowAt(unsigned long column, unsigned long row) const noexcept;

private:
  friend class IWindow;
  // A placed window is being deleted: its cells go with it.
  void forget(IWindow* window) noexcept;

  std::vector<Cell> cells_;
};

#endif
