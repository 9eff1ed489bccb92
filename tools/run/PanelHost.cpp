// SPDX-License-Identifier: MIT
#include "run/PanelHost.h"

#include "ProcedurePath.h"
#include "TextUnits.h"
#include "run/RexxCapture.h"
#include "run/kinds/CheckboxElement.h"
#include "run/kinds/ListElement.h"
#include "run/kinds/TextElement.h"

#include <algorithm>
#include <string_view>
#include <unistd.h>
#include <unordered_set>

namespace scrpanel::tools::run {

namespace {

// layout numbers the elements' windows from 1 (i + 1), which leaves 0 for the canvas.
constexpr unsigned long canvasId = 0;
// Command events carry a window id in 16 bits.
constexpr std::size_t mostElements = 0xFFFF;
// addMessages drops the oldest lines beyond this many.
constexpr std::size_t keptMessages = 200;
// How long a procedure runs before the status line says how to stop it.
constexpr std::chrono::milliseconds runningNoticeAfter(330);

std::string nameOf(XElement* element) {
  return asciiLowerCased(element->name().view());
}

bool isBeginPanel(XElement* element) {
  return !element->isEndingElement() && nameOf(element) == "panel";
}

HostElement* kindOf(XElement* element) {
  return dynamic_cast<HostElement*>(element);
}

// Splits at runs of white space, so "  a  bc " gives "a" and "bc", and a blank text gives no
// words. After a word that ends the text, `at` becomes npos, the next search finds nothing and the
// loop ends.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\n\r\f\v", at);
    if (at == std::string::npos)
      return words;
    std::size_t end = text.find_first_of(" \t\n\r\f\v", at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
}

// A line of what a procedure wrote, safe to put on the screen.
std::string printable(const std::string& line) {
  // Bytes from 128 up are kept, so UTF-8 text passes through whole. The cast matters where char is
  // signed: without it those bytes would compare as negative and turn into '?'.
  std::string shown;
  for (char c : line) {
    if (c == '\t')
      shown += ' ';
    else if (static_cast<unsigned char>(c) < 32 || c == 127)
      shown += '?';
    else
      shown += c;
  }
  return shown;
}

std::string rexxFailure(std::int32_t returned) {
  if (returned == -3)
    return "the procedure was not found";
  if (returned == -95)
    return "REXX error 95: restricted mode allows no host commands and no writing files "
           "(--trust-rexx lifts that)";
  // The interpreter's negative codes are shown as positive error numbers: -40 reads "REXX error
  // 40". The two codes with a text of their own have to be tested before this.
  if (returned < 0)
    return "REXX error " + std::to_string(-returned);
  return "the interpreter answered " + std::to_string(returned);
}

} // namespace

// Finds the first opening panel at the top level, builds the host's own elements from its content,
// then checks them and collects the ones that can take the focus. The panel itself is owned but
// not put in inOrder_, so loops over inOrder_ see only what it holds.
PanelHost::PanelHost(PanelTree* tree, VariableMap* variables, std::string panelFolder)
    : variables_(variables), panelFolder_(std::move(panelFolder)),
      canvas_(std::make_unique<IMultiCellCanvas>(canvasId)) {
  // Shifting by 20 bits turns bytes into MiB: 1048576 >> 20 is 1.
  budgetNotice_ = "References left as written: the panel's texts passed " +
                  std::to_string(substitutionBudgetBytes >> 20) + " MiB of substitutions";
  ElementSequence* top = tree->topLevel();
  XElement* const* begin = top->begin();
  XElement* const* end = top->end();
  XElement* const* found = std::find_if(begin, end, isBeginPanel);
  if (found == end)
    throw PanelError("the file holds no panel");

  auto panel = std::make_unique<PanelElement>(*found);
  panel_ = panel.get();
  owned_.push_back(std::move(panel));
  if (auto* compound = dynamic_cast<XCompoundElement*>(*found)) {
    buildChildren(compound, panel_);
  } else {
    // A panel whose closing tag the nesting could not pair: what follows it,
    // up to a closing panel tag, is its content.
    for (XElement* const* next = found + 1; next != end; ++next) {
      if ((*next)->isEndingElement() && nameOf(*next) == "panel")
        break;
      if (XElement* made = build(*next))
        panel_->addElement(made);
    }
  }
  // Window ids are index + 1, so exactly 65535 elements still fit: the last one gets id 65535, the
  // highest that 16 bits hold.
  if (inOrder_.size() > mostElements)
    throw PanelError("the panel has more than " + std::to_string(mostElements) + " elements");

  for (XElement* element : inOrder_) {
    // A missing attribute gives -1 and passes; only a written 0 is refused here, and a value that
    // is no number throws inside wholeNumberOf. A bad cell is thus reported at construction,
    // before layout reads the same attributes.
    if (wholeNumberOf(element, "row", farthestCell) == 0 ||
        wholeNumberOf(element, "col", farthestCell) == 0)
      throw PanelError(described(element) + ": rows and columns count from 1");
    if (kindOf(element)->takesFocus())
      focusable_.push_back(element);
    auto* button = dynamic_cast<ButtonElement*>(element);
    // Only the first button with action=ok becomes the default, even when the panel has several.
    if (button && !okButton_ && button->action() == ButtonElement::Action::ok) {
      okButton_ = button;
      okButton_->setDefault();
    }
  }
  // An index equal to the size means that nothing has the focus; focused() then returns null.
  focus_ = focusable_.size();
  shareSubstitutionBudget(&budget_); // from here on, when nothing can throw any more
}

PanelHost::~PanelHost() {
  // The shared pointer leads to budget_, a member of this host, so it is withdrawn before the
  // member goes away.
  shareSubstitutionBudget(nullptr);
  running_.reset(); // stops a procedure that still runs
  eraseAll();
}

void PanelHost::eraseAll() {
  // The canvas goes first, letting go of all its windows at once: erased one
  // by one from a canvas that stays, each window would be looked for among
  // all the others, and a panel of thousands of elements took seconds to
  // lay out again and to close.
  canvas_.reset();
  // With the canvas gone the elements get a null canvas, and each erase only has to forget its own
  // window. owned_ also covers the panel, which inOrder_ lacks.
  for (const auto& element : owned_)
    element->erase(nullptr);
}

// Makes the host's element for one source element and returns it, or null for a closing tag. The
// caller adds the result to its parent; ownership stays in owned_. The tag name is tested before
// nesting, so an entry that encloses something is still an entry, while an unknown tag that
// encloses elements becomes a group.
XElement* PanelHost::build(XElement* source) {
  if (source->isEndingElement())
    return nullptr; // the host's kinds know where they end
  const std::string name = nameOf(source);
  auto* compound = dynamic_cast<XCompoundElement*>(source);
  std::unique_ptr<XElement> made;
  if (name == "entry")
    made = std::make_unique<EntryElement>(source);
  else if (name == "button")
    made = std::make_unique<ButtonElement>(source, static_cast<ButtonListener*>(this));
  else if (name == "list")
    made = std::make_unique<ListElement>(source);
  else if (name == "check")
    made = std::make_unique<CheckboxElement>(source);
  else if (compound || name == "group")
    made = std::make_unique<GroupElement>(source);
  else
    made = std::make_unique<TextElement>(source);
  XElement* element = made.get();
  owned_.push_back(std::move(made));
  // Recorded before the children are built, so inOrder_ follows the order of the file with a group
  // ahead of its content. Window ids, focus order and the label lookup in shownName all rest on
  // this order.
  inOrder_.push_back(element);
  if (auto* group = dynamic_cast<GroupElement*>(element); group && compound)
    buildChildren(compound, group);
  return element;
}

void PanelHost::buildChildren(XCompoundElement* source, GroupElement* into) {
  for (XElement* child : *source->allElements()) {
    XElement* made = build(child);
    if (!made)
      continue;
    into->addElement(made);
    // An entry or button that encloses elements holds none of them: they
    // follow it.
    auto* compound = dynamic_cast<XCompoundElement*>(child);
    // Content of such an element goes to the same parent: a text inside an entry inside group G
    // becomes a member of G, right after the entry. Groups are left out because build has already
    // descended into them, and a second descent would build their children twice.
    if (compound && !dynamic_cast<GroupElement*>(made) && !dynamic_cast<ListElement*>(made))
      buildChildren(compound, into);
  }
}

// Before start the size is only stored, for start's own layout to use. Later a change rebuilds the
// canvas, and an unchanged size returns early to spare that work.
void PanelHost::setScreenRows(unsigned long rows) {
  if (rows == screenRows_)
    return;
  screenRows_ = rows;
  if (started_)
    redraw();
}

void PanelHost::setScreenColumns(unsigned long columns) {
  const unsigned long room = textRoomFor(columns);
  // Both values are compared because layout uses both: textRoom_ for placing the cells and
  // screenColumns_ for the width of lists.
  if (room == textRoom_ && columns == screenColumns_)
    return;
  textRoom_ = room;
  screenColumns_ = columns;
  if (started_)
    redraw();
}

// The order matters. Variables fill the fields before the first layout, elements are disabled
// after it because fresh windows start enabled, and the focus is given last so that it passes over
// what is disabled.
void PanelHost::start() {
  panel_->restoreCurrentValue();
  started_ = true;
  layout();
  for (XElement* element : inOrder_)
    if (attributeOf(element, "disabled"))
      element->disable();
  // Collected once, for disableRexxButtons to go through again after each group change.
  for (XElement* element : inOrder_)
    if (auto* button = dynamic_cast<ButtonElement*>(element);
        button && !button->procedure().empty())
      rexxButtons_.push_back(button);
  if (!rexx_.allow && !rexxButtons_.empty())
    notice_ = "REXX buttons are off: procedures a panel names run only with --allow-rexx";
  disableRexxButtons();
  moveFocus(+1);
  // `focus` gives an element the focus at the start; the first that takes it.
  for (std::size_t i = 0; i < focusable_.size(); ++i) {
    // A disabled element is passed over and the search goes on, so a later element with `focus`
    // can still get it. When none qualifies, the focus stays where moveFocus put it.
    if (attributeOf(focusable_[i], "focus") && kindOf(focusable_[i])->isEnabled()) {
      focusOn(i);
      break;
    }
  }
}

// The map is keyed by the source elements of the parsed tree, not by the host's own, so each text
// is looked up through source(). Texts without an entry are left alone. No layout follows here;
// cells are worked out again only by start or a redraw.
void PanelHost::setTextLines(
    const std::unordered_map<const XElement*, std::vector<std::string>>& lines) {
  for (XElement* element : inOrder_)
    if (auto* text = dynamic_cast<TextElement*>(element))
      if (auto found = lines.find(text->source()); found != lines.end())
        text->setFileLines(found->second);
}

bool PanelHost::focusNamed(const std::string& name) {
  for (std::size_t i = 0; i < focusable_.size(); ++i) {
    const std::string* bound = kindOf(focusable_[i])->valueName();
    // Either the bound variable or the element's own `name` attribute may match. Disabled elements
    // are skipped, so with two of one name the first enabled one gets the focus.
    const std::optional<std::string> own = attributeOf(focusable_[i], "name");
    if (((bound && *bound == name) || (own && *own == name)) &&
        kindOf(focusable_[i])->isEnabled()) {
      focusOn(i);
      return true;
    }
  }
  return false;
}

// Empty when nothing has the focus or the focused element has no `help`; F1 relies on that to
// leave the box closed.
std::string PanelHost::help() const {
  XElement* element = focused();
  const std::optional<std::string> text = element ? attributeOf(element, "help") : std::nullopt;
  return text ? substituted(IString(*text), variables_) : std::string();
}

// Has to run after anything that may enable elements, since enabling a group can reach these
// buttons too. With REXX allowed it does nothing.
void PanelHost::disableRexxButtons() {
  if (rexx_.allow)
    return;
  for (ButtonElement* button : rexxButtons_)
    if (button->isEnabled())
      button->disable();
}

// Works in passes: limit the lists, collect one request per element, place them all together, then
// draw. Requests, placed cells and inOrder_ share one index, so every element must add exactly one
// request, including those that show nothing.
void PanelHost::layout() {
  beginDrawing();
  // The keys are windows of the previous canvas, which no longer exist after a redraw.
  owners_.clear();
  for (XElement* element : inOrder_)
    if (auto* list = dynamic_cast<ListElement*>(element)) {
      // The limits are set before the requests are collected, because the list's width and height
      // are asked for there.
      list->setMostRows(screenRows_);
      list->setMostColumns(
          listColumnsShown(screenColumns_, wholeNumberOf(element, "col", farthestCell)));
    }
  std::vector<CellRequest> requests;
  requests.reserve(inOrder_.size());
  for (XElement* element : inOrder_) {
    if (auto* text = dynamic_cast<TextElement*>(element)) {
      requests.push_back(text->cellRequest());
      continue;
    }
    HostElement* kind = kindOf(element);
    CellRequest& request = requests.emplace_back();
    request.row = wholeNumberOf(element, "row", farthestCell);
    request.column = wholeNumberOf(element, "col", farthestCell);
    request.width = kind->cellWidth();
    request.height = kind->cellHeight();
    auto* list = dynamic_cast<ListElement*>(element);
    request.givesRows = list && !list->hasOwnHeight();
  }
  PanelLayout placed = placeCells(std::move(requests), wholeNumberOf(panel_, "width", farthestCell),
                                  textRoom_, screenRows_);
  // A list that gave rows for the rest of the panel shows that many.
  for (std::size_t i = 0; i < inOrder_.size(); ++i)
    if (auto* list = dynamic_cast<ListElement*>(inOrder_[i]);
        list && placed.cells[i].height != 0 && placed.cells[i].height < list->shownRows())
      list->setMostRows(placed.cells[i].height);
  // An element given width 0 is not drawn and gets no window, yet it still uses up its index, so
  // the ids of the others do not depend on what is shown.
  for (std::size_t i = 0; i < inOrder_.size(); ++i) {
    PlacedCell& cell = placed.cells[i];
    XElement* element = inOrder_[i];
    if (auto* text = dynamic_cast<TextElement*>(element))
      text->setShownLines(std::move(cell.lines));
    if (cell.width == 0)
      continue;
    // One draw may add several cells or none. Comparing the count before and after finds the
    // windows this element made, so that a click on any of them leads back to it.
    const std::size_t placedBefore = canvas_->cells().size();
    element->draw(canvas_.get(), i + 1, 0, cell.column, cell.row, cell.width, cell.height);
    for (std::size_t c = placedBefore; c < canvas_->cells().size(); ++c)
      owners_[canvas_->cells()[c].window] = kindOf(element);
  }
  columns_ = placed.columns;
  rows_ = placed.rows;
  layoutSpentBudget_ = budget_.isSpent();
}

// Replaces the canvas and all windows, then disables again what was disabled. The focus needs no
// such care, because focus_ is an index into focusable_ and the elements themselves stay.
void PanelHost::redraw() {
  // New windows start enabled; the elements that were disabled stay so.
  std::vector<XElement*> disabled;
  for (XElement* element : inOrder_)
    if (!kindOf(element)->isEnabled())
      disabled.push_back(element);
  eraseAll();
  canvas_ = std::make_unique<IMultiCellCanvas>(canvasId);
  layout();
  // The qualified name calls the base version directly and bypasses the override of the element's
  // class.
  for (XElement* element : disabled)
    element->XElement::disable(); // its own windows; the flags already say so
}

// After the change, REXX buttons that must stay off are switched off again before the focus is
// looked at; otherwise the focus could settle on one of them. The focus moves only when its
// element was disabled or nothing had it, so enabling a group can also give a panel its first
// focus.
void PanelHost::enableGroup(const std::string& group, bool enable) {
  panel_->doAction(enable ? XElement::enableAction : XElement::disableAction, IString("group"),
                   IString(group));
  disableRexxButtons();
  XElement* current = focused();
  if (!current || !kindOf(current)->isEnabled())
    moveFocus(+1);
}

bool PanelHost::hasGroup(const std::string& group) const {
  return std::any_of(inOrder_.begin(), inOrder_.end(),
                     [&](XElement* element) { return attributeOf(element, "group") == group; });
}

std::string PanelHost::applyGroupOptions(const std::vector<std::pair<std::string, bool>>& groups,
                                         const std::string& opened) {
  // All names are checked before the first change, so an unknown group leaves every element as it
  // was. The changes are then made in the order given: enabling a group and later disabling it
  // leaves it disabled.
  for (const auto& [group, enable] : groups)
    if (!hasGroup(group))
      return "--" + std::string(enable ? "enable" : "disable") + " " + group + ": " + opened +
             " has no element with group=" + group;
  for (const auto& [group, enable] : groups)
    enableGroup(group, enable);
  return "";
}

XElement* PanelHost::focused() const noexcept {
  return focus_ < focusable_.size() ? focusable_[focus_] : nullptr;
}

// Null for a window that the latest layout did not place.
HostElement* PanelHost::ownerOf(const IWindow* window) const {
  auto found = owners_.find(window);
  return found == owners_.end() ? nullptr : found->second;
}

EntryElement* PanelHost::focusedEntry() const {
  return dynamic_cast<EntryElement*>(focused());
}

// Goes round the focusable elements until one accepts the focus. The old element loses it first,
// so when none accepts, nothing is focused and the result is false.
bool PanelHost::moveFocus(int step) {
  const std::size_t count = focusable_.size();
  if (XElement* current = focused())
    kindOf(current)->clearFocus();
  if (count == 0)
    return false;
  // From no focus, +1 starts at the first element and -1 at the last.
  const std::size_t from = focus_ < count ? focus_ : (step > 0 ? count - 1 : 0);
  for (std::size_t k = 1; k <= count; ++k) {
    // Wraps in both directions: with 5 elements, +1 from 4 gives (4 + 1) % 5 = 0, and -1 from 0
    // gives (0 + 5 - 1) % 5 = 4. The last round, k == count, comes back to the starting element,
    // which can thus take the focus again when no other does.
    const std::size_t i = step > 0 ? (from + k) % count : (from + count - k % count) % count;
    if (focusable_[i]->setFocus()) {
      focus_ = i;
      return true;
    }
  }
  focus_ = count;
  return false;
}

// The index must be below focusable_.size(). If the element refuses, nothing has the focus
// afterwards, since the old one was already cleared.
void PanelHost::focusOn(std::size_t index) {
  if (XElement* current = focused())
    kindOf(current)->clearFocus();
  focus_ = focusable_[index]->setFocus() ? index : focusable_.size();
}

// Keys are offered in a fixed order: Ctrl-C, the help box, Ctrl-L, a running procedure, the
// panel-wide keys, the focused element, and last the host's own use of keys that element left
// alone. Buttons report back during the call through buttonPressed, which sets pending_; that is
// why it is reset first and returned by most paths.
PanelHost::Outcome PanelHost::handleKey(unsigned short flags, unsigned char character,
                                        IKeyboardEvent::VirtualKey key) {
  pending_ = Outcome::carryOn;
  status_.clear();
  warns_ = false;
  const bool isVirtual = flags & IKeyboardEvent::virtualKeyFlag;
  const bool isPage =
      isVirtual && (key == IKeyboardEvent::pageUp || key == IKeyboardEvent::pageDown);
  if (!isPage)
    viewScroll_ = 0; // the view goes back to the focus
  const bool control =
      (flags & IKeyboardEvent::characterFlag) && (flags & IKeyboardEvent::ctrlFlag);
  // Ctrl-C ends the program whatever is shown, the help box included.
  if (control && (character | 0x20) == 'c') {
    running_.reset();
    return Outcome::interrupted;
  }
  if (helpOpen_) { // any other key closes the help box and does nothing else
    helpOpen_ = false;
    return Outcome::carryOn;
  }
  if (control && (character | 0x20) == 'l')
    return Outcome::repaint;
  if (running_) {
    if (isVirtual && key == IKeyboardEvent::escape) {
      stopProcedure();
      return Outcome::carryOn;
    }
    // While a procedure runs, typing is refused, because the fields are written anew from the
    // variables when it ends.
    status_ = runningName_ + " is running: Esc stops it, Ctrl-C quits";
    return Outcome::refused;
  }
  if (isVirtual) {
    switch (key) {
    case IKeyboardEvent::escape:
      return Outcome::escaped;
    case IKeyboardEvent::f1:
      helpOpen_ = !help().empty();
      return Outcome::carryOn;
    case IKeyboardEvent::f10:
      // Checked before any command is sent, so that F10 cannot finish a panel whose ok buttons are
      // all disabled.
      if (std::string refused = finishingRefused(); !refused.empty()) {
        warns_ = true;
        status_ = std::move(refused);
        return Outcome::refused;
      }
      if (okButton_ && okButton_->window()) {
        // As the window system would send it: a command for the default button.
        ICommandEvent command(okButton_->window()->id());
        if (panel_->processCommandEvent(command))
          return pending_;
      }
      // Reached when there is no ok button, it is not drawn, or no element took the command; the
      // panel is then judged and finished directly.
      tryToFinish();
      return pending_;
    case IKeyboardEvent::tab:
      moveFocus(+1);
      return Outcome::carryOn;
    case IKeyboardEvent::backTab:
      moveFocus(-1);
      return Outcome::carryOn;
    default:
      break;
    }
  }
  XElement* target = focused();
  IWindow* window = target ? kindOf(target)->keyWindow() : nullptr;
  // Up and Down move the focus when the focused element has no use for them.
  const bool vertical = isVirtual && (key == IKeyboardEvent::up || key == IKeyboardEvent::down);
  const bool isEnter =
      isVirtual && (key == IKeyboardEvent::newLine || key == IKeyboardEvent::enter);
  const long pages = key == IKeyboardEvent::pageDown ? 1 : -1;
  // No window means that nothing is focused or that the focused element has none for keys. Only
  // paging, Enter on a panel without focus, and moving up or down have a use then.
  if (!window) {
    if (isPage)
      viewScroll_ += pages;
    // A panel where nothing takes the focus, a message, ends with Enter.
    if (!target && isEnter) {
      tryToFinish();
      return pending_;
    }
    if (vertical)
      moveFocus(key == IKeyboardEvent::down ? +1 : -1);
    return Outcome::carryOn;
  }
  IKeyboardEvent event = IKeyboardEvent::fromParts(window, flags, character, key, 0);
  if (panel_->processKeyboardEvent(event)) {
    // A key may have chosen something in the element; that selection is sent before pending_ is
    // read.
    selectIfAsked(target, window);
    if (pending_ != Outcome::carryOn)
      return pending_;
    EntryElement* entry = focusedEntry();
    if (entry && entry->lastKeyRefused()) {
      warns_ = true;
      status_ = refusedStatus(entry);
      return Outcome::refused;
    }
    return pending_;
  }
  // The focused element declined the key, so the host may use it. A list that used Up or Down
  // itself has already returned above.
  if (vertical)
    moveFocus(key == IKeyboardEvent::down ? +1 : -1);
  if (isPage)
    viewScroll_ += pages;
  // Left and Right move from a button to its neighbours.
  if (isVirtual && (key == IKeyboardEvent::left || key == IKeyboardEvent::right) &&
      dynamic_cast<ButtonElement*>(target))
    moveFocus(key == IKeyboardEvent::right ? +1 : -1);
  if (isEnter) {
    // Enter on a menu takes the item it shows under the cursor before it
    // moves on, also where nothing was chosen yet (a menu without a
    // `selected` item) or the wheel moved the cursor.
    if (auto* list = dynamic_cast<ListElement*>(target); list && !list->isMultiple()) {
      IControlEvent selection(window, window->id());
      routeSelect(selection);
    }
    // In the last field of a panel without buttons, Enter finishes.
    const bool noButtons =
        std::none_of(focusable_.begin(), focusable_.end(),
                     [](XElement* element) { return dynamic_cast<ButtonElement*>(element); });
    // Requires both that no focusable element is a button and that this is the last one. Elsewhere
    // Enter just moves on, and in a panel with buttons it goes round to the first element after
    // the last.
    if (noButtons && focus_ + 1 == focusable_.size()) {
      tryToFinish();
      return pending_;
    }
    moveFocus(+1);
  }
  return pending_;
}

void PanelHost::selectIfAsked(XElement* element, IWindow* window) {
  if (!kindOf(element)->takeSelectRequest())
    return;
  // As the window system would send it: a selection in the control.
  IControlEvent selection(window, window->id());
  routeSelect(selection);
}

// Searches from the back, so of overlapping cells the one added last wins. A cell at column 5 with
// a span of 3 covers columns 5 to 7, and a row span of 0 counts as one row.
const IMultiCellCanvas::Cell* PanelHost::cellAt(unsigned long column, unsigned long row) const {
  const std::vector<IMultiCellCanvas::Cell>& cells = canvas_->cells();
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell)
    if (column >= cell->column && column < cell->column + cell->columnSpan && row >= cell->row &&
        row < cell->row + std::max(cell->rowSpan, 1UL))
      return &*cell;
  return nullptr;
}

