// SPDX-License-Identifier: MIT
// What every element kind of `scrpanel run` shares: the base that layout,
// focus and drawing ask of each kind, the mistake that keeps a panel from
// being shown, and the readers of attributes the kinds use.
//
// Every element may carry `row` and `col` (its cell, from 1), `group=NAME`
// (what enable=, disable= and --enable/--disable match through doAction)
// and `disabled` (disabled from the start). A disabled field takes no focus
// and is neither required nor judged.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_HOSTELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_HOSTELEMENT_H

#include "run/Screen.h"
#include "scrpanel/model/XElement.h"
#include "scrpanel/platform/IMultiCellCanvas.h"
#include "scrpanel/platform/IWindow.h"

#include <optional>
#include <stdexcept>
#include <string>

class SymbolBudget;

namespace scrpanel::tools::run {

// A mistake in the panel file that keeps it from being shown: an entry of
// an unknown type, a width that is no number, and the like.
class PanelError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The value of an attribute, or nothing when the element lacks it.
std::optional<std::string> attributeOf(XElement* element, const char* name);
// The text with its %name% references and entities resolved.
std::string substituted(const IString& text, VariableMap* variables);
// The budget every later substituted() draws on, shared by all the texts of
// a panel; null for none.
void shareSubstitutionBudget(SymbolBudget* budget) noexcept;
// The attribute as a whole number from 0 to `highest`, or -1 when the
// element lacks it; throws PanelError for any other value.
long wholeNumberOf(XElement* element, const char* attribute, long highest);
// How mistakes name an element: "entry 'city'", or "entry" without a name.
std::string described(XElement* element);

// A window that a kind puts on the canvas for itself. Like a window of a
// window system, it knows where in it the pointer was when it was clicked.
class KindWindow : public IWindow {
public:
  KindWindow(unsigned long id, IWindow* canvas) : IWindow(id, canvas, canvas) {}
  void notePointer(unsigned long row, unsigned long column) noexcept {
    pointerRow_ = row;
    pointerColumn_ = column;
  }
  // The cell of the last click, from 0 within the window.
  unsigned long pointerRow() const noexcept { return pointerRow_; }
  unsigned long pointerColumn() const noexcept { return pointerColumn_; }

private:
  unsigned long pointerRow_ = 0, pointerColumn_ = 0;
};

// What layout, focus and drawing ask of every kind.
class HostElement {
public:
  // Columns the element's cell spans; 0 when it shows nothing and takes no
  // row of its own.
  virtual unsigned long cellWidth() = 0;
  // Draws the element in its cell: `cell` is where the layout placed it, and
  // (y, x) the painter's position of its first column.
  virtual void paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) = 0;
  // Whether the window is one of those the element put on the canvas.
  virtual bool ownsWindow(const IWindow* window) const = 0;
  // Scrolls what the element shows by `rows` (the mouse wheel); false when
  // it does not scroll.
  virtual bool scrollBy(long rows) {
    (void)rows;
    return false;
  }
  // Whether the element takes the focus from Tab and the arrows.
  virtual bool takesFocus() const { return false; }
  // Gives up the focus.
  virtual void clearFocus() noexcept {}
  // The window that the keys for the element are addressed to, or 0.
  virtual IWindow* keyWindow() const noexcept { return nullptr; }
  // The columns of the cell, from its first, that must be in view while the
  // element has the focus.
  virtual void focusSpan(const IMultiCellCanvas::Cell& cell, unsigned long* first,
                         unsigned long* last);
  // The row of the cell, from 0, that must be in view while it has the focus.
  virtual unsigned long focusRow() const { return 0; }
  // Rows the element's cell spans.
  virtual unsigned long cellHeight() { return 1; }

  // --- Values -------------------------------------------------------------
  // Whether the element holds a value that is judged when the panel is
  // finished (entries, lists, checkboxes).
  virtual bool holdsValue() const { return false; }
  // The variable the value goes to, or nullptr when it binds none.
  virtual const std::string* valueName() const { return nullptr; }
  // Whether the value is a list of values, one a line (JSON writes an array).
  virtual bool valueIsList() const { return false; }
  // Judges the value as it stands: "" when it passes, else what is wrong
  // with it ("must be a whole number", "is required").
  virtual std::string finishedProblem() { return ""; }

  // --- Selection --------------------------------------------------------------
  // Whether the last key or click asked for a selection, which the host then
  // sends as a select event; asking clears the request.
  bool takeSelectRequest() noexcept {
    const bool requested = selectRequested_;
    selectRequested_ = false;
    return requested;
  }
  virtual ~HostElement() = default;
  // Whether enable and disable left the element enabled. A window made
  // later starts enabled, so the host disables it again after a redraw.
  bool isEnabled() const noexcept { return enabled_; }

protected:
  HostElement() = default;
  void noteEnabled(bool enabled) noexcept { enabled_ = enabled; }
  void requestSelect() noexcept { selectRequested_ = true; }

private:
  bool enabled_ = true;
  bool selectRequested_ = false;
};

} // namespace scrpanel::tools::run

#endif
