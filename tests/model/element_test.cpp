// SPDX-License-Identifier: MIT
#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/platform/IWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Flattens the element's attributes into name and value pairs in the order the map walks them, so
// one comparison checks contents and order together. The strings are copies, so a result stays
// usable after the element changes.
Attributes attributesOf(XElement& element) {
  Attributes result;
  for (const XAttribute& attribute : *element.allAttributes())
    result.emplace_back(std::string(attribute.name().view()),
                        std::string(attribute.attributeValue().view()));
  return result;
}

// Both constructors and setAttributeName fold the name to lower case. Blanks are left alone,
// inside a name as well as around a value.
TEST(XAttribute, NamesAreLowerCasedAndValuesKept) {
  XAttribute a("Required");
  XAttribute b("REQUIRED", " Mixed Value ");
  XAttribute c;
  c.setAttributeName("Two Words");
  EXPECT_EQ(a.name(), "required");
  EXPECT_EQ(b.name(), "required");
  EXPECT_EQ(b.attributeValue(), " Mixed Value ");
  EXPECT_EQ(c.name(), "two words");
}

TEST(XAttribute, AppendingAlwaysPutsOneBlankFirst) {
  XAttribute attribute("t");
  // The value is still empty here, yet the blank goes in: "" and "x" give " x". XElement::addText
  // differs, as it adds no blank to an empty text.
  attribute.addToAttributeValue("x");
  EXPECT_EQ(attribute.attributeValue(), " x");
  attribute.setAttributeValue("a");
  attribute.addToAttributeValue("b");
  EXPECT_EQ(attribute.attributeValue(), "a b");
  // Despite its name, clearValues empties the attribute's name along with its value.
  attribute.clearValues();
  EXPECT_EQ(attribute.attributeValue(), "");
  EXPECT_EQ(attribute.name(), "");
}

TEST(XElement, StartsEmpty) {
  VariableMap map;
  XElement plain;
  XElement bound(&map);
  // Both ways of constructing must give the same empty state; only the variable map, checked after
  // the loop, tells them apart.
  for (XElement* element : {&plain, &bound}) {
    EXPECT_EQ(element->name(), "");
    EXPECT_EQ(element->text(), "");
    EXPECT_EQ(element->isEndingElement(), 0);
    EXPECT_EQ(element->needsSelectHandling(), 0);
    EXPECT_EQ(element->needsKeyboardHandling(), 0);
    EXPECT_EQ(element->needsMouseClickHandling(), 0);
    EXPECT_EQ(element->startingRow(), 0u);
    EXPECT_EQ(element->startingColumn(), 0u);
    EXPECT_EQ(element->totalWindows(), 0u);
    EXPECT_EQ(element->allAttributes()->numberOfElements(), 0u);
    EXPECT_EQ(element->setFocus(), 0);
    EXPECT_EQ(element->setDefault(), 0);
  }
  EXPECT_EQ(plain.variableMap(), nullptr);
  EXPECT_EQ(bound.variableMap(), &map);
}

TEST(XElement, AddTextJoinsWithSingleBlanks) {
  // Whether a blank is added depends on the text already there, not on the added one: "" and "a"
  // give "a", while "a" and "" give "a ". The added text isn't trimmed, so " b " brings its own
  // blanks and leaves two between the letters.
  struct Row {
    const char* before;
    const char* added;
    const char* after;
  } rows[] = {{"a", "b", "a b"}, {"", "a", "a"}, {"a", "", "a "}, {"a", " b ", "a  b "}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.before) + "+" + row.added);
    XElement element;
    element.setText(row.before);
    element.addText(row.added);
    EXPECT_EQ(element.text(), row.after);
  }
}

