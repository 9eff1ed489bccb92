// SPDX-License-Identifier: MIT
// One panel from its description file to the erased canvas, the way a host
// takes it: read, nest, draw, add an entry field, restore, route a key,
// disable a group, check required fields, save, erase. After each step the
// test looks at the canvas and at the variable map.
#include "HostElements.h"

#include "scrpanel/markup/Reader.h"
#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IEvents.h"
#include "scrpanel/platform/IMultiCellCanvas.h"
#include "scrpanel/platform/IStaticText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using hosttest::EntryElement;

namespace {

using Lines = std::vector<std::string>;

// "column,row text" for each placement, "(disabled)" appended where the
// window is disabled.
Lines canvasLines(const IMultiCellCanvas& canvas) {
  Lines lines;
  for (const IMultiCellCanvas::Cell& cell : canvas.cells()) {
    auto* text = dynamic_cast<IStaticText*>(cell.window);
    std::string line = std::to_string(cell.column) + "," + std::to_string(cell.row) + " " +
                       (text ? text->text().toStdString() : "?");
    if (!cell.window->isEnabled())
      line += " (disabled)";
    lines.push_back(line);
  }
  return lines;
}

// "name=value/previous" for every variable, in name order.
Lines mapLines(VariableMap& map) {
  Lines lines;
  for (const XVariable& variable : map) {
    XVariable copy = variable;
    std::string value = copy.value().toStdString();
    lines.push_back(variable.name().toStdString() + "=" + value + "/" +
                    copy.undo().value().toStdString());
  }
  return lines;
}

Lines flatLines(ElementSequence& elements) {
  Lines lines;
  for (XElement* element : elements)
    lines.push_back((element->isEndingElement() ? "/" : "") + element->name().toStdString() + " [" +
                    element->text().toStdString() + "]");
  return lines;
}

// The tree the host builds from the flat sequence: panel and group become
// compounds (their closing elements close them and are not kept), the street
// entry becomes the host's entry kind, everything else stays as read.
struct Panel {
  std::vector<std::unique_ptr<XElement>> made; // what the host made itself
  XCompoundElement* root = nullptr;
  EntryElement* street = nullptr;
  std::vector<XElement*> shown; // every element of the panel in file order
};

Panel nest(ElementSequence& flat) {
  Panel panel;
  std::vector<XCompoundElement*> open;
  for (XElement* element : flat) {
    bool container = element->name() == "panel" || element->name() == "group";
    if (container && element->isEndingElement()) {
      open.pop_back();
      continue;
    }
    XElement* node = element;
    XCompoundElement* compound = nullptr;
    IString name;
    if (container) {
      panel.made.push_back(std::make_unique<XCompoundElement>(element));
      node = compound = static_cast<XCompoundElement*>(panel.made.back().get());
    } else if (element->attributeExists("name", &name, 0) && name == "street") {
      panel.made.push_back(std::make_unique<EntryElement>(element));
      node = panel.street = static_cast<EntryElement*>(panel.made.back().get());
    }
    if (!open.empty())
      open.back()->addElement(node);
    else if (compound)
      panel.root = compound;
    panel.shown.push_back(node);
    if (compound)
      open.push_back(compound);
  }
  return panel;
}

TEST(PanelRoad, FromTheFileToTheErasedCanvas) {
  VariableMap map;
  map.add(XVariable("user", "Ada"));

  // 1. Read the file (found with ".SCR" appended).
  ElementSequence flat;
  parseSgmlFile(SCRPANEL_TEST_DATA "/behaviour/address", &flat, &map);
  ASSERT_EQ(flatLines(flat),
            (Lines{"panel []", "text [Change of address for %user%]", "/text []", "group []",
                   "entry [Street:]", "entry [City &amp; code:]", "/group []", "entry [Note:]",
                   "text [&lt;Enter&gt; saves]", "/text []", "/panel [ ]"}));
  for (XElement* element : flat)
    EXPECT_EQ(element->variableMap(), &map);

  // 2. Nest it.
  Panel panel = nest(flat);
  ASSERT_NE(panel.root, nullptr);
  ASSERT_NE(panel.street, nullptr);
  ASSERT_EQ(panel.shown.size(), 9u);
  XCompoundElement* group = static_cast<XCompoundElement*>(panel.shown[3]);
  XElement* city = panel.shown[5];
  XElement* note = panel.shown[6];
  EXPECT_EQ(panel.root->allElements()->numberOfElements(), 6u);
  EXPECT_EQ(group->allElements()->numberOfElements(), 2u);
  IString title;
  EXPECT_EQ(panel.root->attributeExists("title", &title, 0), 1);
  EXPECT_EQ(title, "Change address");
  EXPECT_EQ(panel.root->attributeExists("name", 0), 1); // found among the entries
  EXPECT_EQ(panel.root->totalWindows(), 0u);
  EXPECT_EQ(mapLines(map), (Lines{"user=Ada/Ada"}));

  // 3. Draw every element, one row each, window ids 100 + row.
  IMultiCellCanvas canvas(1);
  canvas.setForegroundColor(IColor(0, 0, 128));
  for (unsigned long row = 1; row <= panel.shown.size(); ++row)
    panel.shown[row - 1]->draw(&canvas, 100 + row, 0, 1, row, 1, 1);
  const Lines labels{"1,2 Change of address for Ada",
                     "1,5 Street:", "1,6 City & code:", "1,7 Note:", "1,8 <Enter> saves"};
  EXPECT_EQ(canvasLines(canvas), labels);
  for (const IMultiCellCanvas::Cell& cell : canvas.cells())
    EXPECT_EQ(cell.window->foregroundColor(), IColor(0, 0, 128));
  EXPECT_EQ(panel.root->totalWindows(), 5u);
  EXPECT_EQ(panel.shown[2]->startingRow(), 0u); // the ending element drew nothing
  EXPECT_EQ(mapLines(map), (Lines{"user=Ada/Ada"}));

  // 4. The host adds an entry field to the street element.
  auto* field = new IStaticText(500, &canvas, &canvas);
  panel.street->attach(field);
  canvas.addToCell(field, 2, 5, 20, 1);
  EXPECT_EQ(canvas.windowAt(2, 5), field);
  EXPECT_EQ(panel.root->totalWindows(), 6u);
  EXPECT_EQ(panel.root->containsWindowId(500), 1);
  IString owner;
  EXPECT_EQ(panel.root->attributeExists("name", &owner, 500), 1);
  EXPECT_EQ(owner, "street");

  // 5. Restore values from the map; note has no variable yet and makes one.
  map.add(XVariable("street", "Main Street 1"));
  map.add(XVariable("city", ""));
  panel.root->restoreCurrentValue();
  EXPECT_EQ(field->text(), "Main Street 1");
  EXPECT_EQ(city->text(), "");
  EXPECT_EQ(note->text(), "Note:");
  EXPECT_EQ(
      mapLines(map),
      (Lines{"city=/", "note=Note:/Note:", "street=Main Street 1/Main Street 1", "user=Ada/Ada"}));
  Lines withField = labels;
  withField.push_back("2,5 Main Street 1");
  EXPECT_EQ(canvasLines(canvas), withField);

  // 6. A keystroke in the field reaches the street element through the group;
  // one in a label is handled by nobody.
  EXPECT_EQ(panel.root->needsKeyboardHandling(), 1);
  IKeyboardEvent key = IKeyboardEvent::forCharacter(field, '!');
  EXPECT_EQ(panel.root->processKeyboardEvent(key), 1);
  EXPECT_EQ(field->text(), "Main Street 1!");
  IKeyboardEvent onLabel = IKeyboardEvent::forCharacter(canvas.windowAt(1, 7), '?');
  EXPECT_EQ(panel.root->processKeyboardEvent(onLabel), 0);
  withField.back() = "2,5 Main Street 1!";
  EXPECT_EQ(canvasLines(canvas), withField);

  // 7. Disable the postal group by its attribute value.
  panel.root->doAction(0x500, "state", "postal");
  EXPECT_EQ(canvasLines(canvas), (Lines{"1,2 Change of address for Ada", "1,5 Street: (disabled)",
                                        "1,6 City & code: (disabled)", "1,7 Note:",
                                        "1,8 <Enter> saves", "2,5 Main Street 1! (disabled)"}));

  // 8. Required fields: the city is blank until it is filled in.
  EXPECT_EQ(panel.root->hasBlankRequiredFields(), 1);
  city->setCurrentValue("Springfield");
  EXPECT_EQ(panel.root->hasBlankRequiredFields(), 0);

  // 9. Save the values.
  panel.root->saveCurrentValue();
  EXPECT_EQ(mapLines(map), (Lines{"city=Springfield/", "note=Note:/Note:",
                                  "street=Main Street 1!/Main Street 1", "user=Ada/Ada"}));

  // 10. Erase every element: the canvas is empty and every window deleted.
  std::vector<IWindowHandle> handles;
  for (const IMultiCellCanvas::Cell& cell : canvas.cells())
    handles.push_back(cell.window->handle());
  for (XElement* element : panel.shown)
    element->erase(&canvas);
  EXPECT_TRUE(canvas.cells().empty());
  EXPECT_EQ(panel.root->totalWindows(), 0u);
  for (IWindowHandle handle : handles)
    EXPECT_EQ(IWindow::windowWithHandle(handle), nullptr);
  EXPECT_EQ(mapLines(map), (Lines{"city=Springfield/", "note=Note:/Note:",
                                  "street=Main Street 1!/Main Street 1", "user=Ada/Ada"}));

  for (XElement* element : flat)
    delete element; // the host owns what the reader made
}

} // namespace
