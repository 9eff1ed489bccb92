// SPDX-License-Identifier: MIT
#include "run/HostElements.h"

#include "scrpanel/markup/Symbols.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace scrpanel::tools::run {

namespace {

// Quoted in the error that FieldValidator::make throws; a type added there belongs in this list
// too.
constexpr const char* typeNames =
    "alpha, alnum, integer, float, hex, HEX, hexlower, binary, ip, sna, password";

// Changes A to Z and leaves every other byte alone, whatever the locale.
std::string lowerCased(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

} // namespace

// Names an element in error messages: the element's name, followed by its name attribute in quotes
// if it has one.
std::string described(XElement* element) {
  std::string what = element->name().toStdString();
  if (std::optional<std::string> name = attributeOf(element, "name"))
    what += " '" + *name + "'";
  return what;
}

// Returns -1 for a missing attribute, which callers keep apart from a given 0. Only digits pass,
// so an empty text, a sign or a space throws PanelError, as does a number above `highest`.
long wholeNumberOf(XElement* element, const char* attribute, long highest) {
  std::optional<std::string> text = attributeOf(element, attribute);
  if (!text)
    return -1;
  long value = 0;
  bool valid = !text->empty() && text->size() <= 9;
  for (char c : *text) {
    if (c < '0' || c > '9') {
      valid = false;
      break;
    }
    value = value * 10 + (c - '0');
  }
  if (!valid || value > highest)
    throw PanelError(described(element) + ": " + attribute + " '" + *text +
                     "' is not a whole number from 0 to " + std::to_string(highest));
  return value;
}

namespace {

std::optional<double> boundOf(XElement* element, const char* attribute) {
  std::optional<std::string> text = attributeOf(element, attribute);
  if (!text)
    return std::nullopt;
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would otherwise
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  // An empty text needs its own test, because strtod stops at its end just as it does after a full
  // number. The end test refuses 5x, ERANGE refuses 1e999, and isfinite refuses inf and nan, which
  // strtod accepts.
  if (text->empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
    throw PanelError(described(element) + ": " + attribute + " '" + *text + "' is not a number");
  return value;
}

// %.15g writes 10 as 10 and not as 10.000000. The buffer has room to spare: a long result such as
// -1.23456789012345e-308 has 22 characters.
std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

bool isPrintableAscii(unsigned char c) {
  return c >= 32 && c < 127;
}

// The numeric validators test a range only when its bounds differ; a
// missing bound leaves that side open.
IDoubleRange valueRange(std::optional<double> minimum, std::optional<double> maximum) {
  // Equal bounds switch the range test off. With a minimum of 5 alone, the range below runs from 5
  // to infinity.
  if (!minimum && !maximum)
    return IDoubleRange(0, 0);
  const double infinity = std::numeric_limits<double>::infinity();
  return IDoubleRange(minimum.value_or(-infinity), maximum.value_or(infinity));
}

// A missing minimum arrives as -1 and becomes 0, while a missing maximum stays -1.
// EntryElement::Rules caps both at 100000000, so the casts lose nothing.
IRange lengthRange(long minimumLength, long maximumLength) {
  return IRange(static_cast<std::int32_t>(std::max(minimumLength, 0L)),
                static_cast<std::int32_t>(maximumLength)); // -1: no limit
}

} // namespace

// Keeps a missing attribute (nullopt) apart from one that is present but empty; ButtonElement
// relies on this to refuse an empty rexx.
std::optional<std::string> attributeOf(XElement* element, const char* name) {
  IString value;
  if (!element->attributeExists(IString(name), &value, 0))
    return std::nullopt;
  return value.toStdString();
}

// Works on a copy, so the element keeps its references and each call resolves them with the values
// of that moment. Without variables, a local map stands in for the null pointer.
std::string substituted(const IString& text, VariableMap* variables) {
  IString copy = text;
  VariableMap none(0);
  processSymbols(&copy, variables ? variables : &none);
  return copy.toStdString();
}

// --- Labels and groups ------------------------------------------------------

TextElement::TextElement(XElement* source)
    : isText_(lowerCased(source->name().toStdString()) == "text") {
  copyElementInfo(source);
}

unsigned long TextElement::cellWidth() {
  const unsigned long width = substituted(elementText, variables).size();
  // A text element with nothing to show still takes one column; other elements made from this
  // class report 0.
  return width == 0 && isText_ ? 1 : width;
}

void TextElement::enable(int flag) {
  XElement::enable(flag);
  noteEnabled(flag != 0);
}

void TextElement::disable() {
  XElement::disable();
  noteEnabled(false);
}

GroupElement::GroupElement(XElement* source) : XCompoundElement(source) {}

unsigned long GroupElement::cellWidth() {
  return substituted(elementText, variables).size();
}

// Hands the call to each direct child; a child that is itself a GroupElement hands it on to its
// own. The children's results are not looked at, and the same holds for restoring and resetting.
int GroupElement::saveCurrentValue() {
  for (XElement* child : children)
    child->saveCurrentValue();
  return 1;
}

int GroupElement::restoreCurrentValue() {
  for (XElement* child : children)
    child->restoreCurrentValue();
  return 1;
}

int GroupElement::resetCurrentValue() {
  for (XElement* child : children)
    child->resetCurrentValue();
  return 1;
}

void GroupElement::enable(int flag) {
  XCompoundElement::enable(flag);
  noteEnabled(flag != 0);
}

void GroupElement::disable() {
  XCompoundElement::disable();
  noteEnabled(false);
}

// Resolved anew on each call. A missing title and one that resolves to nothing both give an empty
// string.
std::string PanelElement::title() {
  std::optional<std::string> title = attributeOf(this, "title");
  return title ? substituted(IString(*title), variables) : std::string();
}

// --- Validators ---------------------------------------------------------------

FieldValidator::FieldValidator(const std::string& type, std::optional<double> minimum,
                               std::optional<double> maximum, long minimumLength,
                               long maximumLength)
    : kind_(make(type, minimum, maximum, minimumLength, maximumLength)) {}

// The numeric kinds get the value range, and the untyped, alpha and alnum kinds the length range.
// The password, ip and sna kinds get neither, so EntryElement::lengthAllowed is what applies
// minlen and maxlen to them and to the numbers. The names are compared exactly: hex and HEX are
// different types. in_place_type builds the validator directly inside the variant.
FieldValidator::Kinds FieldValidator::make(const std::string& type, std::optional<double> minimum,
                                           std::optional<double> maximum, long minimumLength,
                                           long maximumLength) {
  using std::in_place_type;
  const IDoubleRange values = valueRange(minimum, maximum);
  const IRange lengths = lengthRange(minimumLength, maximumLength);
  if (type.empty())
    return Kinds(in_place_type<IDataValidator>, IString(), lengths);
  if (type == "alpha")
    return Kinds(in_place_type<IAlphabeticDataValidator>, lengths);
  if (type == "alnum")
    return Kinds(in_place_type<IAlphanumericDataValidator>, lengths);
  if (type == "password")
    return Kinds(in_place_type<IPasswordDataValidator>);
  if (type == "integer")
    return Kinds(in_place_type<IIntegerDataValidator>, values);
  if (type == "float")
    return Kinds(in_place_type<IFloatDataValidator>, values);
  if (type == "hex")
    return Kinds(in_place_type<IHexDataValidator>, values);
  if (type == "HEX")
    return Kinds(in_place_type<IUppercaseHexDataValidator>, values, 0);
  if (type == "hexlower")
    return Kinds(in_place_type<ILowercaseHexDataValidator>, values, 0);
  if (type == "binary")
    return Kinds(in_place_type<IBinaryDataValidator>, values);
  if (type == "ip")
    return Kinds(in_place_type<ITcpipDataValidator>);
  if (type == "sna")
    return Kinds(in_place_type<ISnaDataValidator>);
  // The element is not known here; the EntryElement constructor catches this error and puts the
  // element's description in front.
  throw PanelError("type '" + type + "' is not one of " + typeNames);
}

// The reference points into this object's own variant, so it must not outlive the FieldValidator.
// The lambda's return type gives all alternatives the common base that std::visit needs.
IDataValidator& FieldValidator::get() {
  return std::visit([](auto& validator) -> IDataValidator& { return validator; }, kind_);
}

// --- Entry fields ---------------------------------------------------------------

struct EntryElement::Rules {
  // True when the name attribute is present, even if it is empty.
  bool bound;
  std::string name;
  std::string type;
  std::optional<double> minimum, maximum;
  // -1 where the attribute is missing.
  long minimumLength, maximumLength;
  unsigned long width;

