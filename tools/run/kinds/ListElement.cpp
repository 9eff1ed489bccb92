// SPDX-License-Identifier: MIT
#include "run/kinds/ListElement.h"

#include "PanelPlacement.h"
#include "TextUnits.h"
#include "scrpanel/model/XCompoundElement.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>

namespace scrpanel::tools::run {

namespace {

// Caps what `minchoose` and `maxchoose` may say; the number of items itself is not checked against
// it.
constexpr long mostItems = 100000;

bool isItem(XElement* element) {
  return !element->isEndingElement() && asciiLowerCased(element->name().view()) == "item";
}

// A negative bound means none. 2 and 4 give "2 to 4 items", 1 and 1 "exactly 1 item". At least one
// bound must be set, which finishedProblem checks before it calls this.
std::string chosenCount(long least, long most) {
  auto items = [](long n) { return std::to_string(n) + (n == 1 ? " item" : " items"); };
  if (least >= 0 && most >= 0)
    return least == most ? "exactly " + items(least) : std::to_string(least) + " to " + items(most);
  return least >= 0 ? "at least " + items(least) : "at most " + items(most);
}

// The character at text[at] in lower case, for comparing letters in any
// case: A to Z whatever the locale, other characters as the locale folds
// them in UTF-8 text, and a byte as it is otherwise.
std::uint32_t foldedCharacterAt(std::string_view text, std::size_t at) {
  // Through unsigned char, a byte above 127 stays positive and is not mistaken for ASCII in the
  // next test.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80)
    return lead >= 'A' && lead <= 'Z' ? lead - 'A' + 'a' : lead;
  // A fresh state keeps one call from affecting the next. The conversion counts only if it
  // consumes the whole sequence; otherwise the lead byte alone is compared.
  std::mbstate_t state{};
  wchar_t wide = 0;
  const std::size_t length = characterLength(text, at);
  if (length < 2 || std::mbrtowc(&wide, text.data() + at, length, &state) != length)
    return lead;
  return static_cast<std::uint32_t>(std::towlower(static_cast<wint_t>(wide)));
}

} // namespace

ListElement::ListElement(XElement* source) {
  copyElementInfo(source);
  std::optional<std::string> given = attributeOf(source, "name");
  bound_ = given.has_value();
  name_ = given.value_or("");
  multiple_ = attributeOf(source, "multiple").has_value();
  height_ = wholeNumberOf(source, "height", 1000);
  width_ = wholeNumberOf(source, "width", 1000);
  // wholeNumberOf gives -1 for a missing attribute, so 0 can only have been written in the file.
  if (height_ == 0 || width_ == 0)
    throw PanelError(described(source) + ": " + (height_ == 0 ? "height" : "width") +
                     " 0 leaves no room for the list");
  minimumChosen_ = wholeNumberOf(source, "minchoose", mostItems);
  maximumChosen_ = wholeNumberOf(source, "maxchoose", mostItems);
  if (minimumChosen_ >= 0 && maximumChosen_ >= 0 && minimumChosen_ > maximumChosen_)
    throw PanelError(described(source) + ": minchoose " + std::to_string(minimumChosen_) +
                     " is above maxchoose " + std::to_string(maximumChosen_));
  // A source that cannot enclose elements skips the loop and ends in the "no items" error below.
  if (auto* compound = dynamic_cast<XCompoundElement*>(source)) {
    for (XElement* child : *compound->allElements()) {
      if (!isItem(child))
        continue;
      Item item;
      item.label = child->text();
      std::optional<std::string> value = attributeOf(child, "value");
      // The label serves as the value before substitution, so a %name% reference in it stays as
      // written.
      item.value = value ? *value : item.label.toStdString();
      // getCurrentValue joins values with line breaks and setCurrentValue splits at them, so one
      // inside a value would come back as two values.
      if (item.value.find('\n') != std::string::npos)
        throw PanelError(described(source) + ": the value of an item holds a line break");
      // In a one-of-N list only the first `selected` item counts: none_of looks at the items
      // already added and turns later ones down.
      item.chosen = attributeOf(child, "selected").has_value() &&
                    (multiple_ || std::none_of(items_.begin(), items_.end(),
                                               [](const Item& other) { return other.chosen; }));
      items_.push_back(std::move(item));
    }
  }
  if (items_.empty())
    throw PanelError(described(source) + ": the list has no items");
  // The first item of each value, which a value given chooses.
  itemOfValue_.reserve(items_.size());
  // emplace leaves an existing key alone, so of two items with the same value the first is found.
  // This must wait until items_ has stopped growing, because the keys are views into its strings.
  for (std::size_t i = 0; i < items_.size(); ++i)
    itemOfValue_.emplace(items_[i].value, i);
  auto chosen = std::find_if(items_.begin(), items_.end(), [](const Item& i) { return i.chosen; });
  cursor_ = chosen == items_.end() ? 0 : static_cast<std::size_t>(chosen - items_.begin());
  first_ = 0;
  scroll(0);
}

int ListElement::getCurrentValue(IString* value) {
  std::string joined;
  for (const Item& item : items_) {
    if (!item.chosen)
      continue;
    joined += (joined.empty() ? "" : "\n") + item.value;
  }
  // A value given that no item has stays, so that a finished list is never
  // quietly something else than what was asked for.
  for (const std::string& unknown : unknown_)
    joined += (joined.empty() ? "" : "\n") + unknown;
  *value = IString(joined);
  return 1;
}

int ListElement::setCurrentValue(IString value) {
  // The new value replaces the whole choice, including values that matched no item.
  for (Item& item : items_)
    item.chosen = false;
  unknown_.clear();
  const std::string text = value.toStdString();
  std::size_t at = 0;
  bool any = false;
  // For "r\ng" `at` goes 0, 2, 4 and passes the size of 3. An empty text skips the loop and leaves
  // nothing chosen.
  while (at <= text.size() && !text.empty()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    const std::string one = text.substr(at, end - at);
    at = end + 1;
    if (one.empty() && multiple_)
      continue;
    const auto found = itemOfValue_.find(one);
    // A one-of-N list takes the first match; each further value goes to unknown_ even if an item
    // has it, so finishedProblem reports it.
    if (found == itemOfValue_.end() || (!multiple_ && any)) {
      unknown_.push_back(one);
      continue;
    }
    items_[found->second].chosen = true;
    // The cursor follows the first match in the order given, not in item order.
    if (!any)
      cursor_ = found->second;
    any = true;
  }
  scroll(0);
  return 1;
}

unsigned long ListElement::shownRows() const noexcept {
  return listCellHeight(height_, items_.size(), mostRows_);
}

std::string ListElement::itemLabel(const Item& item) const {
  return substituted(item.label, variables);
}

unsigned long ListElement::cellWidth() {
  std::size_t widest = 0;
  if (width_ <= 0) // the items are measured only when the list has no width
    for (const Item& item : items_)
      widest = std::max(widest, textColumns(itemLabel(item)));
  return listCellWidth(width_, widest, mostColumns_);
}

void ListElement::setMostRows(unsigned long rows) {
  mostRows_ = std::max(rows, 1UL);
  if (!items_.empty())
    scroll(0);
}

// With 10 items and 4 rows, first_ is at most 6. Scrolling by 3 from 5 stops at 6 and pulls a
// cursor at 5 along to 6. With `rows` 0 the view follows instead: a cursor at 9 with first_ at 2
// moves first_ to 6.
void ListElement::scroll(long rows) {
  const std::size_t shown = shownRows();
  const std::size_t count = items_.size();
  const long last = static_cast<long>(count > shown ? count - shown : 0);
  first_ = static_cast<std::size_t>(std::clamp(static_cast<long>(first_) + rows, 0L, last));
  if (rows == 0) { // keep the cursor in view
    if (cursor_ < first_)
      first_ = cursor_;
    else if (cursor_ >= first_ + shown)
      first_ = cursor_ - shown + 1;
  } else {
    cursor_ = std::clamp(cursor_, first_, std::min(first_ + shown, count) - 1);
  }
}

// An index past the end lands on the last item, which PgDn relies on. Nothing is chosen here: the
// request waits for takeSelectRequest, and processSelectEvent makes the change.
void ListElement::moveTo(std::size_t index, bool chooses) {
  cursor_ = std::min(index, items_.size() - 1);
  scroll(0);
  if (chooses)
    requestSelect();
}

// Returns 0 for a key the list leaves to others and 1 for one it has used.
int ListElement::processKeyboardEvent(IKeyboardEvent& event) {
  if (!isEnabled())
    return 0;
  const std::size_t count = items_.size();
  const std::size_t page = shownRows();
  const bool choosesOnMove = !multiple_;
  if (event.isVirtual()) {
    switch (event.virtualKey()) {
    case IKeyboardEvent::up:
      if (cursor_ == 0)
        return 0; // the focus moves on
      moveTo(cursor_ - 1, choosesOnMove);
      return 1;
    case IKeyboardEvent::down:
      if (cursor_ + 1 >= count)
        return 0;
      moveTo(cursor_ + 1, choosesOnMove);
      return 1;
    case IKeyboardEvent::pageUp:
      // The indexes are unsigned, so the comparison comes first: from item 2 with a page of 5 the
      // cursor goes to 0 instead of wrapping.
      moveTo(cursor_ > page ? cursor_ - page : 0, choosesOnMove);
      return 1;
    case IKeyboardEvent::pageDown:
      moveTo(cursor_ + page, choosesOnMove);
      return 1;
    case IKeyboardEvent::home:
      moveTo(0, choosesOnMove);
      return 1;
    case IKeyboardEvent::end:
      moveTo(count - 1, choosesOnMove);
      return 1;
    case IKeyboardEvent::space:
      requestSelect();
      return 1;
    default:
      return 0;
    }
  }
  if (!event.isCharacter() || (event.keyFlags() & IKeyboardEvent::ctrlFlag))
    return 0;
  const unsigned char typed = event.character();
  if (typed == ' ') {
    requestSelect();
    return 1;
  }
  // Control characters and DEL are left to others; bytes above 127 go on to the search.
  if (typed < 33 || typed == 127)
    return 0;
  const char letter = static_cast<char>(typed);
  moveToItemStartingWith(std::string_view(&letter, 1));
  return 1; // also when no item starts with it: the key is the list's
}

int ListElement::typeCharacter(std::string_view character) {
  if (!isEnabled())
    return 0;
  moveToItemStartingWith(character);
  return 1;
}

void ListElement::moveToItemStartingWith(std::string_view character) {
  if (character.empty())
    return;
  const std::uint32_t typed = foldedCharacterAt(character, 0);
  // Starts after the cursor and wraps, trying the cursor's own item last: with 3 items and the
  // cursor on 1, the order is 2, 0, 1. Typing a letter repeatedly thus cycles through its matches.
  for (std::size_t k = 1; k <= items_.size(); ++k) {
    const std::size_t i = (cursor_ + k) % items_.size();
    const std::string label = itemLabel(items_[i]);
    // Leading spaces do not count, and a label of spaces alone never matches.
    const std::size_t start = label.find_first_not_of(' ');
    if (start != std::string::npos && foldedCharacterAt(label, start) == typed) {
      moveTo(i, !multiple_);
      return;
    }
  }
}

int ListElement::processMouseClickEvent(IMouseClickEvent&) {
  if (!isEnabled() || !window())
    return 0;
  const unsigned long row = window()->pointerRow();
  const unsigned long column = window()->pointerColumn();
  const std::size_t shown = shownRows();
  // The last column scrolls only in a row where items are hidden beyond the edge; elsewhere a
  // click there selects like any other.
  const bool onMarks = column + 1 == cellWidth();
  if (onMarks && row == 0 && first_ > 0) {
    scroll(-1);
    return 1;
  }
  if (onMarks && row + 1 == shown && first_ + shown < items_.size()) {
    scroll(+1);
    return 1;
  }
  if (first_ + row >= items_.size())
    return 1; // below the last item
  // A click asks for selection in a checklist too, where moving by key does not.
  moveTo(first_ + row, true);
  return 1;
}

int ListElement::processSelectEvent(IControlEvent&, int) {
  if (!isEnabled())
    return 0;
  // A selection by the user drops the given values that matched no item, which clears the problem
  // they cause.
  unknown_.clear();
  Item& item = items_[cursor_];
  if (multiple_) {
    item.chosen = !item.chosen;
  } else {
    for (Item& other : items_)
      other.chosen = false;
    item.chosen = true;
  }
  return 1;
}

int ListElement::setFocus() {
  focused_ = isEnabled();
  return focused_ ? 1 : 0;
}

int ListElement::hasBlankRequiredFields() {
  if (!isEnabled() || !attributeOf(this, "required"))
    return 0;
  // Unmatched values count as filled in, so the list is reported for the wrong value rather than
  // as blank.
  return std::none_of(items_.begin(), items_.end(), [](const Item& i) { return i.chosen; }) &&
                 unknown_.empty()
             ? 1
             : 0;
}

std::string ListElement::finishedProblem() {
  // Unmatched values come before the count, and only the first is named. The bounds after this
  // apply to checklists alone.
  if (!unknown_.empty()) {
    std::string known;
    for (const Item& item : items_)
      known += (known.empty() ? "" : ", ") + item.value;
    return "'" + unknown_.front() + "' is not one of " + known;
  }
  if (!multiple_ || (minimumChosen_ < 0 && maximumChosen_ < 0))
    return "";
  const long chosen =
      std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.chosen; });
  // A bound of -1 is not tested. With 2 and 3 as bounds and one item chosen, the text is "must
  // have 2 to 3 items chosen, not 1".
  if ((minimumChosen_ >= 0 && chosen < minimumChosen_) ||
      (maximumChosen_ >= 0 && chosen > maximumChosen_))
    return "must have " + chosenCount(minimumChosen_, maximumChosen_) + " chosen, not " +
           std::to_string(chosen);
  return "";
}

