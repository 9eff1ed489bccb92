// SPDX-License-Identifier: MIT
// PanelHost: one panel of a file as `scrpanel run` shows it, apart from any
// terminal. It makes the host's element kinds of the nested elements, lays
// them out and draws them on a canvas, restores and saves their values, and
// acts on keys: host keys (Tab, F10, Esc, ...) here, every other key routed as
// an IKeyboardEvent through the panel's compound to the focused element.
//
// Layout: placeCells (PanelPlacement.h), the placement lint judges too.
// Rows and columns are those of the canvas, one character cell each.
#ifndef SCRPANEL_TOOLS_RUN_PANELHOST_H
#define SCRPANEL_TOOLS_RUN_PANELHOST_H

#include "PanelPlacement.h"
#include "PanelRules.h"
#include "run/ValueOutput.h"
#include "run/kinds/ButtonElement.h"
#include "run/kinds/EntryElement.h"
#include "run/kinds/PanelElement.h"
#include "scrpanel/markup/Symbols.h"
#include "scrpanel/model/PanelTree.h"

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace scrpanel::tools::run {

class ProcedureCall;

class PanelHost : private ButtonListener {
public:
  // What a key led to.
  enum class Outcome {
    carryOn,     // keep showing the panel
    refused,     // the focused field refused the key (beep)
    repaint,     // Ctrl-L: draw the whole screen afresh
    finished,    // OK: the values are saved
    cancelled,   // Cancel
    escaped,     // Esc
    interrupted, // Ctrl-C
  };

  struct Problem {
    std::string name; // the field's name, or "row N" for one without
    std::string reason;
    XElement* element;
  };

  // Makes the host's kinds of the tree's first panel. The tree and the map
  // must outlive the host; panelFolder is where procedure names are looked
  // up first. Throws PanelError when the file holds no panel or an element
  // the host cannot show.
  PanelHost(PanelTree* tree, VariableMap* variables, std::string panelFolder);
  PanelHost(const PanelHost&) = delete;
  PanelHost& operator=(const PanelHost&) = delete;
  ~PanelHost();

  // Whether REXX buttons run their procedures. By default they do not: such
  // a button is drawn disabled and the status line says which option turns
  // them on. Allowed, a procedure runs in the interpreter's restricted mode
  // (no host commands, no writing files) unless it is trusted. A name is
  // looked for only in the folder of panelFile (see ProcedurePath.h).
  struct RexxPolicy {
    bool allow = false;
    bool trust = false;
    std::string panelFile;
    FileIdentity panelIdentity; // of the file the panel was read from
  };
  // Before start().
  void setRexxPolicy(RexxPolicy policy) { rexx_ = std::move(policy); }

  // restoreCurrentValue on the panel, then the layout, the elements marked
  // `disabled`, and the focus on the first field that takes it.
  void start();
  // The texts that span several lines of the file, line by line, by the
  // element the reader made (PanelReading::textLines): they keep their line
  // breaks. Before start().
  void setTextLines(const std::unordered_map<const XElement*, std::vector<std::string>>& lines);
  // The rows the screen holds for the canvas, which bound a list without
  // `height`. Lays the panel out again when they change after start().
  void setScreenRows(unsigned long rows);
  // The columns the screen has, which bound the texts of a panel without
  // `width`. Lays the panel out again when that changes after start().
  void setScreenColumns(unsigned long columns);
  // Gives the focus to the element that binds the name (or has it as its
  // `name`); false when no enabled element does.
  bool focusNamed(const std::string& name);
  // doAction on the panel: enables (or disables) every element whose
  // `group` attribute is the name, with the subtree of each.
  void enableGroup(const std::string& group, bool enable);
  // Whether an element of the panel has that `group`.
  bool hasGroup(const std::string& group) const;
  // The --enable and --disable of a command line (name, enable), in order,
  // once every group is known to be one of the panel's; else nothing is
  // applied, and the answer says which is not, as the panel file `opened`
  // is named. "" when they were applied.
  std::string applyGroupOptions(const std::vector<std::pair<std::string, bool>>& groups,
                                const std::string& opened);

  Outcome handleKey(unsigned short flags, unsigned char character, IKeyboardEvent::VirtualKey key);
  // processSelectEvent on the panel's compound, which hands the event to the
  // element whose window has the control id: what a window system delivers
  // when a list item or a checkbox is selected. Its answer.
  int routeSelect(IControlEvent& event);
  // A click of the first button at a cell of the canvas (column and row
  // from 1): the element there takes the focus, and the click goes as an
  // IMouseClickEvent for its window's handle through the panel's compound.
  // A click anywhere closes the help box.
  Outcome click(unsigned long column, unsigned long row);
  // The wheel at a cell: the element there scrolls by `rows`.
  void wheel(unsigned long column, unsigned long row, long rows);
  // A typed character of several bytes (one UTF-8 sequence), for the
  // focused field; a single byte goes to handleKey.
  Outcome handleText(const std::string& character);

  // For a finish without a terminal: what F10 does before the values are
  // judged, pressing the default OK button, which sets its name to its
  // value, unless that variable holds a value already (a --var chose
  // another button).
  void pressDefaultButton();
  // The required check and every non-empty enabled field judged as finished,
  // in panel order.
  std::vector<Problem> problems();
  // Why F10, and --batch, may not finish the panel: its OK buttons are all
  // disabled (a group not yet enabled, as an "I agree" button would). ""
  // when they may: an OK button is enabled, or the panel has none.
  std::string finishingRefused();
  // saveCurrentValue on the panel, then each bound field's variable, once
  // per name, in panel order.
  NamedValues savedValues();
  // The names of the bound fields, once each, in panel order; only those
  // whose value is a list of values (a checklist's) when listsOnly.
  std::vector<std::string> fieldNames(bool listsOnly = false);

  // --- What a view shows -------------------------------------------------
  IMultiCellCanvas& canvas() noexcept { return *canvas_; }
  std::string title() { return panel_->title(); }
  // The canvas's extent: the last column and row any cell reaches.
  unsigned long columns() const noexcept { return columns_; }
  unsigned long rows() const noexcept { return rows_; }
  // The element with the focus, or 0.
  XElement* focused() const noexcept;
  // The element that put the window on the canvas, or 0.
  HostElement* ownerOf(const IWindow* window) const;
  // A standing notice besides the panel's own, for as long as no key leads
  // to a message.
  void addNotice(const std::string& text) { notice_ += (notice_.empty() ? "" : "; ") + text; }
  // The status line: what the last key led to, else a standing notice.
  const std::string& status() const noexcept {
    if (!status_.empty())
      return status_;
    return budget_.isSpent() || layoutSpentBudget_ ? budgetNotice_ : notice_;
  }
  // Before the panel's texts are drawn afresh: the substitution budget that
  // all of them share is full again. Past it, references are left as
  // written, and the status line says so (also when the texts of the last
  // layout, which are painted as it measured them, spent it).
  void beginDrawing() noexcept { budget_ = SymbolBudget(substitutionBudgetBytes); }
  // The budget that lint checks a panel against.
  static constexpr std::size_t substitutionBudgetBytes = panelSymbolBudget;
  // Whether the status tells of a refused key or a mistake.
  bool statusWarns() const noexcept { return warns_ && !status_.empty(); }
  // The focused element's `help`, resolved ("" when it has none), and
  // whether F1 opened it in a box, which the next key closes.
  std::string help() const;
  bool helpOpen() const noexcept { return helpOpen_; }
  // PgUp and PgDn that the focused element has no use for (a button, a
  // field) scroll a panel taller than the screen by pages, so that a long
  // message can be read whole: how many pages since the last call (negative:
  // up), which the renderer takes. Any other key brings the focus back into
  // view.
  long takeViewScroll() noexcept { return std::exchange(viewScroll_, 0); }
  // What REXX procedures wrote and returned, oldest first.
  const std::vector<std::string>& messages() const noexcept { return messages_; }

  // --- A procedure that runs -----------------------------------------------
  // A pressed REXX button starts its procedure and returns at once; the
  // caller keeps reading keys and calls pollProcedure until it has ended.
  // Meanwhile Esc stops it and Ctrl-C stops it and interrupts; other keys
  // wait.
  bool procedureRunning() const noexcept { return running_ != nullptr; }
  // Readable when the procedure wrote something or ended; -1 when none runs.
  int procedureDescriptor() const noexcept;
  // Takes what the procedure wrote, waiting at most timeoutMs (-1: until it
  // writes or ends). At its end, the result fills the fields.
  void pollProcedure(int timeoutMs);
  // Waits for the procedure to end.
  void finishProcedure();

private:
  unsigned long screenRows_ = defaultListRows;
  unsigned long textRoom_ = defaultTextRoom;
  unsigned long screenColumns_ = standardColumns; // until a screen tells them
  bool started_ = false;
  void buttonPressed(ButtonElement& button) override;

  XElement* build(XElement* source);
  void buildChildren(XCompoundElement* source, GroupElement* into);
  void layout();
  void redraw();
  // Takes every element off the canvas, the canvas with them.
  void eraseAll();
  bool moveFocus(int step);
  void focusOn(std::size_t index);
  void tryToFinish();
  // What pressing a button does before its action: its variable, its groups.
  void applyButton(ButtonElement& button);
  void runProcedure(ButtonElement& button);
  void procedureEnded();
  void stopProcedure();
  void disableRexxButtons();
  void addMessages(const std::string& text);
  EntryElement* focusedEntry() const;
  // Routes a select event for the window when the element asked for one.
  void selectIfAsked(XElement* element, IWindow* window);
  // The topmost placement that covers the cell, or 0.
  const IMultiCellCanvas::Cell* cellAt(unsigned long column, unsigned long row) const;
  std::string refusedStatus(EntryElement* entry) const;
  // How the status line names an element: by the label before it (without a
  // closing colon), else by its name, else by its row.
  std::string shownName(XElement* element) const;

  VariableMap* variables_;
  std::string panelFolder_;
  std::vector<std::unique_ptr<XElement>> owned_;
  PanelElement* panel_ = nullptr;
  std::vector<XElement*> inOrder_;   // every element but the panel, depth first
  std::vector<XElement*> focusable_; // entries and buttons, in panel order
  std::size_t focus_ = 0;            // into focusable_; its size when none
  ButtonElement* okButton_ = nullptr;
  // Made afresh for each layout after the first: see eraseAll.
  std::unique_ptr<IMultiCellCanvas> canvas_;
  unsigned long columns_ = 0, rows_ = 0;
  std::unordered_map<const IWindow*, HostElement*> owners_; // of the windows on the canvas
  std::string status_;
  bool warns_ = false;
  bool helpOpen_ = false;
  long viewScroll_ = 0;
  std::string notice_;
  SymbolBudget budget_{substitutionBudgetBytes};
  bool layoutSpentBudget_ = false;
  std::string budgetNotice_;
  std::vector<std::string> messages_;
  RexxPolicy rexx_;
  std::vector<ButtonElement*> rexxButtons_;
  // The procedure that runs: what it is called, the variables it is to set
  // as they were, the start of a line it has not ended yet, and since when.
  std::unique_ptr<ProcedureCall> running_;
  std::string runningName_;
  std::vector<XVariable> setAside_;
  std::string partialLine_;
  std::chrono::steady_clock::time_point runningSince_;
  Outcome pending_ = Outcome::carryOn;
};

} // namespace scrpanel::tools::run

#endif
