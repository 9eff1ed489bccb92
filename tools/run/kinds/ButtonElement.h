// SPDX-License-Identifier: MIT
// `button`: `action=ok` or `action=cancel`; `rexx=PROCEDURE` with `args`,
// the argument specification, and `sets`, the names its result gives values
// to (a name the result has no word for keeps its value); `enable=GROUP` or
// `disable=GROUP`. Enter, the space bar and a command for its window press
// it; what a press does is the listener's business.
#ifndef SCRPANEL_TOOLS_RUN_KINDS_BUTTONELEMENT_H
#define SCRPANEL_TOOLS_RUN_KINDS_BUTTONELEMENT_H

#include "run/kinds/WindowedElement.h"
#include "scrpanel/platform/IEvents.h"

#include <optional>
#include <string>

namespace scrpanel::tools::run {

class ButtonElement;

// Who performs what a button stands for.
class ButtonListener {
public:
  virtual void buttonPressed(ButtonElement& button) = 0;

protected:
  ~ButtonListener() = default;
};

class ButtonElement : public WindowedElement {
public:
  enum class Action { none, ok, cancel };

  // Reads the button's attributes; throws PanelError for a bad one.
  ButtonElement(XElement* source, ButtonListener* listener);

  // Enter and the space bar press the button.
  int processKeyboardEvent(IKeyboardEvent& event) override;
  // A command for the button's window presses it.
  int processCommandEvent(ICommandEvent& event) override;
  // A click presses it.
  int processMouseClickEvent(IMouseClickEvent& event) override;
  int setFocus() override;
  // Marks the button that F10 presses.
  int setDefault() override;
  void enable(int flag) override;
  void disable() override;

  // The caption in brackets: "[ OK ]", or "[>OK<]" with the focus.
  unsigned long cellWidth() override;
  void paint(Painter& painter, const IMultiCellCanvas::Cell& cell, int y, int x) override;
  bool takesFocus() const override { return true; }
  void clearFocus() noexcept override { focused_ = false; }
  // The whole button.
  void focusSpan(const IMultiCellCanvas::Cell& cell, unsigned long* first,
                 unsigned long* last) override;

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
  // A button with `name` and `value` gives that variable that value when it
  // is pressed; its name is then one of the names written.
  const std::string* valueName() const override { return pressValue_ ? &name_ : nullptr; }
  const std::optional<std::string>& pressValue() const noexcept { return pressValue_; }
  // The button's text is its caption, never a variable's value: saving and
  // restoring leave both alone.
  int saveCurrentValue() override { return 1; }
  int restoreCurrentValue() override { return 1; }
  int resetCurrentValue() override { return 1; }

private:
  int press();

  ButtonListener* listener_;
  Action action_ = Action::none;
  std::string procedure_, arguments_, sets_;
  std::optional<std::string> enables_, disables_;
  std::string name_;
  std::optional<std::string> pressValue_; // set when the button has both name and value
  bool focused_ = false;
  bool default_ = false;
};

} // namespace scrpanel::tools::run

#endif
