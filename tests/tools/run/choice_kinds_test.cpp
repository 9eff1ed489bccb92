// SPDX-License-Identifier: MIT
// Lists (one of N and checklists) and checkboxes in a PanelHost: keys as the
// terminal hands them over, selection through the panel compound's select
// routing, values in and out, and what the renderer draws of them.
#include "TextUnits.h"
#include "Utf8Text.h"
#include "run/MemoryScreen.h"
#include "run/PanelHost.h"
#include "run/PanelRenderer.h"
#include "run/kinds/CheckboxElement.h"
#include "run/kinds/ListElement.h"
#include "run/kinds/TextElement.h"
#include "scrpanel/markup/Reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using scrpanel::PanelTree;
using scrpanel::tools::run::CheckboxElement;
using scrpanel::tools::run::ListElement;
using scrpanel::tools::run::MemoryScreen;
using scrpanel::tools::run::NamedValues;
using scrpanel::tools::run::PanelHost;
using scrpanel::tools::run::PanelRenderer;
using Outcome = PanelHost::Outcome;
using Key = IKeyboardEvent::VirtualKey;

const std::string data = SCRPANEL_TEST_DATA "/tools/run";

class Choices {
public:
  // Another panel of the test data than choices.SCR.
  struct File {
    std::string name;
  };
  explicit Choices(std::vector<std::pair<std::string, std::string>> given = {})
      : Choices(File{"choices.SCR"}, std::move(given)) {}
  explicit Choices(const File& file, std::vector<std::pair<std::string, std::string>> given = {}) {
    for (auto& [name, value] : given)
      variables_.add(XVariable(IString(name), IString(value)));
    ElementSequence elements;
    scrpanel::ReadOptions options;
    options.extent = scrpanel::ReadExtent::firstPanel;
    scrpanel::readPanelFile(IString(data + "/" + file.name), &elements, &variables_, options);
    tree_ = std::make_unique<PanelTree>(&elements);
    host_ = std::make_unique<PanelHost>(tree_.get(), &variables_, data);
    host_->start();
  }
  PanelHost& host() { return *host_; }

  // Keys written as words: "down", "space", a single character typed, ...
  void keys(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
      if (word.size() == 1)
        host_->handleKey(IKeyboardEvent::characterFlag, static_cast<unsigned char>(word[0]),
                         Key::noKey);
      else
        host_->handleKey(IKeyboardEvent::virtualKeyFlag, 0, virtualKey(word));
    }
  }
  std::string value(const std::string& name) {
    for (const auto& [field, value] : host_->savedValues())
      if (field == name)
        return value;
    return "(no such field)";
  }
  std::vector<std::string> screen(int columns = 80) {
    MemoryScreen memory(24, columns, true);
    PanelRenderer().paint(*host_, memory);
    std::vector<std::string> lines;
    for (int row = 0; row < 24; ++row)
      lines.push_back(memory.line(row));
    return lines;
  }
  template <typename Kind> Kind* focusedAs() { return dynamic_cast<Kind*>(host_->focused()); }

private:
  static Key virtualKey(const std::string& word) {
    const std::pair<const char*, Key> names[] = {
        {"up", Key::up},   {"down", Key::down},     {"home", Key::home},
        {"end", Key::end}, {"pgup", Key::pageUp},   {"pgdn", Key::pageDown},
        {"tab", Key::tab}, {"enter", Key::newLine}, {"space", Key::space},
    };
    for (const auto& [name, key] : names)
      if (word == name)
        return key;
    ADD_FAILURE() << "no key named " << word;
    return Key::noKey;
  }

  VariableMap variables_;
  std::unique_ptr<PanelTree> tree_;
  std::unique_ptr<PanelHost> host_;
};

TEST(ListKeys, OneOfNMovesAndChoosesTogether) {
  const struct Row {
    std::vector<std::string> keys;
    const char* fruit;
  } rows[] = {
      {{}, "b"},            // the item marked selected
      {{"down"}, "Cherry"}, // no value: the label
      {{"down", "down"}, "d"},
      {{"home"}, "a"},
      {{"end"}, "d"},
      {{"pgup"}, "a"},
      {{"pgdn"}, "d"},
      {{"C"}, "Cherry"}, // the next label that starts with the letter
      {{"d", "a"}, "a"},
      {{"a", "a"}, "a"}, // only one starts with it
      {{"up", "space"}, "a"},
  };
  for (const Row& row : rows) {
    Choices panel;
    ASSERT_NE(panel.focusedAs<ListElement>(), nullptr);
    panel.keys(row.keys);
    EXPECT_EQ(panel.value("fruit"), row.fruit) << ::testing::PrintToString(row.keys);
  }
}