PanelHost::Outcome PanelHost::click(unsigned long column, unsigned long row) {
  pending_ = Outcome::carryOn;
  status_.clear();
  warns_ = false;
  // Such a click only closes the help box; it reaches no element, also while a procedure runs.
  if (helpOpen_ || running_) {
    helpOpen_ = false;
    return Outcome::carryOn;
  }
  const IMultiCellCanvas::Cell* cell = cellAt(column, row);
  HostElement* owner = cell ? ownerOf(cell->window) : nullptr;
  if (!owner || !owner->isEnabled())
    return Outcome::carryOn;
  // The owner need not be focusable: then `at` is the end, the focus stays, and the click is still
  // sent but no selection follows it.
  auto at = std::find_if(focusable_.begin(), focusable_.end(),
                         [&](XElement* element) { return kindOf(element) == owner; });
  // Skipped for the element that already has the focus, so it is not cleared and given again.
  if (at != focusable_.end() && static_cast<std::size_t>(at - focusable_.begin()) != focus_)
    focusOn(static_cast<std::size_t>(at - focusable_.begin()));
  // The mouse event names only a window, so the place within the cell, counted from 0, has to be
  // left with the window before the event is sent.
  if (auto* window = dynamic_cast<KindWindow*>(cell->window))
    window->notePointer(row - cell->row, column - cell->column);
  // As the window system would send it: the click names the window's handle.
  IMouseClickEvent event(cell->window->handle());
  if (panel_->processMouseClickEvent(event) && at != focusable_.end())
    selectIfAsked(*at, cell->window);
  return pending_;
}