TEST(XElement, LooksAttributesUpExactlyAndIgnoresTheWindowId) {
  XElement element;
  element.addOrReplaceAttribute(XAttribute("Required"));
  // XAttribute stored the name as "required", and the lookup compares without folding, so callers
  // must ask in lower case. The window id, 0 or 7, makes no difference.
  EXPECT_EQ(element.attributeExists("required", 0), 1);
  EXPECT_EQ(element.attributeExists("required", 7), 1);
  EXPECT_EQ(element.attributeExists("Required", 0), 0);

  IString value("untouched");
  // A miss leaves the caller's string alone, so a default put there beforehand survives.
  EXPECT_EQ(element.attributeExists("x", &value, 0), 0);
  EXPECT_EQ(value, "untouched");
  element.addOrReplaceAttribute(XAttribute("x", "1"));
  EXPECT_EQ(element.attributeExists("x", &value, 7), 1);
  EXPECT_EQ(value, "1");

  // Without a place for the value, only whether the attribute is there.
  EXPECT_EQ(element.attributeExists("x", nullptr, 0), 1);
  EXPECT_EQ(element.attributeExists("y", nullptr, 0), 0);
  // The compound holds its own copy of the attributes, and a null value pointer must work through
  // it as well.
  XCompoundElement compound(&element);
  EXPECT_EQ(compound.attributeExists("x", nullptr, 0), 1);
}

// Mended: the attribute, cleared after it was stored, was the stored one,
// and the map was left with a nameless attribute out of order.
TEST(XElement, OneOfItsOwnAttributesGivenBackStaysAsItIs) {
  XElement element;
  element.addOrReplaceAttribute("name", "city");
  element.addOrReplaceAttribute("width", "10");
  // find answers the stored attribute itself, so the argument and the map's entry are the same
  // object. Clearing the argument after storing it, as is done for a separate one, would empty the
  // entry.
  EXPECT_EQ(element.addOrReplaceAttribute(element.allAttributes()->find("width")), 1);
  // "type" sorts between "name" and "width", so this insertion lands in the right place only if
  // the map's order survived the call above.
  element.addOrReplaceAttribute("type", "alpha");
  EXPECT_EQ(attributesOf(element),
            (Attributes{{"name", "city"}, {"type", "alpha"}, {"width", "10"}}));
}

TEST(XElement, AddOrReplaceByPointerClearsTheGivenAttribute) {
  XElement element;
  XAttribute working("Width", "5");
  // The overload taking a pointer stores the attribute and then empties the caller's object, name
  // included, so a working attribute must be filled again before its next use.
  EXPECT_EQ(element.addOrReplaceAttribute(&working), 1);
  EXPECT_EQ(working.attributeValue(), "");
  EXPECT_EQ(working.name(), "");
  EXPECT_EQ(attributesOf(element), (Attributes{{"width", "5"}}));

  XAttribute kept("width", "7");
  EXPECT_EQ(element.addOrReplaceAttribute(kept), 1); // by value: replaces
  EXPECT_EQ(kept.attributeValue(), "7");
  EXPECT_EQ(attributesOf(element), (Attributes{{"width", "7"}}));

  // "WIDTH" folds to "width", which is present, so the call answers 0 and the value stays "7".
  // "Name" is new, so the next call answers 1.
  EXPECT_EQ(element.addOrReplaceAttribute("WIDTH", "9"), 0); // two strings: never replaces
  EXPECT_EQ(element.addOrReplaceAttribute("Name", "n"), 1);
  EXPECT_EQ(attributesOf(element), (Attributes{{"name", "n"}, {"width", "7"}}));

  EXPECT_EQ(element.removeAttribute("missing"), 0);
  // Only a nonzero answer is required for a removal, not exactly 1.
  EXPECT_NE(element.removeAttribute("name"), 0);
  EXPECT_EQ(attributesOf(element), (Attributes{{"width", "7"}}));
}

TEST(XElement, WalksAttributesInByteOrderOfTheirNames) {
  XElement element;
  // Names are folded before they are ordered. Unfolded, "Zeta" would come first, since 'Z' (0x5A)
  // is below 'a' (0x61); as "zeta" it comes last.
  for (const char* name : {"width", "name", "align", "Zeta"})
    element.addOrReplaceAttribute(XAttribute(name, "v"));
  Attributes walked = attributesOf(element);
  ASSERT_EQ(walked.size(), 4u);
  EXPECT_EQ(walked[0].first, "align");
  EXPECT_EQ(walked[1].first, "name");
  EXPECT_EQ(walked[2].first, "width");
  EXPECT_EQ(walked[3].first, "zeta");
}

// Records every name that reaches the virtual slot.
class NameRecorder : public XElement {
public:
  void setName(IString name) override {
    seen.push_back(std::string(name.view()));
    // Passing the name on is what stores it; recording alone would leave name() empty.
    XElement::setName(name);
  }
  std::vector<std::string> seen;
};