// Enter on a menu takes the item under the cursor, which it shows
// highlighted, and moves on: the first item of a menu where none is
// selected, and the one the wheel left the cursor on. A checklist's Enter
// toggles nothing.
TEST(ListKeys, EnterOnAMenuTakesTheItemUnderTheCursor) {
  Choices menu(Choices::File{"plain_menu.SCR"});
  ASSERT_NE(menu.focusedAs<ListElement>(), nullptr);
  EXPECT_EQ(menu.value("choice"), "");
  const auto enter = [&] {
    return menu.host().handleKey(IKeyboardEvent::virtualKeyFlag, 0, Key::newLine);
  };
  EXPECT_EQ(enter(), Outcome::carryOn);
  EXPECT_EQ(menu.value("choice"), "backup");
  EXPECT_EQ(menu.focusedAs<ListElement>(), nullptr); // on to OK
  EXPECT_EQ(enter(), Outcome::finished);

  Choices scrolled;
  auto* fruit = scrolled.focusedAs<ListElement>();
  fruit->setMostRows(2);
  fruit->scroll(+2); // as the wheel does: the cursor moves, nothing is chosen
  ASSERT_EQ(fruit->cursor(), 2u);
  EXPECT_EQ(scrolled.value("fruit"), "b");
  scrolled.keys({"enter"});
  EXPECT_EQ(scrolled.value("fruit"), "Cherry");
  ASSERT_TRUE(scrolled.focusedAs<ListElement>()->isMultiple());
  scrolled.keys({"enter"});
  EXPECT_EQ(scrolled.value("tops"), "y");
}

TEST(ListKeys, UpAndDownLeaveAListAtItsEnds) {
  Choices panel;
  panel.keys({"end", "down"}); // past the last fruit: to the checklist
  ListElement* tops = panel.focusedAs<ListElement>();
  ASSERT_NE(tops, nullptr);
  EXPECT_TRUE(tops->isMultiple());
  panel.keys({"up"}); // the checklist's cursor starts on its chosen item, Nuts
  EXPECT_EQ(tops->cursor(), 0u);
  panel.keys({"up"}); // and back to the fruit list
  EXPECT_FALSE(panel.focusedAs<ListElement>()->isMultiple());
}

TEST(ListKeys, AChecklistTogglesWithSpaceAndMovesWithoutChoosing) {
  const struct Row {
    std::vector<std::string> keys;
    const char* tops;
  } rows[] = {
      {{}, "y"},
      {{"up"}, "y"}, // moving chooses nothing
      {{"up", " "}, "x\ny"},
      {{" "}, ""},
      {{"down", " "}, "y\nz"},
      {{"down", "space", "home", "space"}, "x\ny\nz"}, // item order, not the order chosen
  };
  for (const Row& row : rows) {
    Choices panel;
    panel.keys({"tab"});
    ASSERT_TRUE(panel.focusedAs<ListElement>()->isMultiple());
    panel.keys(row.keys);
    EXPECT_EQ(panel.value("tops"), row.tops) << ::testing::PrintToString(row.keys);
  }
}

TEST(CheckboxKeys, SpaceAndEnterToggle) {
  Choices panel;
  panel.keys({"tab", "tab"});
  ASSERT_NE(panel.focusedAs<CheckboxElement>(), nullptr);
  EXPECT_EQ(panel.value("gift"), "");
  panel.keys({" "});
  EXPECT_EQ(panel.value("gift"), "yes");
  panel.keys({"enter"});
  EXPECT_EQ(panel.value("gift"), "");
  panel.keys({"tab"});
  EXPECT_EQ(panel.value("fast"), "express"); // checked from the start, with its own value
  panel.keys({"space"});
  EXPECT_EQ(panel.value("fast"), "");
}

// A key only asks for a selection; what chooses is the select event that the
// host routes through the panel's compound to the element owning the window.
TEST(Selection, GoesThroughTheSelectRouting) {
  Choices panel;
  auto* fruit = panel.focusedAs<ListElement>();
  IWindow* window = fruit->keyWindow();
  IKeyboardEvent down = IKeyboardEvent::forVirtualKey(window, Key::down);
  ASSERT_EQ(fruit->processKeyboardEvent(down), 1);
  EXPECT_EQ(panel.value("fruit"), "b"); // the cursor moved, nothing was chosen yet
  EXPECT_TRUE(fruit->takeSelectRequest());

  // Select events name the window's id as the control id.
  IControlEvent selection(window, window->id());
  panel.keys({"tab", "tab"}); // the gift checkbox; the fruit list keeps its cursor
  auto* gift = panel.focusedAs<CheckboxElement>();
  IControlEvent toggle(gift->keyWindow(), gift->keyWindow()->id());
  EXPECT_EQ(panel.value("gift"), "");
  EXPECT_EQ(panel.host().routeSelect(toggle), 1);
  EXPECT_EQ(panel.value("gift"), "yes");
  EXPECT_EQ(panel.host().routeSelect(selection), 1);
  EXPECT_EQ(panel.value("fruit"), "Cherry");
  IControlEvent nobody(window, 0xFFF0);
  EXPECT_EQ(panel.host().routeSelect(nobody), 0);
}