// Scrolls what lies under the pointer without moving the focus to it.
void PanelHost::wheel(unsigned long column, unsigned long row, long rows) {
  if (const IMultiCellCanvas::Cell* cell = cellAt(column, row))
    if (HostElement* owner = ownerOf(cell->window))
      owner->scrollBy(rows);
}

int PanelHost::routeSelect(IControlEvent& event) {
  return panel_->processSelectEvent(event, 0);
}

// Finds words for a field in messages: the text right before it in the file, else its variable,
// else its row. The label is the neighbour in inOrder_, not the nearest one on the screen.
std::string PanelHost::shownName(XElement* element) const {
  auto at = std::find(inOrder_.begin(), inOrder_.end(), element);
  if (at != inOrder_.begin() && at != inOrder_.end()) {
    if (auto* label = dynamic_cast<TextElement*>(*(at - 1))) {
      std::string text;
      for (const std::string& line : label->shownLines())
        text += (text.empty() ? "" : " ") + line;
      // Trailing blanks and colons are cut, so "  City : " becomes "City". A label of nothing else
      // gives npos and the variable or row is used instead.
      const std::size_t end = text.find_last_not_of(" :");
      // A label that is a sentence names the field by its start, so that
      // what is said of the field still fits the status line.
      constexpr int longestName = 30;
      if (end != std::string::npos)
        return shortenedText(
            text.substr(text.find_first_not_of(' '), end + 1 - text.find_first_not_of(' ')),
            longestName);
    }
  }
  if (const std::string* bound = kindOf(element)->valueName())
    return *bound;
  return "row " + std::to_string(element->startingRow());
}