// Disabling also drops the focus; enabling does not give it back.
void ListElement::enable(int flag) {
  XElement::enable(flag);
  noteEnabled(flag != 0);
  if (!flag)
    focused_ = false;
}

void ListElement::disable() {
  XElement::disable();
  noteEnabled(false);
  focused_ = false;
}

void ListElement::focusSpan(const IMultiCellCanvas::Cell&, unsigned long* first,
                            unsigned long* last) {
  *first = 1;
  *last = 1;
}

void ListElement::paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  const int width = static_cast<int>(cell.columnSpan);
  const std::size_t shown = shownRows();
  const bool enabled = cell.window->isEnabled();
  for (std::size_t row = 0; row < shown; ++row) {
    const std::size_t index = first_ + row;
    const int line = y + static_cast<int>(row);
    if (index < items_.size()) {
      const Item& item = items_[index];
      const bool underCursor = focused_ && index == cursor_;
      const Look look = !enabled ? Look::disabled : underCursor ? Look::focusedItem : Look::item;
      std::string text =
          multiple_ ? (item.chosen ? "[x] " : "[ ] ") : (item.chosen ? "(*) " : "( ) ");
      // An item longer than the list is cut after a word, with "...".
      text += shortenedText(itemLabel(item), std::max(width - 6, 0));
      // Four columns go to the mark and two stay free at the right: at width 20 the label gets 14,
      // the text 18, and the scroll mark sits in column 19, counted from 0.
      const int used = painter.text(line, x, text, std::max(width - 2, 0), look);
      // Blanks in the same look carry the highlight across the row, however short the label.
      for (int column = used; column < width - 2; ++column)
        painter.put(line, x + column, ' ', look);
      if (underCursor)
        painter.placeCursor(line, x + 1);
    }
    // With a single row both can hold at once; the upward mark then wins, as the upward scroll
    // does in processMouseClickEvent.
    const bool hiddenAbove = row == 0 && first_ > 0;
    const bool hiddenBelow = row + 1 == shown && first_ + shown < items_.size();
    if (hiddenAbove || hiddenBelow) {
      const std::string mark =
          painter.utf8() ? (hiddenAbove ? "↑" : "↓") : (hiddenAbove ? "^" : "v");
      painter.text(line, x + width - 1, mark, 1, enabled ? Look::item : Look::disabled);
    }
  }
}

} // namespace scrpanel::tools::run