TEST(ListValues, GivenValuesChooseAndUnknownOnesAreMistakes) {
  Choices given({{"fruit", "d"}, {"tops", "x\nz"}, {"gift", "yes"}, {"fast", ""}});
  EXPECT_EQ(given.host().savedValues(),
            (NamedValues{{"fruit", "d"}, {"tops", "x\nz"}, {"gift", "yes"}, {"fast", ""}}));
  EXPECT_TRUE(given.host().problems().empty());

  Choices wrong({{"fruit", "kiwi"}, {"tops", "x\ny\nz"}, {"gift", "maybe"}});
  std::vector<std::string> reasons;
  for (const PanelHost::Problem& problem : wrong.host().problems())
    reasons.push_back(problem.name + ": " + problem.reason);
  EXPECT_EQ(reasons, (std::vector<std::string>{
                         "fruit: 'kiwi' is not one of a, b, Cherry, d",
                         "tops: must have 1 to 2 items chosen, not 3",
                         "gift: 'maybe' is not 'yes' or empty",
                     }));

  Choices none({{"fruit", ""}, {"tops", ""}});
  ASSERT_EQ(none.host().problems().size(), 2u);
  EXPECT_EQ(none.host().problems()[0].reason, "is required");
  EXPECT_EQ(none.host().problems()[1].reason, "must have 1 to 2 items chosen, not 0");
  // Choosing mends it, and OK then finishes.
  none.keys({" ", "tab", " "});
  EXPECT_TRUE(none.host().problems().empty());
}

TEST(ListScreen, RowsScrollMarksAndWhatFollows) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  Choices panel;
  std::vector<std::string> lines = panel.screen();
  auto inside = [&](int row) { // the row between the frame's edges, without the blanks
    const std::string& line = lines[static_cast<std::size_t>(row)];
    const std::size_t left = line.find("│ "), right = line.rfind("│");
    if (left == std::string::npos || right == left)
      return line;
    std::string within = line.substr(left + 4, right - left - 4);
    return within.erase(within.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(inside(2), "( ) Apple");
  EXPECT_EQ(inside(3), "(*) Banana");
  EXPECT_EQ(inside(6), "[ ] Cream");
  EXPECT_EQ(inside(7), "[x] Nuts  ↓"); // Sauce is hidden below
  EXPECT_EQ(inside(8), "[ ] Gift wrap");
  EXPECT_EQ(inside(10), "After the lists");

  panel.keys({"tab", "down"}); // the checklist scrolls to Sauce
  lines = panel.screen();
  EXPECT_EQ(inside(6), "[x] Nuts  ↑");
  EXPECT_EQ(inside(7), "[ ] Sauce");
}

// A list without `width` is as wide as its widest item up to what the
// screen shows: an item longer than that is cut after a word with "...",
// inside a whole frame, and its value is whole all the same.
using ListScreenWidth = Utf8Text;
TEST_F(ListScreenWidth, AnItemWiderThanTheScreenIsCutInsideTheFrame) {
  const std::string edge = "│";
  const struct Row {
    int columns;
    const char* first; // the long item's row inside the frame
    const char* late;  // and the item of the list at col=20
  } rows[] = {
      {80, "( ) files - the file server in the basement, which holds the home...",
       "( ) one more list with an item that runs on past the..."},
      {40, "( ) files - the file server in...", "( ) one more..."},
      {250,
       "( ) files - the file server in the basement, which holds the home folders of "
       "every user and the shared project folders",
       "( ) one more list with an item that runs on past the right edge of a terminal"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.columns);
    Choices panel(Choices::File{"long_items.SCR"});
    const std::vector<std::string> lines = panel.screen(row.columns);
    for (const std::string shown : {row.first, row.late}) {
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(shown + " ") != std::string::npos;
      });
      ASSERT_NE(line, lines.end()) << shown;
      // The frame's right edge is on the screen, after blanks.
      const std::string trimmed = line->substr(0, line->find_last_not_of(' ') + 1);
      EXPECT_EQ(trimmed.substr(trimmed.size() - edge.size()), edge) << *line;
      EXPECT_LE(scrpanel::tools::textColumns(trimmed), static_cast<std::size_t>(row.columns));
    }
    EXPECT_EQ(lines[23].find("cut"), std::string::npos) << lines[23];
    // The values are the items' own, whole.
    panel.keys({"down", "up"});
    EXPECT_EQ(panel.value("host"), "files");
  }
}