std::string PanelHost::refusedStatus(EntryElement* entry) const {
  return "Key refused: " + shownName(entry) + " must be " + entry->rule();
}

PanelHost::Outcome PanelHost::handleText(const std::string& character) {
  // A single byte goes the way of any key. Only longer characters are handled below, so the resets
  // and the help and running checks are repeated there.
  if (character.size() == 1)
    return handleKey(IKeyboardEvent::characterFlag, static_cast<unsigned char>(character[0]),
                     IKeyboardEvent::noKey);
  pending_ = Outcome::carryOn;
  status_.clear();
  warns_ = false;
  if (helpOpen_) { // a character of several bytes is a key like any other
    helpOpen_ = false;
    return Outcome::carryOn;
  }
  if (running_) {
    status_ = runningName_ + " is running: Esc stops it, Ctrl-C quits";
    return Outcome::refused;
  }
  if (auto* list = dynamic_cast<ListElement*>(focused())) {
    // Typing in a list can choose an item, so the selection is sent on just as after a key.
    if (list->typeCharacter(character))
      selectIfAsked(list, kindOf(list)->keyWindow());
    return Outcome::carryOn;
  }
  EntryElement* entry = focusedEntry();
  // Refusal is reported only when the entry took part and turned the character down; without a
  // focused entry, or when it ignores the character, nothing is said.
  if (!entry || !entry->typeCharacter(character) || !entry->lastKeyRefused())
    return Outcome::carryOn;
  warns_ = true;
  status_ = refusedStatus(entry);
  if (!entry->takesAnyCharacter())
    status_ += " (ASCII characters only)";
  return Outcome::refused;
}

