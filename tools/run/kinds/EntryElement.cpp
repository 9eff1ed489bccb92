// SPDX-License-Identifier: MIT
#include "run/kinds/EntryElement.h"

#include "PanelPlacement.h"
#include "TextUnits.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace scrpanel::tools::run {

namespace {

std::optional<double> boundOf(XElement* element, const char* attribute) {
  std::optional<std::string> text = attributeOf(element, attribute);
  if (!text)
    return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  if (text->empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
    throw PanelError(described(element) + ": " + attribute + " '" + *text + "' is not a number");
  return value;
}

bool isPrintableAscii(unsigned char c) {
  return c >= 32 && c < 127;
}

// What a character of the value looks like in the field.
void appendShown(std::string* shown, std::string_view value, std::size_t at, std::size_t length,
                 bool password) {
  const unsigned char c = static_cast<unsigned char>(value[at]);
  if (password)
    *shown += '*';
  else if (length > 1)
    shown->append(value, at, length);
  else if (isPrintableAscii(c))
    *shown += static_cast<char>(c);
  else if (utf8Text() && c >= 0x80)
    *shown += "\xEF\xBF\xBD"; // a byte that is not UTF-8: the replacement character
  else
    *shown += '?';
}

} // namespace

struct EntryElement::Rules {
  bool bound;
  std::string name;
  std::string type;
  const EntryType* kind;
  EntryLimits limits;
  unsigned long width;

  explicit Rules(XElement* source) {
    std::optional<std::string> given = attributeOf(source, "name");
    bound = given.has_value();
    name = given.value_or("");
    type = attributeOf(source, "type").value_or("");
    limits.minimum = boundOf(source, "min");
    limits.maximum = boundOf(source, "max");
    if (limits.minimum && limits.maximum && *limits.minimum > *limits.maximum)
      throw PanelError(described(source) + ": min " + boundText(*limits.minimum) +
                       " is above max " + boundText(*limits.maximum));
    limits.minimumLength = wholeNumberOf(source, "minlen", 100000000);
    limits.maximumLength = wholeNumberOf(source, "maxlen", 100000000);
    if (limits.minimumLength >= 0 && limits.maximumLength >= 0 &&
        limits.minimumLength > limits.maximumLength)
      throw PanelError(described(source) + ": minlen " + std::to_string(limits.minimumLength) +
                       " is above maxlen " + std::to_string(limits.maximumLength));
    const long givenWidth = wholeNumberOf(source, "width", 1000);
    if (givenWidth == 0)
      throw PanelError(described(source) + ": width 0 leaves no room for the field");
    kind = entryTypeNamed(type);
    if (!kind)
      throw PanelError(described(source) + ": type '" + type + "' is not one of " +
                       entryTypeNames());
    width = entryCellWidth(givenWidth, limits.maximumLength, kind->defaultWidth);
  }
};

EntryElement::EntryElement(XElement* source) : EntryElement(source, Rules(source)) {}

EntryElement::EntryElement(XElement* source, const Rules& rules)
    : bound_(rules.bound), name_(rules.name), type_(rules.type), kind_(rules.kind),
      limits_(rules.limits), width_(rules.width),
      validator_(validatorFor(*rules.kind, rules.limits)) {
  copyElementInfo(source);
  value_ = elementText;
  cursor_ = value_.length();
}

EntryElement::~EntryElement() = default;

int EntryElement::getCurrentValue(IString* value) {
  *value = value_;
  return 1;
}

int EntryElement::setCurrentValue(IString value) {
  value_ = std::move(value);
  cursor_ = value_.length();
  firstShown_ = 0;
  return 1;
}

unsigned long EntryElement::cellWidth() {
  return width_;
}

void EntryElement::paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) {
  unsigned long caret = 0;
  const std::string shown = shownText(cell.columnSpan, &caret);
  const Look look =
      focused_ ? Look::focusedField : (cell.window->isEnabled() ? Look::field : Look::disabled);
  painter.text(y, x, shown, static_cast<int>(cell.columnSpan), look);
  if (focused_)
    painter.placeCursor(y, x + static_cast<int>(caret));
}

void EntryElement::focusSpan(const IMultiCellCanvas::Cell& cell, unsigned long* first,
                             unsigned long* last) {
  unsigned long caret = 0;
  shownText(cell.columnSpan, &caret);
  *first = *last = caret;
}

int EntryElement::setFocus() {
  focused_ = isEnabled();
  return focused_ ? 1 : 0;
}

