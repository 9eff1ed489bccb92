// SPDX-License-Identifier: MIT
// `entry`: an entry field whose text is its first value. `name` binds it to
// a variable, `width` is its size on screen, `required` makes a blank value a
// mistake, `type` chooses its validator (the rows of EntryTypes.h),
// `min`/`max` bound the value of a number and `minlen`/`maxlen` the length
// of any entry.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_ENTRYELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_ENTRYELEMENT_H

#include "EntryTypes.h"
#include "run/kinds/WindowedElement.h"
#include "scrpanel/platform/IEvents.h"

#include <string>
#include <string_view>

namespace scrpanel::tools::run {

class EntryElement : public WindowedElement {
public:
  // Reads the entry's attributes; throws PanelError for a bad one.
  explicit EntryElement(XElement* source);
  ~EntryElement() override;

  // The value lives in the field, not in the element's text.
  int getCurrentValue(IString* value) override;
  int setCurrentValue(IString value) override;
  // Places the field's window; no label, since the text is the value.
  // Typed characters, Backspace, Delete, Ctrl-U (clear) and Ctrl-K (clear
  // to the end) go through the validator; Left, Right, Home, End, Ctrl-A and
  // Ctrl-E move the cursor. 1 for every such key, refused or not (see
  // lastKeyRefused); 0 for any other key and while disabled.
  int processKeyboardEvent(IKeyboardEvent& event) override;
  // A click puts the cursor at the clicked character.
  int processMouseClickEvent(IMouseClickEvent& event) override;
  // A typed character of several bytes (one UTF-8 sequence): taken as a
  // whole when the field's type takes characters beyond ASCII and the
  // validator accepts each of its bytes as a key at its place, else refused.
  // 1 when the field took or refused it; 0 while disabled.
  int typeCharacter(std::string_view character);
  // 1 when the field can take the focus (it is enabled), which it then has.
  int setFocus() override;
  // A disabled field is not asked for.
  int hasBlankRequiredFields() override;
  void enable(int flag) override;
  void disable() override;

  unsigned long cellWidth() override;
  // The shown part of the value, the cursor placed while it has the focus.
  void paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) override;
  bool takesFocus() const override { return true; }
  void clearFocus() noexcept override { focused_ = false; }
  // The cursor's column.
  void focusSpan(const IMultiCellCanvas::Cell& cell, unsigned long* first,
                 unsigned long* last) override;

  bool holdsValue() const override { return true; }
  const std::string* valueName() const override { return bound_ ? &name_ : nullptr; }

  bool hasFocus() const noexcept { return focused_; }
  bool lastKeyRefused() const noexcept { return refused_; }
  bool isPassword() const noexcept { return type_ == "password"; }
  // Whether its type takes characters beyond ASCII.
  bool takesAnyCharacter() const noexcept { return kind_->anyCharacter; }
  // Whether the entry has a `name`, and what it is ("" when it has none).
  bool isBound() const noexcept { return bound_; }
  const std::string& fieldName() const noexcept { return name_; }
  const IString& value() const noexcept { return value_; }
  std::size_t cursor() const noexcept { return cursor_; }

  // Judges the whole value as a finished entry (the validator under strict,
  // and minlen/maxlen): "" when it passes, else what it must be ("must be a
  // whole number from 1 to 99999"). An empty value passes; the required
  // check is the one for it.
  std::string finishedProblem() override;
  // What values the field takes, for a refused key: "letters only, at most 8
  // characters".
  std::string rule() const;

  // The field as it is shown in `width` columns: with the focus, the part of
  // the value around the cursor, else its beginning (an asterisk for each
  // character of a password, '?' for a control character, the replacement
  // character for a byte that is not UTF-8 in UTF-8 text), filled with '_'
  // (blanks while disabled). *cursorColumn is the cursor's column in it,
  // from 0.
  std::string shownText(unsigned long width, unsigned long* cursorColumn);

private:
  struct Rules;
  EntryElement(XElement* source, const Rules& rules);
  // Judges the key on a copy of the value; takes the new text when the
  // validator and the length limits accept it.
  void edit(IKeyboardEvent& event, IRange selection, std::size_t cursorAfter);
  // The columns the character at value_[at] takes in the field; firstShown
  // when the shown part starts with it.
  unsigned long columnsAt(std::size_t at, bool firstShown) const;
  // Whether the value has as many characters as `maxlen` allows.
  bool isFull() const;

  bool bound_;
  std::string name_;
  std::string type_;
  const EntryType* kind_;
  EntryLimits limits_;
  unsigned long width_;
  ValidatorHolder validator_;
  IString value_;
  std::size_t cursor_ = 0;
  std::size_t firstShown_ = 0;
  std::size_t shownFrom_ = 0; // where the text drawn last starts
  bool focused_ = false;
  bool refused_ = false;
};

} // namespace scrpanel::tools::run

#endif