// Stores the button's value, then enables, then disables, so a group named by both ends up
// disabled. An existing variable is changed in place and a missing one is added.
void PanelHost::applyButton(ButtonElement& button) {
  if (const std::string* name = button.valueName()) {
    if (XVariable* variable = variables_->find(IString(*name)))
      variable->setValue(IString(*button.pressValue()));
    else
      variables_->add(XVariable(IString(*name), IString(*button.pressValue())));
  }
  if (button.enables())
    enableGroup(*button.enables(), true);
  if (button.disables())
    enableGroup(*button.disables(), false);
}

// Gives the default button's effects without finishing the panel. A variable that already holds a
// value is respected and nothing is applied, the group changes included; an empty value counts as
// none.
void PanelHost::pressDefaultButton() {
  if (!okButton_ || !okButton_->isEnabled())
    return;
  if (const std::string* name = okButton_->valueName()) {
    const XVariable* given = variables_->find(IString(*name));
    if (given && given->value().length() != 0)
      return;
  }
  applyButton(*okButton_);
}

// Called by the button while the panel routes an event, so the result travels through pending_ and
// not as a return value. The value and groups are applied first, so that tryToFinish judges the
// panel as the button leaves it. A procedure runs only for a button without an ok or cancel
// action.
void PanelHost::buttonPressed(ButtonElement& button) {
  applyButton(button);
  switch (button.action()) {
  case ButtonElement::Action::ok:
    tryToFinish();
    return;
  case ButtonElement::Action::cancel:
    pending_ = Outcome::cancelled;
    return;
  case ButtonElement::Action::none:
    break;
  }
  if (!button.procedure().empty())
    runProcedure(button);
}

