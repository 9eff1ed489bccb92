// SPDX-License-Identifier: MIT
// The element kinds `scrpanel run` makes of a panel file, and the windows
// they put on the canvas. The vocabulary (tag names in any letter case):
//
//   panel   the panel; `title` is shown in its frame
//   text    a label showing its text (any tag the vocabulary lacks is
//           shown the same way)
//   entry   an entry field whose text is its first value: `name` binds it to
//           a variable, `width` is its size on screen, `required` makes a
//           blank value a mistake, `type` chooses its validator (alpha,
//           alnum, integer, float, hex, HEX, hexlower, binary, ip, sna,
//           password), `min`/`max` bound the value of a number and
//           `minlen`/`maxlen` the length of any entry
//   button  `action=ok` or `action=cancel`; `rexx=PROCEDURE` with `args`, the
//           argument specification, and `sets`, the names its result gives
//           values to (a name the result has no word for keeps its value);
//           `enable=GROUP` or `disable=GROUP`
//   group   holds other elements, so that enabling or disabling it reaches
//           them all
//
// Every element may carry `row` and `col` (its cell, from 1), `group=NAME`
// (what enable=, disable= and --enable/--disable match through doAction)
// and `disabled` (disabled from the start). A disabled field takes no focus
// and is neither required nor judged.
#ifndef SCRPANEL_TOOLS_RUN_HOSTELEMENTS_H
#define SCRPANEL_TOOLS_RUN_HOSTELEMENTS_H

#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IEvents.h"
#include "scrpanel/platform/IMultiCellCanvas.h"
#include "scrpanel/validate/CharsetValidators.h"
#include "scrpanel/validate/NetworkValidators.h"
#include "scrpanel/validate/NumericValidators.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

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
// The attribute as a whole number from 0 to `highest`, or -1 when the
// element lacks it; throws PanelError for any other value.
long wholeNumberOf(XElement* element, const char* attribute, long highest);
// How mistakes name an element: "entry 'city'", or "entry" without a name.
std::string described(XElement* element);

// What layout and focus ask of every kind.
class HostElement {
public:
  // Columns the element's cell spans; 0 when it shows nothing and takes no
  // row of its own.
  virtual unsigned long cellWidth() = 0;
  virtual ~HostElement() = default;
  // Whether enable and disable left the element enabled. A window made
  // later starts enabled, so the host disables it again after a redraw.
  bool isEnabled() const noexcept { return enabled_; }

protected:
  HostElement() = default;
  void noteEnabled(bool enabled) noexcept { enabled_ = enabled; }

private:
  bool enabled_ = true;
};

// A label, and every tag the vocabulary lacks: the library's own drawing.
class TextElement : public XElement, public HostElement {
public:
  // Takes name, text, attributes and variable map of source.
  explicit TextElement(XElement* source);
  unsigned long cellWidth() override;
  void enable(int flag) override;
  void disable() override;

private:
  // An unknown tag that shows no text takes no row; a text always does.
  bool isText_;
};

// A panel, a group, or an unknown tag that encloses other elements. It binds
// no value of its own: save, restore and reset reach its children only, so a
// panel's `name` never turns into a variable that restore would first save
// the fields into.
class GroupElement : public XCompoundElement, public HostElement {
public:
  explicit GroupElement(XElement* source);
  unsigned long cellWidth() override;
  int saveCurrentValue() override;
  int restoreCurrentValue() override;
  int resetCurrentValue() override;
  void enable(int flag) override;
  void disable() override;
};

class PanelElement : public GroupElement {
public:
  using GroupElement::GroupElement;
  // The `title` attribute, resolved.
  std::string title();
};

// An entry type's validator, held by value, so that each is destroyed as
// its own class (the validators have no virtual destructor).
class FieldValidator {
public:
  // Throws PanelError for an unknown type or a bad bound.
  FieldValidator(const std::string& type, std::optional<double> minimum,
                 std::optional<double> maximum, long minimumLength, long maximumLength);
  IDataValidator& get();

private:
  using Kinds =
      std::variant<IDataValidator, IAlphabeticDataValidator, IAlphanumericDataValidator,
                   IPasswordDataValidator, IIntegerDataValidator, IFloatDataValidator,
                   IHexDataValidator, IUppercaseHexDataValidator, ILowercaseHexDataValidator,
                   IBinaryDataValidator, ITcpipDataValidator, ISnaDataValidator>;
  static Kinds make(const std::string& type, std::optional<double> minimum,
                    std::optional<double> maximum, long minimumLength, long maximumLength);
  Kinds kind_;
};

class EntryElement;
class ButtonElement;

// The window of an entry field; what it shows comes from its element.
class EntryWindow : public IWindow {
public:
  EntryWindow(unsigned long id, IWindow* canvas, EntryElement* entry)
      : IWindow(id, canvas, canvas), entry_(entry) {}
  EntryElement* entry() const noexcept { return entry_; }

private:
  EntryElement* entry_;
};

class ButtonWindow : public IWindow {
public:
  ButtonWindow(unsigned long id, IWindow* canvas, ButtonElement* button)
      : IWindow(id, canvas, canvas), button_(button) {}
  ButtonElement* button() const noexcept { return button_; }

private:
  ButtonElement* button_;
};

class EntryElement : public XElement, public HostElement {
public:
  // Reads the entry's attributes; throws PanelError for a bad one.
  explicit EntryElement(XElement* source);
  ~EntryElement() override;

