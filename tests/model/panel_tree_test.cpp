// SPDX-License-Identifier: MIT
// PanelTree: nesting a flat sequence into compounds, owning the elements,
// and taking a drawn panel down before deleting it.
#include "scrpanel/model/PanelTree.h"

#include "scrpanel/markup/Reader.h"
#include "scrpanel/platform/IStaticText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using scrpanel::PanelTree;

namespace {

// Elements from words: "x" a begin element, "/x" a closing one.
ElementSequence elementsOf(const std::string& tags) {
  ElementSequence elements;
  std::istringstream words(tags);
  for (std::string word; words >> word;) {
    auto* element = new XElement;
    if (word[0] == '/') {
      element->setIsEndingElement(1);
      word.erase(0, 1);
    }
    element->setName(IString(word));
    elements.add(element);
  }
  return elements;
}

// The tree as words again, a compound's children in braces after its name.
std::string shapeOf(ElementSequence& elements) {
  std::string shape;
  for (XElement* element : elements) {
    if (!shape.empty())
      shape += ' ';
    if (element->isEndingElement())
      shape += '/';
    shape += element->name().toStdString();
    if (auto* compound = dynamic_cast<XCompoundElement*>(element))
      shape += '{' + shapeOf(*compound->allElements()) + '}';
  }
  return shape;
}

std::string nested(const std::string& tags) {
  ElementSequence elements = elementsOf(tags);
  const unsigned long count = elements.numberOfElements();
  PanelTree tree(&elements);
  EXPECT_TRUE(elements.isEmpty());
  EXPECT_EQ(tree.readElements().numberOfElements(), count);
  return shapeOf(*tree.topLevel());
}

std::unique_ptr<PanelTree> readTree(const std::string& fileName, VariableMap* variables) {
  ElementSequence elements;
  EXPECT_TRUE(scrpanel::readPanelFile(IString(fileName), &elements, variables));
  return std::make_unique<PanelTree>(&elements);
}

TEST(PanelTree, NestsByMatchingClosingElements) {
  struct Row {
    const char* label;
    const char* tags;
    const char* shape;
  } rows[] = {
      {"nothing", "", ""},
      {"a panel of fields", "panel text /text entry /panel", "panel{text /text entry}"},
      {"the dump's example tree", "panel data /data list value /list /panel",
       "panel{data /data list{value}}"},
      // Plain elements keep their closing element as a sibling.
      {"closing element right after", "a /a", "a /a"},
      {"only closing elements inside", "a /b /a", "a /b /a"},
      {"no closing element", "a b", "a b"},
      {"unmatched closing element", "/x a /y", "/x a /y"},
      {"names match with letter case", "Panel x /panel", "Panel x /panel"},
      // Same names pair up as nested tags do.
      {"nested same names", "g g e /g /g", "g{g{e}}"},
      {"inner pair without content", "g e g /g /g", "g{e g /g}"},
      {"one closing for two begins", "a a /a", "a a /a"},
      {"two panels in a row", "panel t /panel panel u /panel", "panel{t} panel{u}"},
      // A closing element beyond the enclosing compound does not count there.
      {"crossing tags", "a b /a /b", "a{b} /b"},
      {"crossing tags with content", "a b c /a /b", "a{b c} /b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(nested(row.tags), row.shape);
  }
}

TEST(PanelTree, TakesOverEveryElementInFileOrder) {
  ElementSequence elements = elementsOf("panel data /data list value /list /panel");
  std::vector<XElement*> given(elements.begin(), elements.end());
  PanelTree tree(&elements);
  EXPECT_TRUE(elements.isEmpty());
  ASSERT_EQ(tree.readElements().numberOfElements(), given.size());
  for (std::size_t i = 0; i < given.size(); ++i)
    EXPECT_EQ(tree.readElements().elementAtPosition(i + 1), given[i]);
  // Compounds are copies; plain elements are placed themselves.
  ElementSequence& top = *tree.topLevel();
  ASSERT_EQ(top.numberOfElements(), 1u);
  EXPECT_NE(top.elementAtPosition(1), given[0]);
  ElementSequence& children =
      *static_cast<XCompoundElement*>(top.elementAtPosition(1))->allElements();
  EXPECT_EQ(children.elementAtPosition(1), given[1]);
  EXPECT_EQ(children.elementAtPosition(2), given[2]);
}

TEST(PanelTree, CompoundsCopyTheirBeginElements) {
  VariableMap variables;
  auto tree = readTree(SCRPANEL_TEST_DATA "/tools/worked_example.SCR", &variables);
  EXPECT_EQ(shapeOf(*tree->topLevel()), "panel{data /data list{value}}");
  EXPECT_EQ(tree->readElements().numberOfElements(), 7u);

  auto* panel = static_cast<XCompoundElement*>(tree->topLevel()->elementAtPosition(1));
  IString value;
  EXPECT_EQ(panel->attributeExists("mode", &value, 0), 1);
  EXPECT_EQ(value, "first last");
  EXPECT_EQ(panel->variableMap(), &variables);
  auto* list = static_cast<XCompoundElement*>(panel->allElements()->elementAtPosition(3));
  EXPECT_EQ(list->text(), "first");
}

// What hosts rely on: one call on the top level reaches the fields.
TEST(PanelTree, CallsOnTheTopLevelReachTheNestedFields) {
  VariableMap variables;
  ElementSequence elements = elementsOf("panel group entry entry /group /panel");
  const char* names[] = {nullptr, nullptr, "host", "port"};
  const char* texts[] = {nullptr, nullptr, "example", "80"};
  for (unsigned long i = 3; i <= 4; ++i) {
    XElement* entry = elements.elementAtPosition(i);
    entry->setVariableMap(&variables);
    entry->addOrReplaceAttribute(XAttribute("name", names[i - 1]));
    entry->setText(texts[i - 1]);
  }
  PanelTree tree(&elements);
  ASSERT_EQ(shapeOf(*tree.topLevel()), "panel{group{entry entry}}");
  tree.topLevel()->elementAtPosition(1)->saveCurrentValue();
  for (const char* name : {"host", "port"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(variables.find(name));
  }
}

// Nesting walks the file once without recursion, however deep the tags go,
// and stops maximumDepth levels down: deeper tags stay plain inside the
// innermost compound, so that calls on the tree (a dump here) stay shallow.
TEST(PanelTree, DeepNestingStopsBeforeItCanExhaustTheStack) {
  constexpr int depth = 100000;
  constexpr int deepest = static_cast<int>(PanelTree::maximumDepth);
  std::string tags;
  for (int i = 0; i < depth; ++i)
    tags += "g ";
  tags += "e";
  for (int i = 0; i < depth; ++i)
    tags += " /g";
  ElementSequence elements = elementsOf(tags);
  PanelTree tree(&elements);
  ASSERT_EQ(tree.topLevel()->numberOfElements(), 1u);
  int levels = 0;
  XElement* element = tree.topLevel()->elementAtPosition(1);
  XCompoundElement* innermost = nullptr;
  while (auto* compound = dynamic_cast<XCompoundElement*>(element)) {
    ++levels;
    innermost = compound;
    element = compound->allElements()->elementAtPosition(1);
  }
  EXPECT_EQ(levels, deepest);
  ASSERT_NE(innermost, nullptr);
  EXPECT_EQ(innermost->allElements()->numberOfElements(), 2u * (depth - deepest) + 1);
  std::ofstream sink("/dev/null");
  tree.writeDebugInfo(&sink);
  EXPECT_TRUE(sink.good());
}

// Each shipped example is one panel whose fields and labels sit directly in it.
TEST(PanelTree, EachExampleIsOnePanelOfPlainFields) {
  for (const char* example : {"address", "network", "login"}) {
    SCOPED_TRACE(example);
    VariableMap variables;
    auto tree = readTree(std::string(SCRPANEL_SOURCE_DIR "/examples/") + example, &variables);
    std::string shape = shapeOf(*tree->topLevel());
    ASSERT_EQ(tree->topLevel()->numberOfElements(), 1u) << shape;
    EXPECT_EQ(shape.rfind("panel{", 0), 0u) << shape;
    EXPECT_EQ(shape.find('{', 1), shape.find('{')) << shape;
    EXPECT_EQ(shape.back(), '}');
    EXPECT_NE(shape.find("entry"), std::string::npos);
    EXPECT_NE(shape.find("button /button"), std::string::npos);
  }
}

// Draws what a host would: the top-level compound and every element read,
// each in a row of its own. Answers the handles of the labels drawn.
std::vector<IWindowHandle> drawAll(PanelTree& tree, IMultiCellCanvas* canvas) {
  unsigned long row = 1;
  tree.topLevel()->elementAtPosition(1)->draw(canvas, row, 0, 1, row, 1, 1);
  for (XElement* element : tree.readElements()) {
    ++row;
    element->draw(canvas, row, 0, 1, row, 1, 1);
  }
  std::vector<IWindowHandle> labels;
  for (const IMultiCellCanvas::Cell& cell : canvas->cells())
    labels.push_back(cell.window->handle());
  return labels;
}

class TakingDown : public ::testing::Test {
protected:
  // The compound, the panel it copies, the text and the entry each draw a
  // label; closing elements draw none.
  std::unique_ptr<PanelTree> readPanel() {
    ElementSequence elements = elementsOf("panel text /text entry /panel");
    const char* texts[] = {"Title", "Name:", nullptr, "Ann", " "};
    for (unsigned long i = 1; i <= 5; ++i)
      if (texts[i - 1])
        elements.elementAtPosition(i)->setText(texts[i - 1]);
    return std::make_unique<PanelTree>(&elements);
  }
  static bool anyAlive(const std::vector<IWindowHandle>& labels) {
    for (const IWindowHandle& label : labels)
      if (IWindow::windowWithHandle(label))
        return true;
    return false;
  }
};

TEST_F(TakingDown, TheTreeErasesFromItsCanvasBeforeDeleting) {
  IMultiCellCanvas canvas(1);
  auto tree = readPanel();
  tree->setCanvas(&canvas);
  std::vector<IWindowHandle> labels = drawAll(*tree, &canvas);
  ASSERT_EQ(labels.size(), 4u);
  tree.reset();
  EXPECT_TRUE(canvas.cells().empty());
  EXPECT_FALSE(anyAlive(labels)) << "a label outlived its element";
}

TEST_F(TakingDown, ErasedFirstTheCanvasMayGoBeforeTheTree) {
  auto tree = readPanel();
  std::vector<IWindowHandle> labels;
  {
    IMultiCellCanvas canvas(1);
    tree->setCanvas(&canvas);
    labels = drawAll(*tree, &canvas);
    tree->erase();
    EXPECT_TRUE(canvas.cells().empty());
  }
  EXPECT_FALSE(anyAlive(labels));
  // Nothing is left to erase: the tree goes without touching the canvas
  // (the sanitizer builds would catch it).
  tree.reset();
}

// The canvas goes first. The tree must not reach into it then: the sanitizer
// builds catch a read of the freed canvas. A window the host made without
// a parent outlives the canvas's system window, so the element still
// deletes it.
TEST_F(TakingDown, ACanvasGoneFirstIsNotTouched) {
  ElementSequence elements = elementsOf("panel entry /panel");
  XElement* entry = elements.elementAtPosition(2);
  IWindowHandle field;
  auto tree = std::make_unique<PanelTree>(&elements);
  {
    IMultiCellCanvas canvas(1);
    tree->setCanvas(&canvas);
    entry->draw(&canvas, 2, 0, 3, 4, 1, 1); // no text: only its cell is kept
    auto* window =
        new IStaticText(2, nullptr, nullptr, IRectangle(0, 0, 0, 0), IStaticText::defaultStyle());
    entry->addWindow(window);
    canvas.addToCell(window, 3, 4);
    field = window->handle();
  }
  tree.reset();
  EXPECT_EQ(IWindow::windowWithHandle(field), nullptr) << "the entry's window was not deleted";
}

TEST_F(TakingDown, ACanvasGivenAtTheStartIsTheOneErasedFrom) {
  IMultiCellCanvas canvas(1);
  ElementSequence elements = elementsOf("panel label /panel");
  elements.elementAtPosition(2)->setText("x");
  std::vector<IWindowHandle> labels;
  {
    PanelTree tree(&elements, &canvas);
    EXPECT_EQ(tree.canvas(), &canvas);
    labels = drawAll(tree, &canvas);
    ASSERT_EQ(labels.size(), 1u);
  }
  EXPECT_TRUE(canvas.cells().empty());
  EXPECT_FALSE(anyAlive(labels));
}

} // namespace