std::string PanelHost::finishingRefused() {
  if (!okButton_)
    return "";
  // One enabled ok button is enough, not necessarily the default. A panel without any ok button is
  // never refused here.
  for (XElement* element : inOrder_)
    if (auto* button = dynamic_cast<ButtonElement*>(element);
        button && button->action() == ButtonElement::Action::ok && button->isEnabled())
      return "";
  return "'" + okButton_->caption() + "' is disabled, so the panel cannot be finished yet";
}

// Finishes only when problems() finds nothing. Otherwise the status names the first problem and
// counts the rest, so three give "(and 2 more)", and the focus goes to the element at fault if it
// can take it.
void PanelHost::tryToFinish() {
  std::vector<Problem> found = problems();
  if (found.empty()) {
    pending_ = Outcome::finished;
    return;
  }
  warns_ = true;
  status_ = shownName(found.front().element) + ": " + found.front().reason;
  if (found.size() > 1)
    status_ += " (and " + std::to_string(found.size() - 1) + " more)";
  auto at = std::find(focusable_.begin(), focusable_.end(), found.front().element);
  if (at != focusable_.end())
    focusOn(static_cast<std::size_t>(at - focusable_.begin()));
}

std::vector<PanelHost::Problem> PanelHost::problems() {
  std::vector<Problem> found;
  for (XElement* element : inOrder_) {
    HostElement* kind = kindOf(element);
    if (!kind->holdsValue() || !kind->isEnabled())
      continue;
    // The required check comes first because finishedProblem lets an empty value pass.
    std::string reason =
        element->hasBlankRequiredFields() ? "is required" : kind->finishedProblem();
    if (reason.empty())
      continue;
    const std::string* bound = kind->valueName();
    std::string name = bound ? *bound : "row " + std::to_string(element->startingRow());
    found.push_back(Problem{std::move(name), std::move(reason), element});
  }
  // A variable that only buttons set holds nothing, or the value of one of
  // them, whatever --var gave it: a script tells the buttons apart by it.
  std::vector<std::string> fieldBound;
  // A name that is also bound to a field may hold whatever the field accepts, so the check on
  // button values leaves it out.
  for (XElement* element : inOrder_)
    if (const std::string* bound = kindOf(element)->valueName();
        bound && !dynamic_cast<ButtonElement*>(element))
      fieldBound.push_back(*bound);
  struct Pressed {
    std::string name;
    ButtonElement* first;
    std::vector<std::string> values;
  };
  std::vector<Pressed> pressed;
  for (XElement* element : inOrder_) {
    auto* button = dynamic_cast<ButtonElement*>(element);
    const std::string* bound = button ? button->valueName() : nullptr;
    if (!bound || std::find(fieldBound.begin(), fieldBound.end(), *bound) != fieldBound.end())
      continue;
    // Buttons with the same name form one choice: their values are gathered together, and the
    // first of them stands for the choice in a problem.
    auto named = std::find_if(pressed.begin(), pressed.end(),
                              [bound](const Pressed& entry) { return entry.name == *bound; });
    if (named == pressed.end())
      named = pressed.insert(pressed.end(), Pressed{*bound, button, {}});
    named->values.push_back(*button->pressValue());
  }
  for (const Pressed& entry : pressed) {
    const XVariable* variable = variables_->find(IString(entry.name));
    // No value means that no button was pressed, which is no mistake. With buttons for "yes" and
    // "no", a variable holding "maybe" is reported along with the list "yes, no".
    if (!variable || variable->value().length() == 0)
      continue;
    const std::string value = variable->value().toStdString();
    if (std::find(entry.values.begin(), entry.values.end(), value) != entry.values.end())
      continue;
    std::string listed;
    for (const std::string& one : entry.values)
      (listed += listed.empty() ? "" : ", ") += one;
    found.push_back(Problem{
        entry.name, "'" + value + "' is not the value of any of its buttons (" + listed + ")",
        entry.first});
  }
  return found;
}