TEST(TextWrap, AtBlanksWithinTheWidth) {
  using scrpanel::tools::wrappedLines;
  using Lines = std::vector<std::string>;
  const struct Row {
    const char* text;
    unsigned long width;
    Lines lines;
  } rows[] = {
      {"short", 10, {"short"}},
      {"exactly ten", 11, {"exactly ten"}},
      {"two words", 5, {"two", "words"}},
      {"one  two   three", 8, {"one  two", "three"}},       // blanks at a break go
      {"abcdefghij klm", 4, {"abcd", "efgh", "ij", "klm"}}, // a long word is cut
      {"caf\xc3\xa9s", 4, {"caf", "\xc3\xa9s"}},            // never inside a character
      {"no limit at all", 0, {"no limit at all"}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(wrappedLines(row.text, row.width), row.lines) << row.text;
}

// In UTF-8 text a width counts the columns the terminal gives a character,
// not its bytes; a long word is cut in linear time, however long.
TEST(TextWrap, InUtf8TextWidthsCountColumns) {
  using scrpanel::tools::wrappedLines;
  using Lines = std::vector<std::string>;
  std::setlocale(LC_CTYPE, "C.UTF-8");
  scrpanel::tools::setUtf8Text(true);
  const struct Row {
    std::string text;
    unsigned long width;
    Lines lines;
  } rows[] = {
      {"caf\xc3\xa9s", 4, {"caf\xc3\xa9", "s"}},
      {"\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9",
       5,
       {"\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9"}},
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
       5, // two columns each
       {"\xe6\x97\xa5\xe6\x9c\xac", "\xe8\xaa\x9e"}},
      {"\xe6\x97\xa5x", 1, {"\xe6\x97\xa5", "x"}}, // wider than the row: a row of its own
  };
  for (const Row& row : rows)
    EXPECT_EQ(wrappedLines(row.text, row.width), row.lines) << row.text;
  const Lines cut = wrappedLines(std::string(4 << 20, 'y'), 76);
  EXPECT_EQ(cut.size(), ((4u << 20) + 75) / 76);
  EXPECT_EQ(cut.front(), std::string(76, 'y'));

  // A panel is as wide as the columns of its widest element.
  const struct Panel {
    const char* element;
    unsigned long columns;
  } panels[] = {
      {"<text>Gr\xc3\xb6\xc3\x9f\xe6\x97\xa5\xe6\x9c\xac</text>", 8},
      {"<check name=c>\xc3\x9c"
       "ber</check>",
       8},                                                          // "[ ] " and 4
      {"<list name=l><item value=a>Caf\xc3\xa9</item></list>", 10}, // 6 around 4
  };
  for (const Panel& panel : panels) {
    SCOPED_TRACE(panel.element);
    const std::string file = ::testing::TempDir() + "utf8_width.SCR";
    {
      std::ofstream out(file);
      out << "<panel>\n" << panel.element << "\n</panel>\n";
    }
    VariableMap variables;
    ElementSequence elements;
    scrpanel::readPanelFile(IString(file), &elements, &variables);
    PanelTree tree(&elements);
    PanelHost host(&tree, &variables, data);
    host.start();
    EXPECT_EQ(host.columns(), panel.columns);
  }
  scrpanel::tools::setUtf8Text(false);
  std::setlocale(LC_CTYPE, "C");
}

TEST(TextWrap, AWrappedTextTakesItsRowsAndNowrapKeepsOne) {
  VariableMap variables;
  ElementSequence elements;
  scrpanel::ReadOptions options;
  options.extent = scrpanel::ReadExtent::firstPanel;
  scrpanel::readPanelFile(IString(data + "/wrap.SCR"), &elements, &variables, options);
  PanelTree tree(&elements);
  PanelHost host(&tree, &variables, data);
  host.start();
  EXPECT_EQ(host.focused()->startingRow(), 5u); // 3 rows of text, 1 kept whole
  EXPECT_EQ(host.columns(), 86u);               // the text kept whole is the widest
}

} // namespace
