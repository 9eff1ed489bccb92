// SPDX-License-Identifier: MIT
// PanelHost: one panel of a file as `scrpanel run` shows it, apart from any
// terminal. It makes the host's element kinds of the nested elements, lays
// them out and draws them on a canvas, restores and saves their values, and
// acts on keys: host keys (Tab, F10, Esc, ...) here, every other key routed as
// an IKeyboardEvent through the panel's compound to the focused element.
//
// Layout: an element with `row` goes on that row; one with only `col` goes
// beside the element before it, on its row; any other goes on the next row.
// Columns count from 1 (`col`, else 1). Rows and columns are those of the
// canvas, one character cell each.
#ifndef SCRPANEL_TOOLS_RUN_PANELHOST_H
#define SCRPANEL_TOOLS_RUN_PANELHOST_H

#include "PanelTree.h"
#include "run/ValueOutput.h"
#include "run/kinds/ButtonElement.h"
#include "run/kinds/EntryElement.h"
#include "run/kinds/PanelElement.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace scrpanel::tools::run {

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
    EntryElement* entry;
  };

  // Makes the host's kinds of the tree's first panel. The tree and the map
  // must outlive the host; panelFolder is where procedure names are looked
  // up first. Throws PanelError when the file holds no panel or an element
  // the host cannot show.
  PanelHost(PanelTree* tree, VariableMap* variables, std::string panelFolder);
  PanelHost(const PanelHost&) = delete;
  PanelHost& operator=(const PanelHost&) = delete;
  ~PanelHost();

  // restoreCurrentValue on the panel, then the layout, the elements marked
  // `disabled`, and the focus on the first field that takes it.
  void start();
  // doAction on the panel: enables (or disables) every element whose
  // `group` attribute is the name, with the subtree of each.
  void enableGroup(const std::string& group, bool enable);

  Outcome handleKey(unsigned short flags, unsigned char character, IKeyboardEvent::VirtualKey key);

  // The required check and every non-empty enabled field judged as finished,
  // in panel order.
  std::vector<Problem> problems();
  // saveCurrentValue on the panel, then each bound field's variable, once
  // per name, in panel order.
  NamedValues savedValues();
  // The names of the bound fields, once each, in panel order.
  std::vector<std::string> fieldNames();

  // --- What a view shows -------------------------------------------------
  IMultiCellCanvas& canvas() noexcept { return canvas_; }
  std::string title() { return panel_->title(); }
  // The canvas's extent: the last column and row any cell reaches.
  unsigned long columns() const noexcept { return columns_; }
  unsigned long rows() const noexcept { return rows_; }
  // The element with the focus, or 0.
  XElement* focused() const noexcept;
  // The element that put the window on the canvas, or 0.
  HostElement* ownerOf(const IWindow* window) const;
  const std::string& status() const noexcept { return status_; }
  // What REXX procedures wrote and returned, oldest first.
  const std::vector<std::string>& messages() const noexcept { return messages_; }

private:
  void buttonPressed(ButtonElement& button) override;

  XElement* build(XElement* source);
  void buildChildren(XCompoundElement* source, GroupElement* into);
  void layout();
  void redraw();
  bool moveFocus(int step);
  void focusOn(std::size_t index);
  void tryToFinish();
  void runProcedure(ButtonElement& button);
  std::string procedurePath(const std::string& name) const;
  void addMessages(const std::string& text);
  EntryElement* focusedEntry() const;

  VariableMap* variables_;
  std::string panelFolder_;
  std::vector<std::unique_ptr<XElement>> owned_;
  PanelElement* panel_ = nullptr;
  std::vector<XElement*> inOrder_;   // every element but the panel, depth first
  std::vector<XElement*> focusable_; // entries and buttons, in panel order
  std::size_t focus_ = 0;            // into focusable_; its size when none
  ButtonElement* okButton_ = nullptr;
  IMultiCellCanvas canvas_;
  unsigned long columns_ = 0, rows_ = 0;
  std::unordered_map<const IWindow*, HostElement*> owners_; // of the windows on the canvas
  std::string status_;
  std::vector<std::string> messages_;
  Outcome pending_ = Outcome::carryOn;
};

} // namespace scrpanel::tools::run

#endif