  // Reads and checks all the attributes before the element's members are set, so a bad panel
  // throws before any EntryElement exists.
  explicit Rules(XElement* source) {
    std::optional<std::string> given = attributeOf(source, "name");
    bound = given.has_value();
    name = given.value_or("");
    type = attributeOf(source, "type").value_or("");
    minimum = boundOf(source, "min");
    maximum = boundOf(source, "max");
    if (minimum && maximum && *minimum > *maximum)
      throw PanelError(described(source) + ": min " + number(*minimum) + " is above max " +
                       number(*maximum));
    minimumLength = wholeNumberOf(source, "minlen", 100000000);
    maximumLength = wholeNumberOf(source, "maxlen", 100000000);
    // A missing limit is -1 and must be ruled out first: minlen 5 without maxlen would otherwise
    // compare as 5 above -1.
    if (minimumLength >= 0 && maximumLength >= 0 && minimumLength > maximumLength)
      throw PanelError(described(source) + ": minlen " + std::to_string(minimumLength) +
                       " is above maxlen " + std::to_string(maximumLength));
    const long given_width = wholeNumberOf(source, "width", 1000);
    if (given_width == 0)
      throw PanelError(described(source) + ": width 0 leaves no room for the field");
    // Comes last because defaultWidth reads type and maximumLength.
    width = given_width > 0 ? given_width : defaultWidth();
  }

