// SPDX-License-Identifier: MIT
// PanelTree: the flat element sequence of a panel file nested into a tree,
// and the owner of every element in it.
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
// Nesting stops 200 levels deep (maximumDepth): deeper begin elements stay
// plain, so that a call on the tree, which goes one call deeper per level,
// cannot exhaust the stack whatever the file holds.
//
// Dumping the tree thus writes the same lines as dumping the flat sequence;
// what the nesting adds is that calls on a compound reach its subtree.
//
// Taking a panel down: an element deletes the labels that draw made only in
// erase, and erase needs the canvas they were placed on. The tree erases
// every element it holds from its canvas (given to the constructor or to
// setCanvas) before it deletes them. So draw the elements on that canvas,
// and let the tree go (or call erase) before the canvas goes. Should the
// canvas go first all the same, the tree notices and does not touch it;
// the elements then delete only the windows still valid, as erase does,
// and the labels that went down with the canvas's system window are lost.
#ifndef SCRPANEL_MODEL_PANELTREE_H
#define SCRPANEL_MODEL_PANELTREE_H

#include "scrpanel/Export.h"
#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IMultiCellCanvas.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <vector>

namespace scrpanel {

class SCRPANEL_API PanelTree {
public:
  // Every call on a compound goes one call deeper per level of its
  // subtree: a file of a quarter million nested tags would otherwise
  // exhaust the stack of the first dump. Real panels nest a few levels.
  static constexpr std::size_t maximumDepth = 200;

  // Takes over the elements listed in *elements (made with new, in file
  // order, as the reader appends them) and empties the sequence. They are
  // erased from `canvas`, when given, before they are deleted.
  explicit PanelTree(ElementSequence* elements, IMultiCellCanvas* canvas = nullptr);
  PanelTree(const PanelTree&) = delete;
  PanelTree& operator=(const PanelTree&) = delete;
  // Erases every element and compound from the canvas, if there is one,
  // then deletes the compounds and the elements.
  ~PanelTree();

  // The outermost elements, in file order; compounds list their children.
  ElementSequence* topLevel() noexcept { return &top_; }
  // Every element taken over, in file order, as the reader yielded them.
  const ElementSequence& readElements() const noexcept { return flat_; }

  // The canvas the host draws this panel's elements on; null for none.
  void setCanvas(IMultiCellCanvas* canvas) noexcept;
  IMultiCellCanvas* canvas() const noexcept { return canvas_; }
  // Erases every element taken over and every compound made from the
  // canvas, which deletes the labels they drew; nothing without a canvas.
  // Elements never drawn, or erased already, are left as they are.
  void erase();

  // Writes the dump of each top-level element in turn.
  void writeDebugInfo(std::ofstream* output);

private:
  void nest();

  std::vector<std::unique_ptr<XElement>> owned_;
  std::vector<std::unique_ptr<XCompoundElement>> compounds_;
  ElementSequence flat_;
  ElementSequence top_;
  IMultiCellCanvas* canvas_ = nullptr;
  // The canvas's handle, by which erase tells that it is still there.
  IWindowHandle canvasHandle_;
};

} // namespace scrpanel

#endif