  // The value lives in the field, not in the element's text.
  int getCurrentValue(IString* value) override;
  int setCurrentValue(IString value) override;
  // Places the field's window; no label, since the text is the value.
  void draw(IMultiCellCanvas* canvas, unsigned long windowId, unsigned long reserved,
            unsigned long column, unsigned long row, unsigned long columnSpan,
            unsigned long rowSpan) override;
  void erase(IMultiCellCanvas* canvas) override;
  // Typed characters, Backspace, Delete, Ctrl-U (clear) and Ctrl-K (clear
  // to the end) go through the validator; Left, Right, Home, End, Ctrl-A and
  // Ctrl-E move the cursor. 1 for every such key, refused or not (see
  // lastKeyRefused); 0 for any other key and while disabled.
  int processKeyboardEvent(IKeyboardEvent& event) override;
  // 1 when the field can take the focus (it is enabled), which it then has.
  int setFocus() override;
  // A disabled field is not asked for.
  int hasBlankRequiredFields() override;
  void enable(int flag) override;
  void disable() override;
  unsigned long cellWidth() override;

  void clearFocus() noexcept { focused_ = false; }
  bool hasFocus() const noexcept { return focused_; }
  bool lastKeyRefused() const noexcept { return refused_; }
  bool isPassword() const noexcept { return type_ == "password"; }
  // Whether the entry has a `name`, and what it is ("" when it has none).
  bool isBound() const noexcept { return bound_; }
  const std::string& fieldName() const noexcept { return name_; }
  const IString& value() const noexcept { return value_; }
  std::size_t cursor() const noexcept { return cursor_; }
  // The field's window while it is drawn, else 0.
  IWindow* window() const noexcept { return window_; }

  // Judges the whole value as a finished entry (the validator under strict,
  // and minlen/maxlen): "" when it passes, else what it must be ("must be a
  // whole number from 1 to 99999"). An empty value passes; the required
  // check is the one for it.
  std::string finishedProblem();
  // What values the field takes, for a refused key: "letters only, at most 8
  // characters".
  std::string rule() const;

  // The field as it is shown in `width` columns: the part of the value
  // around the cursor (asterisks for a password, '?' for a byte that is not
  // printable ASCII), filled with '_' (blanks while disabled). *cursorColumn
  // is the cursor's column in it, from 0.
  std::string shownText(unsigned long width, unsigned long* cursorColumn);

private:
  struct Rules;
  EntryElement(XElement* source, const Rules& rules);
  // Judges the key on a copy of the value; takes the new text when the
  // validator and the length limits accept it.
  void edit(IKeyboardEvent& event, IRange selection, std::size_t cursorAfter);
  bool lengthAllowed(std::size_t length, bool strict) const;

  bool bound_;
  std::string name_;
  std::string type_;
  std::optional<double> minimum_, maximum_;
  long minimumLength_ = -1, maximumLength_ = -1; // -1 when not given
  unsigned long width_;
  FieldValidator validator_;
  IString value_;
  std::size_t cursor_ = 0;
  std::size_t firstShown_ = 0;
  bool focused_ = false;
  bool refused_ = false;
  EntryWindow* window_ = nullptr;
};

// Who performs what a button stands for.
class ButtonListener {
public:
  virtual void buttonPressed(ButtonElement& button) = 0;

protected:
  ~ButtonListener() = default;
};

class ButtonElement : public XElement, public HostElement {
public:
  enum class Action { none, ok, cancel };

  // Reads the button's attributes; throws PanelError for a bad one.
  ButtonElement(XElement* source, ButtonListener* listener);

  void draw(IMultiCellCanvas* canvas, unsigned long windowId, unsigned long reserved,
            unsigned long column, unsigned long row, unsigned long columnSpan,
            unsigned long rowSpan) override;
  // Enter and the space bar press the button.
  int processKeyboardEvent(IKeyboardEvent& event) override;
  // A command for the button's window presses it.
  int processCommandEvent(ICommandEvent& event) override;
  int setFocus() override;
  // Marks the button that F10 presses.
  int setDefault() override;
  void enable(int flag) override;
  void disable() override;
  unsigned long cellWidth() override;

  void clearFocus() noexcept { focused_ = false; }
  bool hasFocus() const noexcept { return focused_; }
  bool isDefault() const noexcept { return default_; }
  Action action() const noexcept { return action_; }
  // The caption: the text resolved, else a word for the action.
  std::string caption();
  const std::string& procedure() const noexcept { return procedure_; }
  const std::string& arguments() const noexcept { return arguments_; }
  const std::string& sets() const noexcept { return sets_; }
  const std::optional<std::string>& enables() const noexcept { return enables_; }
  const std::optional<std::string>& disables() const noexcept { return disables_; }
  unsigned long windowId() const noexcept { return windowId_; }
  // The button's window while it is drawn, else 0.
  IWindow* window() const noexcept { return window_; }
  void erase(IMultiCellCanvas* canvas) override;

private:
  int press();

  ButtonListener* listener_;
  Action action_ = Action::none;
  std::string procedure_, arguments_, sets_;
  std::optional<std::string> enables_, disables_;
  bool focused_ = false;
  bool default_ = false;
  unsigned long windowId_ = 0;
  ButtonWindow* window_ = nullptr;
};

} // namespace scrpanel::tools::run

#endif
