// SPDX-License-Identifier: MIT
// `list`: a choice of one of N (a menu, a radio list) or, with `multiple`,
// a checklist. Its items are the `item` elements inside it:
//
//   <list name=colour height=3 required>
//   <item value=r>Red</item> <item value=g selected>Green</item>
//   </list>
//
// An item's value is its `value`, else its label. The item marked `selected`
// (or, for a checklist, each of them) starts chosen, unless the list's
// variable already has a value. The list shows `height` rows (default: every
// item, up to what the screen holds less what the rest of the panel needs),
// scrolls with its cursor and marks the edge where items are hidden. A list
// without `width` is as wide as its widest item, up to what the screen
// shows.
//
// Keys: Up, Down, PgUp, PgDn, Home and End move the cursor; a typed letter
// moves it to the next item whose label starts with it; Space selects. In a
// one-of-N list moving also chooses. A click on an item moves the cursor
// there and selects; the wheel scrolls. Selecting goes to the host, which
// routes it back as a select event: one-of-N chooses the item under the
// cursor, a checklist toggles it.
//
// Value: the chosen items' values in item order, one a line. `required`
// asks for one chosen; `minchoose` and `maxchoose` bound how many a
// checklist takes. A value given that is no item's value is a mistake.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_LISTELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_LISTELEMENT_H

#include "PanelRules.h"
#include "run/kinds/WindowedElement.h"
#include "scrpanel/platform/IEvents.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scrpanel::tools::run {

class ListElement : public WindowedElement {
public:
  struct Item {
    IString label; // as the file has it; %name% references resolved when shown
    std::string value;
    bool chosen = false;
  };

  // Takes the list's attributes and its items from source and the elements
  // inside it; throws PanelError for a bad attribute.
  explicit ListElement(XElement* source);
  ListElement(const ListElement&) = delete;
  ListElement& operator=(const ListElement&) = delete;

  int getCurrentValue(IString* value) override;
  int setCurrentValue(IString value) override;
  int processKeyboardEvent(IKeyboardEvent& event) override;
  // A typed character of several bytes (one UTF-8 sequence) moves the cursor
  // as a letter does, in any letter case the locale knows. 1 while enabled.
  int typeCharacter(std::string_view character);
  // The cursor goes to the clicked item, which is then selected; a click on
  // the scroll marks scrolls. The wheel is a click on the marks.
  int processMouseClickEvent(IMouseClickEvent& event) override;
  // Chooses (one of N) or toggles (checklist) the item under the cursor.
  int processSelectEvent(IControlEvent& event, int detail) override;
  int setFocus() override;
  int hasBlankRequiredFields() override;
  void enable(int flag) override;
  void disable() override;

  unsigned long cellWidth() override;
  unsigned long cellHeight() override { return shownRows(); }
  void paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) override;
  bool takesFocus() const override { return true; }
  void clearFocus() noexcept override { focused_ = false; }
  void focusSpan(const IMultiCellCanvas::Cell& cell, unsigned long* first,
                 unsigned long* last) override;
  unsigned long focusRow() const override { return cursor_ - first_; }
  bool holdsValue() const override { return true; }
  const std::string* valueName() const override { return bound_ ? &name_ : nullptr; }
  bool valueIsList() const override { return multiple_; }
  std::string finishedProblem() override;

  bool isMultiple() const noexcept { return multiple_; }
  // The most rows a list without `height` takes: what the screen holds
  // inside the panel's frame, or fewer where the panel's other elements
  // need rows too (PanelHost::shortenLists).
  // Scrolls so that the rows are filled and the cursor stays in view.
  void setMostRows(unsigned long rows);
  // The most columns a list without `width` takes, from its first column:
  // what the screen shows of the panel from there (0: no bound). A longer
  // item is cut with "..." where the list ends, as in a list with `width`.
  void setMostColumns(unsigned long columns) noexcept { mostColumns_ = columns; }
  bool hasFocus() const noexcept { return focused_; }
  const std::vector<Item>& items() const noexcept { return items_; }
  std::size_t cursor() const noexcept { return cursor_; }
  // The first item shown.
  std::size_t firstShown() const noexcept { return first_; }
  // Whether the list gives its `height`, which setMostRows leaves alone.
  bool hasOwnHeight() const noexcept { return height_ > 0; }
  // Rows shown: `height`, else every item up to mostRows_; at least 1.
  unsigned long shownRows() const noexcept;
  // Scrolls by `rows` (negative: up) without moving the cursor out of view.
  void scroll(long rows);
  bool scrollBy(long rows) override {
    scroll(rows);
    return true;
  }

private:
  void moveTo(std::size_t index, bool chooses);
  // Moves to the next item after the cursor whose label starts with the
  // character, if there is one.
  void moveToItemStartingWith(std::string_view character);
  std::string itemLabel(const Item& item) const;

  bool bound_;
  std::string name_;
  bool multiple_;
  long height_ = -1, width_ = -1;
  unsigned long mostRows_ = defaultListRows;
  unsigned long mostColumns_ = 0;
  long minimumChosen_ = -1, maximumChosen_ = -1;
  std::vector<Item> items_;
  // Each value's first item, by its index, so that a checklist given
  // thousands of values looks each up at once. The views are of the items'
  // values, which stay as they are from the constructor on.
  std::unordered_map<std::string_view, std::size_t> itemOfValue_;
  std::vector<std::string> unknown_; // values given that no item has
  std::size_t cursor_ = 0;
  std::size_t first_ = 0;
  bool focused_ = false;
};

} // namespace scrpanel::tools::run

#endif