  // The first match wins. maxlen 60 gives 40 and maxlen 8 gives 8, whatever the type; maxlen 0
  // falls through to the type's width, so the field keeps a visible cell.
  unsigned long defaultWidth() const {
    if (maximumLength > 0)
      return std::min(maximumLength, 40L);
    // The length of 255.255.255.255.
    if (type == "ip")
      return 15;
    if (type == "sna")
      return 8;
    if (type == "integer" || type == "float")
      return 10;
    return 20;
  }
};

// The temporary Rules lives until the other constructor has finished, so that one may hold it by
// reference and copy from it.
EntryElement::EntryElement(XElement* source) : EntryElement(source, Rules(source)) {}

EntryElement::EntryElement(XElement* source, const Rules& rules)
    : bound_(rules.bound), name_(rules.name), type_(rules.type), minimum_(rules.minimum),
      maximum_(rules.maximum), minimumLength_(rules.minimumLength),
      maximumLength_(rules.maximumLength), width_(rules.width), validator_([&] {
        // The lambda runs at once, inside the initialiser list, so that the validator's error can
        // be caught and told with the element's description. It reads `rules` and not the members,
        // so it does not depend on their order of initialisation.
        try {
          return FieldValidator(rules.type, rules.minimum, rules.maximum, rules.minimumLength,
                                rules.maximumLength);
        } catch (const PanelError& error) {
          throw PanelError(described(source) + ": " + error.what());
        }
      }()) {
  copyElementInfo(source);
  // elementText must have been copied from the source by now, since the first value is taken from
  // it.
  value_ = elementText;
  cursor_ = value_.length();
}

EntryElement::~EntryElement() = default;

int EntryElement::getCurrentValue(IString* value) {
  *value = value_;
  return 1;
}

// Stores the value without judging it; finishedProblem does that later. The view goes back to the
// start, and shownText then scrolls as far as the cursor at the end needs.
int EntryElement::setCurrentValue(IString value) {
  value_ = std::move(value);
  cursor_ = value_.length();
  firstShown_ = 0;
  return 1;
}

void EntryElement::draw(IMultiCellCanvas* canvas, unsigned long windowId, unsigned long,
                        unsigned long column, unsigned long row, unsigned long columnSpan,
                        unsigned long rowSpan) {
  setStartingColumn(column);
  setStartingRow(row);
  window_ = new EntryWindow(windowId, canvas, this);
  addWindow(window_);
  canvas->addToCell(window_, column, row, columnSpan, rowSpan);
}

void EntryElement::erase(IMultiCellCanvas* canvas) {
  XElement::erase(canvas);
  // Drops the pointer that draw() stored, so the field has no window until it is drawn again.
  window_ = nullptr;
}

unsigned long EntryElement::cellWidth() {
  return width_;
}

// Returns 1 if the field took the focus. A disabled field returns 0 and also gives up a focus it
// had.
int EntryElement::setFocus() {
  focused_ = isEnabled();
  return focused_ ? 1 : 0;
}

// A disabled field cannot be filled in, so it does not count as blank.
int EntryElement::hasBlankRequiredFields() {
  return isEnabled() ? XElement::hasBlankRequiredFields() : 0;
}

void EntryElement::enable(int flag) {
  XElement::enable(flag);
  noteEnabled(flag != 0);
  // Disabling takes the focus away; enabling does not give it back.
  if (!flag)
    focused_ = false;
}

void EntryElement::disable() {
  XElement::disable();
  noteEnabled(false);
  focused_ = false;
}

// Returns 1 when the key belongs to the field, even if the edit was refused, and 0 when the caller
// may use it for something else. refused_ is cleared first, so it speaks of the latest key alone.
int EntryElement::processKeyboardEvent(IKeyboardEvent& event) {
  if (!isEnabled())
    return 0;
  refused_ = false;
  const std::size_t length = value_.length();
  const std::size_t at = std::min(cursor_, length);
  // An empty range at the cursor: nothing is selected, and the validator learns where the key
  // applies.
  const auto cursorRange = IRange(static_cast<std::int32_t>(at), static_cast<std::int32_t>(at));
  if (event.isCharacter() && (event.keyFlags() & IKeyboardEvent::ctrlFlag)) {
    // Setting this bit turns a capital letter into its small one, so Ctrl+U works with Shift or
    // Caps Lock too.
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
      // With the cursor at 3 in abcdef the selection is 3 to 6. Like each change by key, it goes
      // through edit(), so the validator can refuse it.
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
      cursor_ = at > 0 ? at - 1 : 0;
      return 1;
    case IKeyboardEvent::right:
      cursor_ = std::min(at + 1, length);
      return 1;
    case IKeyboardEvent::home:
      cursor_ = 0;
      return 1;
    case IKeyboardEvent::end:
      cursor_ = length;
      return 1;
    case IKeyboardEvent::backSpace:
      edit(event, cursorRange, at > 0 ? at - 1 : 0);
      return 1;
    case IKeyboardEvent::deleteKey:
      edit(event, cursorRange, at);
      return 1;
    default:
      return 0;
    }
  }
  if (event.isCharacter()) {
    const unsigned char c = event.character();
    // Backspace can also arrive as character 8; it must be caught before the test for control
    // characters below.
    if (c == 8) {
      edit(event, cursorRange, at > 0 ? at - 1 : 0);
      return 1;
    }
    if (c < 32 || c == 127) // other control characters are commands, not text
      return 0;
    edit(event, cursorRange, at + 1);
    return 1;
  }
  return 0;
}

// The validator applies the key to a copy, so a refused key leaves value_ and cursor_ as they
// were. The length is tested afterwards, because only then is `text` the new text. The 0 marks
// text still being typed, where finishedProblem passes 1.
void EntryElement::edit(IKeyboardEvent& event, IRange selection, std::size_t cursorAfter) {
  IString text = value_;
  bool accepted = validator_.get().dataIsValid(&text, event, 0, selection) != 0 &&
                  lengthAllowed(text.length(), false);
  refused_ = !accepted;
  if (!accepted)
    return;
  value_ = std::move(text);
  // Keeps the cursor inside the text if the new text is shorter than the caller expected.
  cursor_ = std::min(cursorAfter, value_.length());
}

// The minimum counts only when strict: with minlen 5, the first typed character would otherwise be
// refused. The test for -1 comes before the cast, which would turn a missing minimum into a huge
// one.
bool EntryElement::lengthAllowed(std::size_t length, bool strict) const {
  if (maximumLength_ >= 0 && length > static_cast<std::size_t>(maximumLength_))
    return false;
  return !(strict && minimumLength_ >= 0 && length < static_cast<std::size_t>(minimumLength_));
}

// An empty result means no problem. A blank field passes even with minlen 3, since blanks are the
// matter of hasBlankRequiredFields. The check runs on a copy, so value_ stays as typed whatever
// the validator does to the text.
std::string EntryElement::finishedProblem() {
  const std::size_t length = value_.length();
  if (length == 0)
    return "";
  IString text = value_;
  // A cursor movement judges the text as it stands.
  IKeyboardEvent unchanged = IKeyboardEvent::forVirtualKey(window_, IKeyboardEvent::right);
  const auto end = static_cast<std::int32_t>(length);
  if (validator_.get().dataIsValid(&text, unchanged, 1, IRange(end, end)) &&
      lengthAllowed(length, true))
    return "";
  return "must be " + rule();
}

// Words the limits for finishedProblem. An integer with min 1, max 10 and maxlen 2 reads: a whole
// number from 1 to 10, at most 2 characters. A password has no kind of its own and is described by
// its lengths, or as any text.
std::string EntryElement::rule() const {
  std::string kind;
  std::string range;
  if (minimum_ && maximum_)
    range = " from " + number(*minimum_) + " to " + number(*maximum_);
  else if (minimum_)
    range = " of at least " + number(*minimum_);
  else if (maximum_)
    range = " of at most " + number(*maximum_);
  if (type_ == "alpha")
    kind = "letters only";
  else if (type_ == "alnum")
    kind = "letters and digits only";
  else if (type_ == "integer")
    kind = "a whole number" + range;
  else if (type_ == "float")
    kind = "a number" + range;
  else if (type_ == "hex")
    kind = "a hexadecimal number (0-9, A-F, a-f)" + range;
  else if (type_ == "HEX")
    kind = "a hexadecimal number in capitals (0-9, A-F)" + range;
  else if (type_ == "hexlower")
    kind = "a hexadecimal number in small letters (0-9, a-f)" + range;
  else if (type_ == "binary")
    kind = "a binary number (0 and 1)" + range;
  else if (type_ == "ip")
    kind = "an IP address such as 192.168.1.20";
  else if (type_ == "sna")
    kind = "an SNA name (up to 8 letters, digits, @ # $, not starting with a digit)";

  std::string length;
  if (minimumLength_ >= 0 && maximumLength_ >= 0)
    length = minimumLength_ == maximumLength_
                 ? "exactly " + std::to_string(minimumLength_) + " characters"
                 : std::to_string(minimumLength_) + " to " + std::to_string(maximumLength_) +
                       " characters";
  else if (minimumLength_ >= 0)
    length = "at least " + std::to_string(minimumLength_) + " characters";
  else if (maximumLength_ >= 0)
    length = "at most " + std::to_string(maximumLength_) + " characters";

  if (kind.empty())
    return length.empty() ? "any text" : length;
  return length.empty() ? kind : kind + ", " + length;
}

// Returns exactly `width` characters, with the cursor's column among them. firstShown_ is kept
// between calls, which is what makes the scrolling steady.
std::string EntryElement::shownText(unsigned long width, unsigned long* cursorColumn) {
  const std::size_t length = value_.length();
  cursor_ = std::min(cursor_, length);
  if (width == 0) {
    *cursorColumn = 0;
    return "";
  }
  // Scroll only as far as the cursor needs, so the text does not jump.
  if (cursor_ < firstShown_)
    firstShown_ = cursor_;
  // With width 10 and the cursor at 10, just after ten characters, the view starts at 1 and the
  // cursor stands in column 9, on a fill character.
  if (cursor_ >= firstShown_ + width)
    firstShown_ = cursor_ - width + 1;
  firstShown_ = std::min(firstShown_, length);
  std::string shown;
  shown.reserve(width);
  const char fill = isEnabled() ? '_' : ' ';
  // One column for each byte, so that cursorColumn fits what is shown; a byte outside printable
  // ASCII becomes '?'. The password test comes first, so no byte of a password is shown.
  for (std::size_t i = firstShown_; i < firstShown_ + width; ++i) {
    if (i >= length)
      shown += fill;
    else if (isPassword())
      shown += '*';
    else
      shown += isPrintableAscii(value_.data()[i]) ? value_.data()[i] : '?';
  }
  *cursorColumn = cursor_ - firstShown_;
  return shown;
}

// --- Buttons ------------------------------------------------------------------------

ButtonElement::ButtonElement(XElement* source, ButtonListener* listener) : listener_(listener) {
  // Must come before the reads below, which look up the attributes on this element and not on
  // `source`.
  copyElementInfo(source);
  if (std::optional<std::string> action = attributeOf(this, "action")) {
    if (*action == "ok")
      action_ = Action::ok;
    else if (*action == "cancel")
      action_ = Action::cancel;
    else
      throw PanelError(described(this) + ": action '" + *action + "' is not ok or cancel");
  }
  procedure_ = attributeOf(this, "rexx").value_or("");
  arguments_ = attributeOf(this, "args").value_or("");
  sets_ = attributeOf(this, "sets").value_or("");
  // enable and disable stay optional, so a missing attribute differs from an empty one; for args
  // and sets the two are the same.
  enables_ = attributeOf(this, "enable");
  disables_ = attributeOf(this, "disable");
  // procedure_ is empty both without rexx and with an empty one, so the attribute is read again to
  // refuse just the second.
  if (std::optional<std::string> given = attributeOf(this, "rexx"); given && given->empty())
    throw PanelError(described(this) + ": rexx names no procedure");
}

// The element's own text wins, then the action, then the procedure's name. A button with action ok
// and a procedure but no text therefore shows OK.
std::string ButtonElement::caption() {
  std::string shown = substituted(elementText, variables);
  if (!shown.empty())
    return shown;
  switch (action_) {
  case Action::ok:
    return "OK";
  case Action::cancel:
    return "Cancel";
  default:
    return procedure_.empty() ? "Button" : procedure_;
  }
}

// An OK button takes 6 columns.
unsigned long ButtonElement::cellWidth() {
  return caption().size() + 4; // "[ " and " ]"
}

void ButtonElement::draw(IMultiCellCanvas* canvas, unsigned long windowId, unsigned long,
                         unsigned long column, unsigned long row, unsigned long columnSpan,
                         unsigned long rowSpan) {
  setStartingColumn(column);
  setStartingRow(row);
  windowId_ = windowId;
  window_ = new ButtonWindow(windowId, canvas, this);
  addWindow(window_);
  canvas->addToCell(window_, column, row, columnSpan, rowSpan);
}

void ButtonElement::erase(IMultiCellCanvas* canvas) {
  XElement::erase(canvas);
  window_ = nullptr;
}

int ButtonElement::processKeyboardEvent(IKeyboardEvent& event) {
  if (!isEnabled())
    return 0;
  const bool enter = event.isVirtual() && (event.virtualKey() == IKeyboardEvent::newLine ||
                                           event.virtualKey() == IKeyboardEvent::enter);
  // Ctrl+Space does not press the button.
  const bool space = event.isCharacter() && !(event.keyFlags() & IKeyboardEvent::ctrlFlag) &&
                     event.character() == ' ';
  return enter || space ? press() : 0;
}

// The second way to press(), with the same test for a disabled button as the keyboard.
int ButtonElement::processCommandEvent(ICommandEvent&) {
  return isEnabled() ? press() : 0;
}

// The button carries out nothing itself: the listener gets the button and acts on it. listener_ is
// used without a null test, so it must be set and must live as long as the button can be pressed.
int ButtonElement::press() {
  listener_->buttonPressed(*this);
  return 1;
}

int ButtonElement::setFocus() {
  focused_ = isEnabled();
  return focused_ ? 1 : 0;
}

int ButtonElement::setDefault() {
  default_ = true;
  return 1;
}

void ButtonElement::enable(int flag) {
  XElement::enable(flag);
  noteEnabled(flag != 0);
  // As with entry fields, a disabled button loses the focus, and enabling it does not bring the
  // focus back.
  if (!flag)
    focused_ = false;
}

void ButtonElement::disable() {
  XElement::disable();
  noteEnabled(false);
  focused_ = false;
}

} // namespace scrpanel::tools::run