TEST(XElement, CopyElementInfoMergesAttributesAndKeepsWindowsFlagsAndCell) {
  VariableMap map;
  XElement source(&map);
  source.setName("entry");
  source.setText("hello");
  source.setIsEndingElement(1);
  source.addOrReplaceAttribute(XAttribute("b", "source b"));
  source.addOrReplaceAttribute(XAttribute("c", "source c"));

  IWindow window(3);
  NameRecorder target;
  // The names cover each case of a merge: "a" is only in the target and stays, "b" is in both and
  // takes the source's value, "c" is only in the source and is added.
  target.addOrReplaceAttribute(XAttribute("a", "old a"));
  target.addOrReplaceAttribute(XAttribute("b", "old b"));
  target.addWindow(&window);
  target.setNeedsKeyboardHandling(4);
  target.setStartingRow(2);
  target.setStartingColumn(5);

  target.copyElementInfo(&source);
  // The name must be copied through the virtual setName, exactly once, so that a derived class
  // that overrides it sees the change.
  EXPECT_EQ(target.seen, (std::vector<std::string>{"entry"}));
  EXPECT_EQ(target.name(), "entry");
  EXPECT_EQ(target.text(), "hello");
  EXPECT_EQ(target.isEndingElement(), 1);
  // The target was made without a map, so this pointer came from the source.
  EXPECT_EQ(target.variableMap(), &map);
  EXPECT_EQ(attributesOf(target),
            (Attributes{{"a", "old a"}, {"b", "source b"}, {"c", "source c"}}));
  EXPECT_EQ(target.totalWindows(), 1u);
  EXPECT_EQ(target.needsKeyboardHandling(), 4);
  EXPECT_EQ(target.startingRow(), 2u);
  EXPECT_EQ(target.startingColumn(), 5u);
  // The source keeps its attributes; handing its stored ones to the clearing overload would have
  // emptied them.
  EXPECT_EQ(attributesOf(source), (Attributes{{"b", "source b"}, {"c", "source c"}}));
}

TEST(XElement, ClearAllDataKeepsWindowsFlagsAndMap) {
  VariableMap map;
  IWindow window(3);
  XElement element(&map);
  element.setName("n");
  element.setText("t");
  element.setIsEndingElement(1);
  element.addOrReplaceAttribute(XAttribute("a", "1"));
  element.setStartingRow(4);
  element.setStartingColumn(6);
  element.setNeedsSelectHandling(1);
  element.addWindow(&window);

  element.clearAllData();
  EXPECT_EQ(element.name(), "");
  EXPECT_EQ(element.text(), "");
  EXPECT_EQ(element.isEndingElement(), 0);
  EXPECT_EQ(element.allAttributes()->numberOfElements(), 0u);
  // The cell returns to 0,0 even though the window added above stays with the element.
  EXPECT_EQ(element.startingRow(), 0u);
  EXPECT_EQ(element.startingColumn(), 0u);
  EXPECT_EQ(element.needsSelectHandling(), 1);
  EXPECT_EQ(element.totalWindows(), 1u);
  EXPECT_EQ(element.variableMap(), &map);
}

TEST(XCompoundElement, CopiesItsSourceAndLeavesIt) {
  VariableMap map;
  // Made on the heap so that it can outlive the compound and be deleted explicitly at the end.
  auto* source = new XElement(&map);
  source->setName("panel");
  source->addOrReplaceAttribute(XAttribute("name", "address"));
  source->addOrReplaceAttribute(XAttribute("title", "Change address"));
  source->setNeedsMouseClickHandling(1);
  {
    XCompoundElement compound(source);
    EXPECT_EQ(compound.name(), "panel");
    EXPECT_EQ(attributesOf(compound), attributesOf(*source));
    EXPECT_EQ(compound.variableMap(), &map);
    EXPECT_EQ(compound.allElements()->numberOfElements(), 0u);
    // The source's flag is 1, but handling flags aren't copied into a compound.
    EXPECT_EQ(compound.needsMouseClickHandling(), 0);
    // The source becomes a child of its own copy. If the compound deleted its children, the name
    // check below would read freed memory and the final delete would be a second one.
    compound.addElement(source);
  } // destroying the compound leaves its child alive
  EXPECT_EQ(source->name(), "panel");
  delete source;
}

} // namespace
