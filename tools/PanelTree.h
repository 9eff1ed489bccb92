// SPDX-License-Identifier: MIT
// PanelTree: the flat element sequence of a panel file nested into a tree.
//
// The rule: a begin element whose matching closing element (the nearest
// closing element of the same name, letter case included, that no later
// begin element has matched) encloses at least one other begin element
// becomes an XCompoundElement of what lies between the two, and that closing
// element is left out of the tree, since the compound writes its own. Every
// other element stays a plain XElement where it stands: a begin element that
// encloses only text or closing elements keeps its closing element as its
// next sibling, and a closing element that matches nothing stays as it is.
// A begin element whose closing element lies beyond the end of the compound
// it stands in also stays plain, so tags that cross never break the tree.
// Nesting stops 200 levels deep: deeper begin elements stay plain, so that a
// call on the tree, which goes one call deeper per level, cannot exhaust the
// stack whatever the file holds.
//
// Dumping the tree thus writes the same lines as dumping the flat sequence;
// what the nesting adds is that calls on a compound reach its subtree.
//
// The tree owns everything: every element it took over (also those left out
// and those its compounds were copied from) and every compound it made.
#ifndef SCRPANEL_TOOLS_PANELTREE_H
#define SCRPANEL_TOOLS_PANELTREE_H

#include "scrpanel/model/XCompoundElement.h"

#include <iosfwd>
#include <memory>
#include <vector>

namespace scrpanel::tools {

class PanelTree {
public:
  // Takes over the elements listed in *elements (made with new, in file
  // order) and empties the sequence.
  explicit PanelTree(ElementSequence* elements);
  // Reads the file with parseSgmlFile, or with quickParse when firstPanelOnly,
  // and nests what it yields. The elements point to variables, which must
  // outlive the tree. A file that cannot be read gives an empty tree.
  static std::unique_ptr<PanelTree> read(IString fileName, bool firstPanelOnly,
                                         VariableMap* variables);

  PanelTree(const PanelTree&) = delete;
  PanelTree& operator=(const PanelTree&) = delete;
  ~PanelTree();

  // The outermost elements, in file order; compounds list their children.
  ElementSequence* topLevel() noexcept { return &top_; }
  // Every element taken over, in file order, as the reader yielded them.
  const ElementSequence& readElements() const noexcept { return flat_; }

  // Writes the dump of each top-level element in turn.
  void writeDebugInfo(std::ofstream* output);

private:
  void nest();

  std::vector<std::unique_ptr<XElement>> owned_;
  std::vector<std::unique_ptr<XCompoundElement>> compounds_;
  ElementSequence flat_;
  ElementSequence top_;
};

} // namespace scrpanel::tools

#endif