int EntryElement::hasBlankRequiredFields() {
  // Blanks alone fill no required field either: a name of three spaces is
  // no name a script can use. The value is the element's own, so the one
  // look at `required` and at the value is made here.
  static const IString required("required");
  if (!isEnabled() || !attributeExists(required, 0))
    return 0;
  const std::string_view text(value_.data(), value_.length());
  return text.find_first_not_of(" \t") == std::string_view::npos ? 1 : 0;
}

void EntryElement::enable(int flag) {
  XElement::enable(flag);
  noteEnabled(flag != 0);
  if (!flag)
    focused_ = false;
}

void EntryElement::disable() {
  XElement::disable();
  noteEnabled(false);
  focused_ = false;
}

int EntryElement::processKeyboardEvent(IKeyboardEvent& event) {
  if (!isEnabled())
    return 0;
  refused_ = false;
  const std::size_t length = value_.length();
  const std::size_t at = std::min(cursor_, length);
  const auto cursorRange = IRange(static_cast<std::int32_t>(at), static_cast<std::int32_t>(at));
  const std::string_view text(value_.data(), length);
  const std::size_t before = previousCharacter(text, at);
  const std::size_t after = at < length ? at + characterLength(text, at) : at;
  // A character of several bytes goes as a whole: it is selected for the key.
  const IRange backOver =
      at - before > 1 ? IRange(static_cast<std::int32_t>(before), static_cast<std::int32_t>(at))
                      : cursorRange;
  const IRange forwardOver =
      after - at > 1 ? IRange(static_cast<std::int32_t>(at), static_cast<std::int32_t>(after))
                     : cursorRange;
  if (event.isCharacter() && (event.keyFlags() & IKeyboardEvent::ctrlFlag)) {
    switch (event.character() | 0x20) {
    case 'a':
      cursor_ = 0;
      return 1;
    case 'e':
      cursor_ = length;
      return 1;
    case 'u': { // clear: Backspace over the whole text selected
      IKeyboardEvent backSpace =
          IKeyboardEvent::forVirtualKey(event.window(), IKeyboardEvent::backSpace);
      edit(backSpace, IRange(0, static_cast<std::int32_t>(length)), 0);
      return 1;
    }
    case 'k': { // clear to the end: Delete over the rest selected
      IKeyboardEvent deleteKey =
          IKeyboardEvent::forVirtualKey(event.window(), IKeyboardEvent::deleteKey);
      edit(deleteKey, IRange(static_cast<std::int32_t>(at), static_cast<std::int32_t>(length)), at);
      return 1;
    }
    default:
      return 0;
    }
  }
  if (event.isVirtual()) {
    switch (event.virtualKey()) {
    case IKeyboardEvent::left:
      cursor_ = before;
      return 1;
    case IKeyboardEvent::right:
      cursor_ = after;
      return 1;
    case IKeyboardEvent::home:
      cursor_ = 0;
      return 1;
    case IKeyboardEvent::end:
      cursor_ = length;
      return 1;
    case IKeyboardEvent::backSpace:
      edit(event, backOver, before);
      return 1;
    case IKeyboardEvent::deleteKey:
      edit(event, forwardOver, at);
      return 1;
    default:
      return 0;
    }
  }
  if (event.isCharacter()) {
    const unsigned char c = event.character();
    if (c == 8) {
      edit(event, backOver, before);
      return 1;
    }
    if (c < 32 || c == 127) // other control characters are commands, not text
      return 0;
    edit(event, cursorRange, at + 1);
    return 1;
  }
  return 0;
}

int EntryElement::typeCharacter(std::string_view character) {
  if (!isEnabled() || character.empty())
    return 0;
  refused_ = false;
  bool beyondAscii = false;
  for (char c : character)
    beyondAscii |= static_cast<unsigned char>(c) >= 0x80;
  if (beyondAscii && utf8Text() && !kind_->anyCharacter) {
    refused_ = true;
    return 1;
  }
  // One key for each byte, at the places they go, all on one copy: the
  // character is taken only when the validator accepts every byte.
  IString text = value_;
  std::size_t at = std::min(cursor_, text.length());
  for (char c : character) {
    IKeyboardEvent key =
        IKeyboardEvent::fromParts(window(), IKeyboardEvent::characterFlag,
                                  static_cast<unsigned char>(c), IKeyboardEvent::noKey, 0);
    const auto here = static_cast<std::int32_t>(at);
    if (!validator_->dataIsValid(&text, key, 0, IRange(here, here))) {
      refused_ = true;
      return 1;
    }
    ++at;
  }
  if (!entryLengthAllowed(limits_, characterCount(std::string_view(text.data(), text.length())),
                          false)) {
    refused_ = true;
    return 1;
  }
  value_ = std::move(text);
  cursor_ = std::min(at, value_.length());
  return 1;
}

