// SPDX-License-Identifier: MIT
// A host that draws a panel and takes it down.
//
//   panel_host FILE
//
// Reads FILE (or FILE.SCR) and says why when it cannot; nests the elements
// into a tree that owns them; draws them on a canvas; fills the fields from
// the host's variables; judges keystrokes in the house number field with
// the validator its type names; writes that field's debug dump; and
// takes the panel down in the one order that leaves nothing behind: erase
// from the canvas, delete the elements, then let the canvas go.
#include <scrpanel/scrpanel.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: panel_host FILE\n";
    return 2;
  }

  // The host's own values, which the panel's %customer% and fields show.
  VariableMap variables;
  variables.add(XVariable("customer", "Ann"));
  variables.add(XVariable("street", "Dam"));

  // 1. Read. The result says what became of the file; the elements read
  //    belong to the host, so the tree takes them over whatever it says.
  ElementSequence elements;
  const scrpanel::ReadResult read = scrpanel::readPanelFile(argv[1], &elements, &variables);

  // 2. Nest, and own. The canvas is made first, so that it is destroyed
  //    last: the tree erases every element from it before deleting them.
  IMultiCellCanvas canvas(1);
  scrpanel::PanelTree tree(&elements, &canvas);
  if (!read) {
    std::cerr << "panel_host: cannot read " << argv[1] << ": " << read.description() << "\n";
    return 2;
  }
  std::cout << "read " << read.elementsAppended << " elements from " << read.openedName << "\n";
  if (tree.topLevel()->isEmpty()) {
    std::cerr << "panel_host: " << read.openedName << " holds no panel\n";
    return 2;
  }

  // 3. Draw: each element places a label for its text, after %name%
  //    substitution, in a row of its own.
  unsigned long row = 0;
  for (XElement* element : tree.readElements()) {
    ++row;
    element->draw(&canvas, row, 0, 1, row, 1, 1);
  }
  std::cout << "drew " << canvas.cells().size() << " labels; the first says \""
            << static_cast<IStaticText*>(canvas.cells().front().window)->text() << "\"\n";

  // 4. Fill the fields, element by element. (On the panel's compound one
  //    call would reach them all, but a compound whose own name has no
  //    variable saves its whole subtree first, over the host's values.)
  //    A field without a variable gets one, made from its text.
  for (XElement* element : tree.readElements())
    element->restoreCurrentValue();
  if (const XVariable* street = variables.find("street"))
    std::cout << "street is \"" << street->value() << "\"\n";
  std::cout << "house has " << (variables.find("house") ? "a" : "no") << " variable now\n";

  // 5. Judge keys in the house number field, as its entry handler would,
  //    with the validator its type and bounds ask for.
  XElement* house = nullptr;
  for (XElement* element : tree.readElements()) {
    IString name;
    if (element->attributeExists("name", &name, 0) && name == "house")
      house = element;
  }
  if (!house) {
    std::cerr << "panel_host: " << read.openedName << " has no house field\n";
    return 2;
  }
  IString type, minimum, maximum;
  house->attributeExists("type", &type, 0);
  scrpanel::ValidatorLimits limits;
  if (house->attributeExists("min", &minimum, 0))
    limits.minimum = std::stod(minimum.toStdString());
  if (house->attributeExists("max", &maximum, 0))
    limits.maximum = std::stod(maximum.toStdString());
  scrpanel::ValidatorHolder validator = scrpanel::makeValidator(type.view(), limits);
  if (!validator) {
    std::cerr << "panel_host: no validator for the type '" << type << "'\n";
    return 2;
  }
  IString typed("1");
  for (char character : {'x', '7'}) {
    IKeyboardEvent key = IKeyboardEvent::forCharacter(nullptr, character);
    const int end = static_cast<int>(typed.length());
    const int accepted = validator->dataIsValid(&typed, key, 0, IRange(end, end));
    std::cout << validator.typeName() << " house: '" << character << "' "
              << (accepted ? "accepted, " : "refused, ") << "\"" << typed << "\"\n";
  }

  // The field as the debug dump shows it, to any stream.
  std::cout << "dump: ";
  scrpanel::writeDebugInfo(*house, std::cout);

  // 6. Take it down: erase while the canvas lives (the tree would do it
  //    when it goes), then the tree deletes the elements, then the canvas
  //    goes, in the reverse order of their making.
  tree.erase();
  std::cout << "labels left on the canvas: " << canvas.cells().size() << "\n";
  return 0;
}