std::vector<std::string> PanelHost::fieldNames(bool listsOnly) {
  std::vector<std::string> names;
  // The names seen, so that a form of thousands of fields is not searched
  // once for each of them.
  std::unordered_set<std::string_view> seen;
  for (XElement* element : inOrder_) {
    HostElement* kind = kindOf(element);
    const std::string* bound = kind->valueName();
    // The views refer to the strings valueName points to, not to the copies in names, whose
    // storage can move as that vector grows. insert reports whether the name is new, so each is
    // listed once, at its first place.
    if (bound && (!listsOnly || kind->valueIsList()) && seen.insert(*bound).second)
      names.push_back(*bound);
  }
  return names;
}

NamedValues PanelHost::savedValues() {
  // Fields keep their text to themselves until saved, so reading the variables without this would
  // give old values.
  panel_->saveCurrentValue();
  NamedValues values;
  for (std::string& name : fieldNames()) {
    std::string value;
    // Looked up before the name is moved into the result; a name without a variable gives an empty
    // value.
    if (const XVariable* variable = variables_->find(IString(name)))
      value = variable->value().toStdString();
    values.emplace_back(std::move(name), std::move(value));
  }
  return values;
}

void PanelHost::addMessages(const std::string& text) {
  std::size_t at = 0;
  // An empty line inside the text is kept, but a final newline adds none: "a\n\nb\n" gives "a", ""
  // and "b". A last line without a newline counts as well.
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    messages_.push_back(printable(text.substr(at, end - at)));
    at = end + 1;
  }
  // With 203 lines the first 3 are erased.
  if (messages_.size() > keptMessages)
    messages_.erase(messages_.begin(),
                    messages_.begin() + static_cast<long>(messages_.size() - keptMessages));
}

