// SPDX-License-Identifier: MIT
// The first panel of a file as `run` and `preview` take it: read once from
// the descriptor that opened, within the read limits and the elements that
// run can route, and judged by the panel rules before anything is shown, so
// that both refuse the same panels in the same words.
#ifndef SCRPANEL_TOOLS_FIRSTPANEL_H
#define SCRPANEL_TOOLS_FIRSTPANEL_H

#include "CommandSupport.h"
#include "PanelRules.h"
#include "scrpanel/model/PanelTree.h"

#include <memory>
#include <string_view>

namespace scrpanel::tools {

class FirstPanel {
public:
  // Reads the first panel of `input`, resolving against *variables, and
  // judges it by the rules `lint` checks, errors only; shellNames as in
  // RuleOptions. False after writing on standard error why it cannot be
  // shown: what stopped the reading as one "scrpanel COMMAND: ..." line, or
  // every error of the panel at once, each as "scrpanel COMMAND:
  // FILE:LINE:COLUMN: error: ...". The tree holds what was read either way.
  bool read(std::string_view command, const PanelInput& input, VariableMap* variables,
            const ReadLimitOptions& limits, bool shellNames);

  // The elements read, nested; null before read.
  PanelTree* tree() const noexcept { return tree_.get(); }
  // The texts that span several lines, for PanelHost::setTextLines.
  const PanelReading::TextLines& textLines() const noexcept { return reading_.textLines(); }

private:
  ElementSequence elements_;
  PanelReading reading_;
  std::unique_ptr<PanelTree> tree_;
};

} // namespace scrpanel::tools

#endif