void EntryElement::edit(IKeyboardEvent& event, IRange selection, std::size_t cursorAfter) {
  IString text = value_;
  bool accepted = validator_->dataIsValid(&text, event, 0, selection) != 0 &&
                  entryLengthAllowed(
                      limits_, characterCount(std::string_view(text.data(), text.length())), false);
  refused_ = !accepted;
  if (!accepted)
    return;
  value_ = std::move(text);
  cursor_ = std::min(cursorAfter, value_.length());
}

std::string EntryElement::finishedProblem() {
  if (entryTakesValue(*kind_, limits_, *validator_, value_.toStdString()))
    return "";
  return "must be " + rule();
}

std::string EntryElement::rule() const {
  return entryRule(*kind_, limits_);
}

bool EntryElement::isFull() const {
  if (limits_.maximumLength < 0)
    return false;
  // Counted only as far as the limit, so that a long value given with --var
  // costs no more than the field's limit to judge.
  const std::string_view text(value_.data(), value_.length());
  const auto most = static_cast<std::size_t>(limits_.maximumLength);
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size() && count < most; at += characterLength(text, at))
    ++count;
  return count >= most;
}

unsigned long EntryElement::columnsAt(std::size_t at, bool firstShown) const {
  if (isPassword())
    return 1;
  const std::string_view text(value_.data(), value_.length());
  const int columns = characterColumns(text, at, characterLength(text, at));
  // A mark whose character is scrolled out of the field is drawn on a blank.
  return columns == 0 && firstShown ? 1 : static_cast<unsigned long>(columns);
}

int EntryElement::processMouseClickEvent(IMouseClickEvent&) {
  if (!isEnabled() || !window())
    return 0;
  // The cursor goes to the character drawn at the clicked column, or after
  // the text when the click is beyond it.
  const std::size_t length = value_.length();
  const std::string_view text(value_.data(), length);
  const unsigned long column = window()->pointerColumn();
  unsigned long used = 0;
  const std::size_t first = std::min(shownFrom_, length);
  std::size_t at = first;
  while (at < length) {
    const unsigned long columns = columnsAt(at, at == first);
    if (used + columns > column)
      break;
    used += columns;
    at += characterLength(text, at);
  }
  cursor_ = at;
  firstShown_ = std::min(firstShown_, shownFrom_);
  return 1;
}

std::string EntryElement::shownText(unsigned long width, unsigned long* cursorColumn) {
  const std::size_t length = value_.length();
  const std::string_view text(value_.data(), length);
  cursor_ = std::min(cursor_, length);
  *cursorColumn = 0;
  if (width == 0)
    return "";
  // With the focus, scroll only as far as the cursor needs, so the text does
  // not jump; without it, the field shows the beginning of its value.
  std::size_t first = 0;
  bool full = false;
  if (focused_) {
    firstShown_ = std::min(firstShown_, cursor_);
    // After the last character of a field that takes no more, nothing can
    // be typed: the cursor stands on that character rather than on a cell of
    // its own, so that a value as long as the field shows whole.
    full = cursor_ == length && length > 0 && isFull();
    const unsigned long atCursor =
        cursor_ < length ? std::max(columnsAt(cursor_, false), 1UL) : (full ? 0 : 1);
    // The first character shown is the earliest one from firstShown_ on from
    // which the text up to the cursor and the cursor's cell fit. It is looked
    // for back from the cursor, so that the cost is the field's width and not
    // the length of the value before it.
    std::size_t start = cursor_;
    unsigned long after = 0; // the columns from start up to the cursor
    while (start > firstShown_) {
      const std::size_t before = previousCharacter(text, start);
      if (before < firstShown_ || columnsAt(before, true) + after + atCursor > width)
        break;
      after += columnsAt(before, false);
      start = before;
    }
    firstShown_ = first = start;
  }
  shownFrom_ = first;
  std::string shown;
  shown.reserve(width);
  unsigned long used = 0;
  std::size_t at = first;
  unsigned long lastColumn = 0; // where the last character shown starts
  for (; at < length;) {
    const std::size_t bytes = characterLength(text, at);
    const unsigned long columns = columnsAt(at, at == first);
    if (used + columns > width)
      break;
    if (at == cursor_)
      *cursorColumn = used;
    lastColumn = used;
    appendShown(&shown, text, at, bytes, isPassword());
    used += columns;
    at += bytes;
  }
  if (cursor_ >= at)
    *cursorColumn = full && at == length ? lastColumn : std::min(used, width - 1);
  const char fill = isEnabled() ? '_' : ' ';
  shown.append(width - used, fill);
  return shown;
}

} // namespace scrpanel::tools::run