// Starts the procedure and returns without waiting for its end; pollProcedure carries it on and
// procedureEnded puts the results in place. Each refusal returns before any variable is touched.
void PanelHost::runProcedure(ButtonElement& button) {
  const std::string& procedure = button.procedure();
  if (!rexx_.allow) { // a button drawn disabled cannot be pressed; a command still could
    status_ = notice_;
    return;
  }
  // Without a panel file the folder with a slash stands in for its path, so that names are still
  // resolved against that folder.
  const std::string panelFile = rexx_.panelFile.empty() ? panelFolder_ + "/" : rexx_.panelFile;
  const ProcedurePath where = resolveProcedure(procedure, panelFile, rexx_.panelIdentity);
  if (!where.problem.empty()) {
    status_ = "Cannot run " + procedure + ": the name " + where.problem;
    addMessages(status_);
    return;
  }
  addMessages("Running " + shownProcedurePath(where.path) +
              (rexx_.trust ? "" : " (restricted: no host commands)"));

  // The procedure sees what the fields hold now. The names it sets are taken
  // out of the map, since callRexx gives values only to names the map lacks.
  panel_->saveCurrentValue();
  setAside_.clear();
  for (const std::string& name : wordsOf(button.sets())) {
    VariableMap::Cursor cursor(*variables_);
    // The whole variable is kept for procedureEnded to put back. A name listed twice is no longer
    // found the second time, so it is set aside once.
    if (variables_->locateElementWithKey(IString(name), cursor)) {
      setAside_.push_back(variables_->elementAt(cursor));
      variables_->removeAt(cursor);
    }
  }
  runningName_ = procedure;
  partialLine_.clear();
  runningSince_ = std::chrono::steady_clock::now();
  running_ = std::make_unique<ProcedureCall>(IString(where.path), IString(button.arguments()),
                                             *variables_, !rexx_.trust);
  // This first poll can already end a procedure that is done, in which case running_ is empty on
  // return.
  pollProcedure(0);
}

int PanelHost::procedureDescriptor() const noexcept {
  return running_ ? running_->descriptor() : -1;
}

void PanelHost::pollProcedure(int timeoutMs) {
  if (!running_)
    return;
  // Text is joined to the unfinished line of the last poll. If "ab\ncd" arrives while the
  // procedure runs, "ab" is shown and "cd" waits; once it has ended, everything left is shown,
  // with or without a newline.
  std::string written = partialLine_ + running_->poll(timeoutMs);
  const std::size_t lineEnd = written.rfind('\n');
  if (running_->running()) { // a line shows once it is complete
    // The remainder must be copied before the next step cuts it off.
    partialLine_ = lineEnd == std::string::npos ? written : written.substr(lineEnd + 1);
    written.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
  }
  addMessages(written);
  if (running_->running()) {
    // The notice appears only where the status line is empty, so it does not replace another
    // message.
    if (std::chrono::steady_clock::now() - runningSince_ >= runningNoticeAfter && status_.empty())
      status_ = runningName_ + " is running: Esc stops it, Ctrl-C quits";
    return;
  }
  procedureEnded();
}

void PanelHost::finishProcedure() {
  // The loop ends because procedureEnded, called from the poll, resets running_.
  while (running_)
    pollProcedure(-1);
}

// Requires a running procedure. The unfinished line is shown here because no further poll will do
// it, and the reason must stay the same text that procedureEnded compares with to say "was
// stopped" and not "did not run".
void PanelHost::stopProcedure() {
  running_->stop("stopped with Esc");
  addMessages(partialLine_);
  partialLine_.clear();
  procedureEnded();
}

// Shared end of a procedure that finished, failed or was stopped. Results are collected before the
// call is destroyed, the variables set aside are merged back, and only then are the fields filled
// and drawn again.
void PanelHost::procedureEnded() {
  IString result;
  CapturedCall call = running_->finish(&result, variables_);
  running_.reset();
  const std::string& procedure = runningName_;
  // Success needs both: the call itself had no problem and the interpreter returned 0.
  const bool ran = call.problem.empty() && call.returned == 0;
  if (!call.problem.empty())
    status_ = procedure + " " + (call.problem == "stopped with Esc" ? "was " : "did not run: ") +
              call.problem + "; the fields are as they were";
  else if (call.returned != 0)
    status_ = procedure + " failed: " + rexxFailure(call.returned);
  else
    addMessages(procedure + " returned: " + printable(result.toStdString()));
  if (!ran)
    addMessages(status_);
  // What the procedure gave no word for keeps its value, and so does
  // everything when it did not run.
  for (XVariable& old : setAside_) {
    XVariable* now = variables_->find(old.name());
    if (!now)
      variables_->add(old);
    else if (!ran || now->value().length() == 0)
      now->setValue(old.value());
  }
  setAside_.clear();
  // Nothing typed is lost here, since runProcedure saved the fields into these variables before
  // the call. It has to follow the loop above, or fields would be filled while names are still
  // missing.
  panel_->restoreCurrentValue();
  redraw();
}

} // namespace scrpanel::tools::run
