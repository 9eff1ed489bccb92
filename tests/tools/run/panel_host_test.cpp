// SPDX-License-Identifier: MIT
// PanelHost without a terminal: keys as the terminal view hands them over,
// routed through the panel's compound to the focused field and its real
// validator; layout on the canvas; groups; REXX buttons on the real
// interpreter, with what the procedures write kept off our own descriptors.
#include "EntryTypes.h"
#include "TextUnits.h"
#include "Utf8Text.h"
#include "run/MemoryScreen.h"
#include "run/PanelHost.h"
#include "run/PanelRenderer.h"
#include "run/kinds/ListElement.h"
#include "scrpanel/markup/Reader.h"

#include "scrpanel/platform/IStaticText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using scrpanel::PanelTree;
using scrpanel::tools::run::ButtonElement;
using scrpanel::tools::run::EntryElement;
using scrpanel::tools::run::ListElement;
using scrpanel::tools::run::MemoryScreen;
using scrpanel::tools::run::PanelHost;
using Outcome = PanelHost::Outcome;
using Key = IKeyboardEvent::VirtualKey;

const std::string data = SCRPANEL_TEST_DATA "/tools/run";
const std::string examples = SCRPANEL_SOURCE_DIR "/examples";

class Panel {
public:
  // REXX buttons run, trusted, unless a policy is given.
  explicit Panel(const std::string& file, const std::string& folder = data,
                 std::vector<std::pair<std::string, std::string>> given = {},
                 std::optional<PanelHost::RexxPolicy> rexx = std::nullopt) {
    for (auto& [name, value] : given)
      variables_.add(XVariable(IString(name), IString(value)));
    ElementSequence elements;
    scrpanel::ReadOptions options;
    options.extent = scrpanel::ReadExtent::firstPanel;
    scrpanel::readPanelFile(IString(folder + "/" + file), &elements, &variables_, options);
    tree_ = std::make_unique<PanelTree>(&elements);
    host_ = std::make_unique<PanelHost>(tree_.get(), &variables_, folder);
    host_->setRexxPolicy(rexx ? *rexx : PanelHost::RexxPolicy{true, true, folder + "/" + file, {}});
    host_->start();
  }
  PanelHost& host() { return *host_; }

  // Each character as a typed key; the outcome of the last refusal, if any.
  Outcome type(const std::string& text) {
    Outcome outcome = Outcome::carryOn;
    for (char c : text) {
      Outcome one = host_->handleKey(IKeyboardEvent::characterFlag, static_cast<unsigned char>(c),
                                     Key::noKey);
      if (one != Outcome::carryOn)
        outcome = one;
    }
    return outcome;
  }
  Outcome press(Key key, int times = 1) {
    Outcome outcome = Outcome::carryOn;
    while (times-- > 0) {
      outcome = host_->handleKey(IKeyboardEvent::virtualKeyFlag, 0, key);
      host_->finishProcedure();
    }
    return outcome;
  }
  Outcome control(char letter) {
    return host_->handleKey(IKeyboardEvent::characterFlag | IKeyboardEvent::ctrlFlag,
                            static_cast<unsigned char>(letter), Key::noKey);
  }
  EntryElement* entry() { return dynamic_cast<EntryElement*>(host_->focused()); }
  ButtonElement* button() { return dynamic_cast<ButtonElement*>(host_->focused()); }
  std::string focusedName() {
    if (EntryElement* field = entry())
      return field->fieldName();
    return button() ? "[" + button()->caption() + "]" : "(none)";
  }
  std::string value() { return entry() ? entry()->value().toStdString() : "(no entry)"; }
  // The field as the renderer draws it on a UTF-8 screen: the characters of
  // its cells, and the cursor's column in it (-1 when it is elsewhere).
  struct Drawn {
    std::string cells;
    long cursor = -1;
  };
  Drawn drawn(const std::string& field) {
    MemoryScreen screen(24, 80, true);
    scrpanel::tools::run::PanelRenderer renderer;
    renderer.paint(*host_, screen);
    Drawn shown;
    for (const IMultiCellCanvas::Cell& cell : host_->canvas().cells()) {
      auto* entry = dynamic_cast<EntryElement*>(host_->ownerOf(cell.window));
      if (!entry || entry->fieldName() != field)
        continue;
      for (int row = 0; row < screen.rows(); ++row)
        for (int column = 0; column < screen.columns(); ++column) {
          unsigned long canvasColumn = 0, canvasRow = 0;
          if (!renderer.canvasCellAt(row, column, &canvasColumn, &canvasRow) ||
              canvasColumn != cell.column || canvasRow != cell.row)
            continue;
          for (unsigned long i = 0; i < cell.columnSpan; ++i)
            shown.cells += screen.at(row, column + static_cast<int>(i)).character;
          if (screen.cursorRow() == row)
            shown.cursor = screen.cursorColumn() - column;
          return shown;
        }
    }
    ADD_FAILURE() << "no field " << field << " is drawn";
    return shown;
  }
  // Keys as words: "Home", "End", "Left", "Right", "BSpace", "Delete", any
  // of them with "*N" for N times, "click N" for a click at the field's
  // column N (from 0), or else text to type. The field is drawn after each
  // key, as the terminal draws it.
  void act(const std::vector<std::string>& words, const std::string& field) {
    const std::pair<const char*, Key> names[] = {
        {"Home", Key::home},   {"End", Key::end},          {"Left", Key::left},
        {"Right", Key::right}, {"BSpace", Key::backSpace}, {"Delete", Key::deleteKey},
    };
    for (const std::string& word : words) {
      const std::size_t star = word.find('*');
      const std::string name = word.substr(0, star);
      int times = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
      const auto named = std::find_if(std::begin(names), std::end(names),
                                      [&](const auto& pair) { return name == pair.first; });
      for (; times > 0; --times) {
        if (named != std::end(names))
          press(named->second);
        else if (word.rfind("click ", 0) == 0)
          clickField(field, std::stoul(word.substr(6)));
        else
          type(word);
        drawn(field);
      }
    }
  }
  // The text of the label whose cell starts at the column and row.
  std::string labelAt(unsigned long column, unsigned long row) {
    auto* label = dynamic_cast<IStaticText*>(host_->canvas().windowAt(column, row));
    return label ? label->text().toStdString() : "(none)";
  }

private:
  void clickField(const std::string& field, unsigned long at) {
    for (const IMultiCellCanvas::Cell& cell : host_->canvas().cells()) {
      auto* entry = dynamic_cast<EntryElement*>(host_->ownerOf(cell.window));
      if (entry && entry->fieldName() == field) {
        host_->click(cell.column + at, cell.row);
        return;
      }
    }
    ADD_FAILURE() << "no field " << field;
  }

  VariableMap variables_;
  std::unique_ptr<PanelTree> tree_;
  std::unique_ptr<PanelHost> host_;
};

// A row whose name the library's factory does not know would leave its
// fields without a validator.
TEST(PanelHostKeys, EveryEntryTypeGetsTheLibrarysValidatorOfItsName) {
  using namespace scrpanel::tools;
  std::istringstream listed(entryTypeNames());
  std::vector<std::string> names{""};
  for (std::string name; std::getline(listed >> std::ws, name, ',');)
    names.push_back(name);
  EXPECT_EQ(names.size(), scrpanel::validatorTypeNames().size() + 1);
  for (const std::string& name : names) {
    SCOPED_TRACE("type " + name);
    const EntryType* type = entryTypeNamed(name);
    ASSERT_NE(type, nullptr);
    scrpanel::ValidatorHolder validator = validatorFor(*type, EntryLimits{});
    ASSERT_TRUE(validator);
    EXPECT_EQ(validator.typeName(), name);
  }
}

TEST(PanelHostKeys, EachKindOfFieldTakesWhatItsValidatorAccepts) {
  const struct Row {
    const char* field;
    std::string typed;
    std::string value;
    bool refused; // some key of it was refused
  } rows[] = {
      {"alpha", "ab1c", "abc", true},
      {"alpha", "abcdefghij", "abcdefgh", true}, // maxlen 8
      {"alnum", "a_1 B", "a1B", true},
      {"integer", "600", "60", true}, // 0 to 500
      {"integer", "-5", "5", true},
      {"float", "-5.5", "-5.5", false},
      {"float", "-50", "-5", true},
      {"hex", "fFz9", "fF9", true},
      {"HEX", "Ff0", "F0", true},
      {"hexlower", "fF0", "f0", true},
      {"binary", "102", "10", true},
      {"binary", "110", "11", true}, // 0 to 5
      {"ip", "10.0..1", "10.0.1", true},
      {"ip", "256", "25", true},
      {"sna", "1A#", "A#", true},
      {"password", "p w!\x01", "p w!", false}, // control characters are not typed
      {"free", "Any text, at all.", "Any text, at all.", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.field) + " typed " + row.typed);
    Panel panel("kinds.SCR");
    while (panel.focusedName() != row.field)
      ASSERT_EQ(panel.press(Key::tab), Outcome::carryOn);
    EXPECT_EQ(panel.type(row.typed) == Outcome::refused, row.refused);
    EXPECT_EQ(panel.value(), row.value);
  }
}

TEST(PanelHostKeys, EditingKeysMoveTheCursorAndEditAtIt) {
  Panel panel("kinds.SCR"); // the focus starts on alpha
  ASSERT_EQ(panel.focusedName(), "alpha");
  panel.type("bd");
  panel.press(Key::left);
  panel.type("c");
  panel.press(Key::home);
  panel.type("a");
  EXPECT_EQ(panel.value(), "abcd");
  EXPECT_EQ(panel.entry()->cursor(), 1u);
  panel.press(Key::deleteKey);
  EXPECT_EQ(panel.value(), "acd");
  panel.press(Key::end);
  panel.press(Key::backSpace);
  EXPECT_EQ(panel.value(), "ac");
  panel.control('a');
  panel.control('k'); // clear to the end
  EXPECT_EQ(panel.value(), "");
  panel.type("xy");
  panel.control('u');
  EXPECT_EQ(panel.value(), "");
  EXPECT_EQ(panel.press(Key::backSpace), Outcome::carryOn); // nothing left to remove
}

TEST(PanelHostKeys, ARefusedKeyLeavesTheTextAndSaysWhy) {
  Panel panel("kinds.SCR");
  panel.press(Key::tab, 2);
  ASSERT_EQ(panel.focusedName(), "integer");
  panel.type("50");
  EXPECT_EQ(panel.type("1"), Outcome::refused);
  EXPECT_EQ(panel.value(), "50");
  EXPECT_EQ(panel.entry()->cursor(), 2u);
  EXPECT_EQ(panel.host().status(),
            "Key refused: Integer 0-500 must be a whole number from 0 to 500");
  panel.type("0");
  EXPECT_EQ(panel.host().status(), "");
  EXPECT_EQ(panel.value(), "500");
}

// A refusal is a warning on the status line, whatever the bytes of the
// character that was refused.
TEST(PanelHostKeys, ARefusedCharacterOfAnyLengthWarns) {
  scrpanel::tools::setUtf8Text(true);
  const struct Row {
    const char* label;
    int tabs; // from the first field of utf8.SCR
    std::string filled;
    std::string refused;
    std::string status;
  } rows[] = {
      {"a digit in a field of letters", 4, "ab", "1", "Key refused: Letters must be letters only"},
      {"an accented letter in a field of letters", 4, "ab", "\xc3\xa9",
       "Key refused: Letters must be letters only (ASCII characters only)"},
      {"an ASCII letter past maxlen", 2, "abcde", "f",
       "Key refused: Short must be at most 5 characters"},
      {"an emoji past maxlen", 2, "abcde", "\xf0\x9f\x99\x82",
       "Key refused: Short must be at most 5 characters"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Panel panel("utf8.SCR");
    panel.press(Key::tab, row.tabs);
    panel.type(row.filled);
    EXPECT_EQ(panel.host().handleText(row.refused), Outcome::refused);
    EXPECT_EQ(panel.value(), row.filled);
    EXPECT_EQ(panel.host().status(), row.status);
    EXPECT_TRUE(panel.host().statusWarns());
  }
  scrpanel::tools::setUtf8Text(false);
}

TEST(PanelHostKeys, FocusMovesOverEntriesAndButtons) {
  Panel panel("login.SCR", examples);
  std::vector<std::string> order;
  for (int i = 0; i < 6; ++i) {
    order.push_back(panel.focusedName());
    panel.press(Key::tab);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"userid", "password", "account", "[Sign on]",
                                             "[Cancel]", "userid"}));
  ASSERT_EQ(panel.focusedName(), "password");
  panel.press(Key::backTab, 2); // round the start
  EXPECT_EQ(panel.focusedName(), "[Cancel]");
  panel.press(Key::up, 2);
  EXPECT_EQ(panel.focusedName(), "account");
  panel.press(Key::down);
  EXPECT_EQ(panel.focusedName(), "[Sign on]");
  panel.press(Key::home); // a button takes no editing keys
  EXPECT_EQ(panel.focusedName(), "[Sign on]");
  panel.press(Key::tab, 2);
  ASSERT_EQ(panel.focusedName(), "userid");
  panel.press(Key::newLine); // Enter on a field moves on
  EXPECT_EQ(panel.focusedName(), "password");
}

TEST(PanelHostFinish, BlankRequiredAndRefusedFieldsAreReportedAndFocused) {
  Panel panel("login.SCR", examples);
  EXPECT_EQ(panel.press(Key::f10), Outcome::carryOn);
  EXPECT_EQ(panel.host().status(), "User ID: is required (and 1 more)");
  EXPECT_EQ(panel.focusedName(), "userid");
  panel.type("ann");
  panel.press(Key::tab, 3);
  ASSERT_EQ(panel.focusedName(), "[Sign on]");
  EXPECT_EQ(panel.press(Key::newLine), Outcome::carryOn);
  EXPECT_EQ(panel.host().status(), "Password: is required");
  EXPECT_EQ(panel.focusedName(), "password");
  panel.type("pw");
  EXPECT_EQ(panel.press(Key::f10), Outcome::finished);
  EXPECT_EQ(
      panel.host().savedValues(),
      (scrpanel::tools::run::NamedValues{{"userid", "ann"}, {"password", "pw"}, {"account", ""}}));

  Panel network("network.SCR", examples);
  while (network.focusedName() != "mtu")
    network.press(Key::tab);
  network.control('u');
  network.type("5"); // accepted while typing: more digits can bring it into the range
  EXPECT_EQ(network.value(), "5");
  network.press(Key::tab);
  EXPECT_EQ(network.press(Key::f10), Outcome::carryOn);
  EXPECT_EQ(network.host().status(), "MTU: must be a whole number from 576 to 9000");
  EXPECT_EQ(network.focusedName(), "mtu");

  // A label that is a sentence names the field by its start.
  Panel pizza("checklist.SCR", examples, {{"toppings", "cheese\nolives\nham\nonions\npeppers"}});
  EXPECT_EQ(pizza.press(Key::f10), Outcome::carryOn);
  EXPECT_EQ(pizza.host().status(),
            "Choose two to four toppings...: must have 2 to 4 items chosen, not 5");
}

TEST(PanelHostFinish, EscCancelAndControlKeys) {
  Panel panel("login.SCR", examples);
  EXPECT_EQ(panel.press(Key::escape), Outcome::escaped);
  EXPECT_EQ(panel.control('c'), Outcome::interrupted);
  EXPECT_EQ(panel.control('l'), Outcome::repaint);
  panel.press(Key::backTab);
  ASSERT_EQ(panel.focusedName(), "[Cancel]");
  EXPECT_EQ(panel.type(" "), Outcome::cancelled);
  EXPECT_EQ(panel.press(Key::newLine), Outcome::cancelled);
}

// A panel file of the test's own, in a folder that goes with it.
class WrittenPanel {
public:
  explicit WrittenPanel(const std::string& text) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "scrpanel-panel-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::ofstream(folder_ / "panel.SCR") << text;
  }
  ~WrittenPanel() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string folder() const { return folder_.string(); }

private:
  std::filesystem::path folder_;
};

// The next key closes the help box and does nothing else, whether it is one
// byte or a character of several; Ctrl-C ends the program all the same.
TEST(PanelHostFinish, TheHelpBoxTakesTheNextKeyButCtrlC) {
  scrpanel::tools::setUtf8Text(true);
  WrittenPanel file("<panel>\n<entry name=n width=10 help=\"Your name\">ab</entry>\n</panel>\n");
  Panel panel("panel.SCR", file.folder());
  const struct Row {
    const char* label;
    std::function<Outcome(Panel&)> key;
  } rows[] = {
      {"a letter", [](Panel& p) { return p.type("x"); }},
      {"a character of two bytes", [](Panel& p) { return p.host().handleText("\xc3\xa9"); }},
      {"a character of four bytes",
       [](Panel& p) { return p.host().handleText("\xf0\x9f\x99\x82"); }},
      {"Backspace", [](Panel& p) { return p.press(Key::backSpace); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    panel.press(Key::f1);
    ASSERT_TRUE(panel.host().helpOpen());
    EXPECT_EQ(row.key(panel), Outcome::carryOn);
    EXPECT_FALSE(panel.host().helpOpen());
    EXPECT_EQ(panel.value(), "ab");
  }
  panel.press(Key::f1);
  ASSERT_TRUE(panel.host().helpOpen());
  EXPECT_EQ(panel.control('c'), Outcome::interrupted);
  scrpanel::tools::setUtf8Text(false);
}

TEST(PanelHostLayout, RowsAndColumnsOrOneElementPerRow) {
  Panel address("address.SCR", examples, {{"country", "NL"}});
  EXPECT_EQ(address.labelAt(1, 3), "Name:");
  EXPECT_EQ(address.labelAt(1, 6), "Postcode (NL):"); // resolved when drawn
  const struct Cell {
    const char* name;
    unsigned long column, row;
  } cells[] = {{"fullname", 24, 3},       {"street", 24, 4}, {"postcode", 24, 6},
               {"[Look up city]", 36, 6}, {"city", 24, 7},   {"[Save]", 24, 10},
               {"[Cancel]", 34, 10}};
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.name);
    while (address.focusedName() != cell.name)
      address.press(Key::tab);
    EXPECT_EQ(address.host().focused()->startingColumn(), cell.column);
    EXPECT_EQ(address.host().focused()->startingRow(), cell.row);
  }
  EXPECT_EQ(address.host().columns(), 63u); // fullname: column 24, 40 wide
  EXPECT_EQ(address.host().rows(), 10u);

  Panel login("login.SCR", examples);
  EXPECT_EQ(login.labelAt(1, 2), "User ID:");
  EXPECT_EQ(login.host().focused()->startingRow(), 3u);
  EXPECT_EQ(login.host().rows(), 9u);
}

// run leaves references as written only past the budget that lint checks a
// panel against, so that a panel lint finds within it shows whole.
TEST(PanelHostLayout, AListWithoutHeightLeavesRoomForTheRestOfThePanel) {
  const struct Row {
    const char* file;
    unsigned long screenRows;
    unsigned long listRows, panelRows;
  } rows[] = {
      {"long_list.SCR", 20, 20, 20}, // the list alone takes every row
      {"long_menu.SCR", 20, 18, 20}, // a text above it and a button below
      {"long_menu.SCR", 8, 6, 8},    {"long_menu.SCR", 3, 3, 5}, // never fewer than three rows
      {"long_menu.SCR", 40, 30, 32},                             // every item where they fit
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " on " + std::to_string(row.screenRows) + " rows");
    Panel panel(row.file);
    panel.host().setScreenRows(row.screenRows);
    auto* list = dynamic_cast<ListElement*>(panel.host().focused());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->shownRows(), row.listRows);
    EXPECT_EQ(panel.host().rows(), row.panelRows);
  }
}

TEST(PanelHostLayout, TextsShareTheSubstitutionBudgetThatLintChecks) {
  Panel panel("mid_budget.SCR");
  EXPECT_EQ(panel.host().status().find("References left as written"), std::string::npos)
      << panel.host().status();
}

TEST(PanelHostLayout, UnknownTagsShowTheirText) {
  Panel panel("unknown_tag.SCR");
  EXPECT_EQ(panel.labelAt(1, 1), "A note shows its text.");
  EXPECT_EQ(panel.labelAt(1, 2), "(none)"); // an empty text, on a row of its own
  EXPECT_EQ(panel.labelAt(1, 3), "Tag names match in any case."); // <hr> shows nothing
  EXPECT_EQ(panel.host().focused()->startingRow(), 4u);
}

TEST(PanelHostGroups, DisabledElementsTakeNoFocusAndAreNotJudged) {
  Panel panel("group.SCR");
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i, panel.press(Key::tab))
    order.push_back(panel.focusedName());
  EXPECT_EQ(order, (std::vector<std::string>{"[Direct]", "[Use a proxy]", "user", "[OK]"}));
  EXPECT_TRUE(panel.host().problems().empty());

  panel.press(Key::tab); // to Use a proxy
  ASSERT_EQ(panel.focusedName(), "[Use a proxy]");
  panel.press(Key::newLine);
  panel.press(Key::tab);
  EXPECT_EQ(panel.focusedName(), "proxyhost");
  ASSERT_EQ(panel.host().problems().size(), 1u);
  EXPECT_EQ(panel.host().problems()[0].reason, "is required");

  panel.host().enableGroup("proxy", false); // the focus leaves a field that goes
  EXPECT_EQ(panel.focusedName(), "user");
}

// An OK button that a group keeps disabled until another button enables it
// ("I agree") is not pressed by F10 either; one enabled OK button will do.
TEST(PanelHostGroups, F10FinishesOnlyWhenAnOkButtonIsEnabled) {
  WrittenPanel file("<panel>\n<entry name=n>x</entry>\n"
                    "<button enable=final>I agree</button>\n"
                    "<button action=ok group=final disabled>Save</button>\n</panel>\n");
  Panel panel("panel.SCR", file.folder());
  EXPECT_EQ(panel.press(Key::f10), Outcome::refused);
  EXPECT_EQ(panel.host().status(), "'Save' is disabled, so the panel cannot be finished yet");
  EXPECT_EQ(panel.host().finishingRefused(), panel.host().status());
  panel.press(Key::tab);
  ASSERT_EQ(panel.focusedName(), "[I agree]");
  panel.press(Key::newLine);
  EXPECT_EQ(panel.host().finishingRefused(), "");
  EXPECT_EQ(panel.press(Key::f10), Outcome::finished);

  WrittenPanel buttonless("<panel>\n<entry name=n>x</entry>\n</panel>\n");
  EXPECT_EQ(Panel("panel.SCR", buttonless.folder()).host().finishingRefused(), "");
}

TEST(PanelHostKeys, NumbersTakeWhatCanStillBecomeOne) {
  const struct Row {
    int field; // tabs from the first field
    std::string typed;
    std::string value;
  } rows[] = {
      {0, "-5", "-5"},                     // integer without min
      {1, "-5", "-5"},                     // integer from -50
      {1, "5-", "5"},                      // a sign only in front
      {2, "0.75", "0.75"},                 // float from 0.5: "0." is on the way
      {2, "1.", "1."},     {3, "-f", "f"}, // hex takes no sign, whatever its range
      {4, "1f", "1f"},                     // hex from 16: "1" is on the way
      {5, "fff", "ff"},                    // hex up to 255
      {6, "-11", "11"},                    // binary from -4
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    Panel panel("numbers.SCR");
    panel.press(Key::tab, row.field);
    panel.type(row.typed);
    EXPECT_EQ(panel.value(), row.value);
  }
}

TEST(PanelHostKeys, InUtf8TextEditingKeysWorkByCharacter) {
  struct Row {
    const char* label;
    bool utf8;
    std::vector<std::string> typed; // each a character, or a key's name
    std::string value;
  } rows[] = {
      {"Backspace after a two-byte character", true, {"c", "a", "f", "\xc3\xa9", "BSpace"}, "caf"},
      {"bytes without UTF-8", false, {"c", "a", "f", "\xc3", "\xa9", "BSpace"}, "caf\xc3"},
      {"Left over an emoji, then Delete",
       true,
       {"a", "\xf0\x9f\x99\x82", "b", "Left", "Left", "Delete"},
       "ab"},
      {"Left and Right keep to boundaries",
       true,
       {"\xe5\xb1\xb1", "\xe7\x94\xb0", "Left", "x", "Right", "y"},
       "\xe5\xb1\xb1x\xe7\x94\xb0y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    scrpanel::tools::setUtf8Text(row.utf8);
    Panel panel("utf8.SCR");
    panel.press(Key::tab, 2); // the Short field, empty, no limit hit here
    for (const std::string& key : row.typed) {
      if (key == "BSpace")
        panel.press(Key::backSpace);
      else if (key == "Left")
        panel.press(Key::left);
      else if (key == "Right")
        panel.press(Key::right);
      else if (key == "Delete")
        panel.press(Key::deleteKey);
      else
        panel.host().handleText(key);
    }
    EXPECT_EQ(panel.value(), row.value);
  }
  scrpanel::tools::setUtf8Text(false);
}

// Drawing takes the terminal's character widths, so these tests run in a
// UTF-8 locale.
using PanelHostDrawing = Utf8Text;

// A value far longer than its field costs the field's width to draw: each
// draw below would take minutes if the shown part were found by counting
// from its start again for each character it moves by.
TEST_F(PanelHostDrawing, ALongValueScrollsWithTheCursorAtBothEnds) {
  const std::string middle(1 << 20, '.');
  Panel panel("utf8.SCR", data, {{"name", "head" + middle + "tail"}});
  ASSERT_EQ(panel.focusedName(), "name"); // 16 columns, the cursor at the end
  const std::string dots(11, '.');
  const struct Step {
    std::vector<std::string> keys; // as Panel::act takes them
    std::string cells;
    long cursor;
  } steps[] = {
      {{}, dots + "tail_", 15},
      {{"Home"}, "head" + dots + ".", 0},
      {{"Right", "X"}, "hXead" + dots, 2},
      {{"BSpace"}, "head" + dots + ".", 1},
      {{"BSpace"}, "ead" + dots + "..", 0},
      {{"End"}, dots + "tail_", 15},
      {{"BSpace"}, dots + "tai__", 14}, // the view stays where it was
      {{"Y"}, dots + "taiY_", 15},
      {{"Right", "Z"}, dots.substr(1) + "taiYZ_", 15}, // Right at the end stays there
      {{"Left", "Left"}, dots.substr(1) + "taiYZ_", 13},
      {{"click 2"}, dots.substr(1) + "taiYZ_", 2},
      {{"Delete"}, dots.substr(2) + "taiYZ__", 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys.empty() ? std::string("as given") : step.keys.front());
    panel.act(step.keys, "name");
    const Panel::Drawn drawn = panel.drawn("name");
    EXPECT_EQ(drawn.cells, step.cells);
    EXPECT_EQ(drawn.cursor, step.cursor);
  }
  EXPECT_EQ(panel.value(), "ead" + middle.substr(1) + "taiYZ");
  panel.press(Key::tab); // without the focus the field shows its beginning
  EXPECT_EQ(panel.drawn("name").cells, "ead" + std::string(13, '.'));
}

// A field that holds as many characters as its maxlen takes no more, so the
// cursor after its last character stands on that character: a value as long
// as the field shows whole, where it would lose its first character to a
// cell kept for typing.
TEST_F(PanelHostDrawing, AFullFieldShowsItsWholeValueWithTheCursorOnItsLastCharacter) {
  WrittenPanel file("<panel>\n<entry name=code width=5 maxlen=5>\n"
                    "<entry name=wide width=6 maxlen=3>\n"
                    "<entry name=long width=5 maxlen=8>\n"
                    "<entry name=open width=5>\n</panel>\n");
  const std::string sun = "\xe6\x97\xa5";
  const struct Row {
    const char* label;
    const char* field;
    std::string given;             // its value before the keys
    std::vector<std::string> keys; // as Panel::act takes them
    std::string cells;
    long cursor;
  } rows[] = {
      {"as long as its field", "code", "", {"abcde"}, "abcde", 4},
      {"one character short", "code", "", {"abcd"}, "abcd_", 4},
      {"full, then one removed", "code", "", {"abcde", "BSpace"}, "abcd_", 4},
      {"full, the cursor moved to the start", "code", "", {"abcde", "Home"}, "abcde", 0},
      {"wide characters", "wide", sun + sun + sun, {}, sun + sun + sun, 4},
      {"longer than its field", "long", "", {"abcdefgh"}, "defgh", 4},
      {"without maxlen, a cell to type in", "open", "", {"abcde"}, "bcde_", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Panel panel("panel.SCR", file.folder(), {{row.field, row.given}});
    while (panel.focusedName() != row.field)
      ASSERT_EQ(panel.press(Key::tab), Outcome::carryOn);
    panel.act(row.keys, row.field);
    const Panel::Drawn drawn = panel.drawn(row.field);
    EXPECT_EQ(drawn.cells, row.cells);
    EXPECT_EQ(drawn.cursor, row.cursor);
  }
}

// A message taller than the screen: PgUp and PgDn, which a button has no
// use for, scroll the view by pages so that its start can be read; any other
// key brings the focus back into view.
TEST_F(PanelHostDrawing, PgUpAndPgDnScrollAPanelTallerThanTheScreen) {
  std::string words;
  for (int i = 1; i <= 60; ++i)
    words += "word" + std::to_string(i) + " ";
  WrittenPanel file("<panel title=Notice>\n<text>" + words +
                    "</text>\n<button action=ok>OK</button>\n</panel>\n");
  Panel panel("panel.SCR", file.folder());
  scrpanel::tools::run::PanelRenderer renderer;
  const auto shown = [&] {
    MemoryScreen screen(12, 40, true);
    renderer.paint(panel.host(), screen);
    std::string all;
    for (int row = 0; row < 12; ++row)
      all += screen.line(row) + "\n";
    return all;
  };
  const struct Step {
    const char* label;
    std::function<Outcome(Panel&)> key;
    bool top;    // the title and the first words are in view
    bool button; // and the button is
  } steps[] = {
      {"at the start", nullptr, false, true},
      {"PgUp", [](Panel& p) { return p.press(Key::pageUp); }, true, false},
      {"PgUp at the top", [](Panel& p) { return p.press(Key::pageUp); }, true, false},
      {"PgDn", [](Panel& p) { return p.press(Key::pageDown); }, false, true},
      {"PgUp, then Tab",
       [](Panel& p) {
         p.press(Key::pageUp);
         return p.press(Key::tab);
       },
       false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    if (step.key) {
      EXPECT_EQ(step.key(panel), Outcome::carryOn);
    }
    const std::string screen = shown();
    EXPECT_EQ(screen.find(" Notice ") != std::string::npos, step.top) << screen;
    EXPECT_EQ(screen.find("│ word1 ") != std::string::npos, step.top) << screen;
    EXPECT_EQ(screen.find("[>OK<]") != std::string::npos, step.button) << screen;
  }
}

// A text taller than the screen is painted only where the screen shows it:
// at every scroll position each row of the frame between its edges holds the
// next line of the text, the first and the last row included.
TEST_F(PanelHostDrawing, ATextTallerThanTheScreenFillsEveryRowItScrollsTo) {
  std::string words;
  for (int i = 10; i < 50; ++i)
    words += "l" + std::to_string(i) + " ";
  // Four columns wide, so that each word is a line of its own.
  WrittenPanel file("<panel width=4>\n<text>" + words +
                    "</text>\n<button action=ok>OK</button>\n</panel>\n");
  Panel panel("panel.SCR", file.folder());
  scrpanel::tools::run::PanelRenderer renderer;
  for (const Key key : {Key::noKey, Key::pageUp, Key::pageUp, Key::pageUp, Key::pageDown}) {
    SCOPED_TRACE(key == Key::noKey ? "at the start" : key == Key::pageUp ? "PgUp" : "PgDn");
    if (key != Key::noKey) {
      panel.press(key);
    }
    MemoryScreen screen(12, 40, true);
    renderer.paint(panel.host(), screen);
    int last = 0; // the number of the line on the row above
    for (int row = 0; row < 10; ++row) {
      const std::string line = screen.line(row);
      if (line.find("\xe2\x94\x8c") != std::string::npos || // the frame's top
          line.find("\xe2\x94\x94") != std::string::npos || // and bottom
          line.find("OK") != std::string::npos) {
        last = 0;
        continue;
      }
      const std::size_t at = line.find("\xe2\x94\x82 l"); // an edge, then a line
      ASSERT_NE(at, std::string::npos) << "row " << row << " holds no line:\n" << screen.text();
      const int number = std::stoi(line.substr(at + 5, 2));
      if (last != 0) {
        EXPECT_EQ(number, last + 1) << screen.text();
      }
      last = number;
    }
  }
}

// A letter beyond ASCII moves a menu's cursor as an ASCII one does, to the
// next item it starts in either case; the cases are the UTF-8 locale's.
using PanelHostMenuLetters = PanelHostDrawing;
TEST_F(PanelHostMenuLetters, ALetterBeyondAsciiMovesAMenuToTheNextItemItStarts) {
  WrittenPanel file("<panel>\n<list name=choice>\n<item value=1>\xc3\x9c"
                    "berweisung</item>\n"
                    "<item value=2>\xc3\x84nderung</item>\n<item value=3> \xc3\xbc"
                    "ber alles</item>\n"
                    "<item value=4>\xe6\x97\xa5\xe6\x9c\xac</item>\n</list>\n</panel>\n");
  Panel panel("panel.SCR", file.folder());
  auto* menu = dynamic_cast<ListElement*>(panel.host().focused());
  ASSERT_NE(menu, nullptr);
  const struct Row {
    const char* typed;
    std::size_t cursor;
  } rows[] = {
      {"\xc3\xbc", 2},     // u umlaut: the next item it starts, after blanks
      {"\xc3\xa4", 1},     // a umlaut in lower case, the item in capitals
      {"\xc3\x9c", 2},     // the other way round
      {"\xc3\xbc", 0},     // on past the end
      {"\xe6\x97\xa5", 3}, // no letter case at all
      {"\xc3\xa9", 3},     // no item starts with it: the cursor stays
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    EXPECT_EQ(panel.host().handleText(row.typed), Outcome::carryOn);
    EXPECT_EQ(menu->cursor(), row.cursor);
  }
  EXPECT_EQ(panel.host().savedValues(), (scrpanel::tools::run::NamedValues{{"choice", "4"}}));
}

// A combining mark is drawn in the cell of the character before it; editing
// still goes by character, so the cursor can stand between the two.
TEST_F(PanelHostDrawing, CombiningMarksShareTheCellOfTheCharacterBeforeThem) {
  const std::string acute = "\xcc\x81", e = "e" + acute, x30(30, 'x');
  const auto fill = [](std::size_t columns) { return std::string(20 - columns, '_'); };
  const struct Row {
    const char* label;
    std::string value;
    std::vector<std::string> keys; // as Panel::act takes them
    std::string cells;             // of the 20-column field
    long cursor;                   // its column
    std::size_t at;                // its byte in the value
  } rows[] = {
      {"after the text", e + "a", {}, e + "a" + fill(2), 2, 4},
      {"before the letter after the mark", e + "a", {"Left"}, e + "a" + fill(2), 1, 3},
      {"between the letter and its mark", e + "a", {"Left", "Left"}, e + "a" + fill(2), 1, 1},
      {"at the start", e + "a", {"Home"}, e + "a" + fill(2), 0, 0},
      {"a click on the letter after the mark",
       e + "a",
       {"Home", "click 1"},
       e + "a" + fill(2),
       1,
       3},
      {"a wide character's mark",
       "\xe6\x97\xa5" + acute + "b",
       {},
       "\xe6\x97\xa5" + acute + "b" + fill(3),
       3,
       6},
      {"a mark that starts the value, on a blank",
       acute + "ab",
       {},
       " " + acute + "ab" + fill(3),
       3,
       4},
      {"several marks in one cell", e + acute + "a", {}, e + acute + "a" + fill(2), 2, 6},
      // Scrolled so that the mark is the first character shown: its letter
      // is out of the field, so it is drawn on a blank.
      {"a mark whose letter is scrolled out",
       e + x30,
       {"End", "Left*31"},
       " " + acute + x30.substr(0, 19),
       0,
       1},
      {"a click past a mark on a blank",
       e + x30,
       {"End", "Left*31", "click 1"},
       " " + acute + x30.substr(0, 19),
       1,
       3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Panel panel("marks.SCR", data, {{"b", row.value}});
    panel.act(row.keys, "b");
    const Panel::Drawn drawn = panel.drawn("b");
    EXPECT_EQ(drawn.cells, row.cells);
    EXPECT_EQ(drawn.cursor, row.cursor);
    EXPECT_EQ(panel.entry()->cursor(), row.at);
    EXPECT_EQ(panel.value(), row.value); // drawing changes nothing
  }
}

TEST(PanelHostKeys, LeftAndRightMoveBetweenButtonsAndEnterInTheLastFieldOrAMessageFinishes) {
  Panel kinds("kinds.SCR", data, {{"free", "x"}});
  kinds.press(Key::backTab, 2);
  ASSERT_EQ(kinds.focusedName(), "[OK]");
  kinds.press(Key::right);
  EXPECT_EQ(kinds.focusedName(), "[Cancel]");
  kinds.press(Key::left);
  EXPECT_EQ(kinds.focusedName(), "[OK]");
  kinds.press(Key::left); // to the field before the buttons
  EXPECT_EQ(kinds.focusedName(), "free");
  kinds.press(Key::left); // in a field Left moves the cursor
  EXPECT_EQ(kinds.focusedName(), "free");
  EXPECT_EQ(kinds.press(Key::newLine), Outcome::carryOn); // there are buttons to press

  Panel noButtons("bound_panel.SCR");
  EXPECT_EQ(noButtons.press(Key::newLine), Outcome::carryOn);
  EXPECT_EQ(noButtons.focusedName(), "zip");
  EXPECT_EQ(noButtons.press(Key::newLine), Outcome::finished);

  Panel message("message.SCR"); // nothing takes the focus
  EXPECT_EQ(message.press(Key::down), Outcome::carryOn);
  EXPECT_EQ(message.press(Key::newLine), Outcome::finished);
}

TEST(PanelHostButtons, ANamedButtonWithAValueSetsItWhenPressed) {
  using scrpanel::tools::run::NamedValues;
  {
    Panel panel("buttons.SCR");
    panel.press(Key::tab);
    EXPECT_EQ(panel.focusedName(), "[Save]");
    panel.press(Key::tab);
    EXPECT_EQ(panel.focusedName(), "[Discard]"); // its own text, not the first one's
    EXPECT_EQ(panel.press(Key::newLine), Outcome::finished);
    EXPECT_EQ(panel.host().savedValues(),
              (NamedValues{{"host", ""}, {"choice", "discard"}, {"mode", ""}}));
  }
  {
    Panel panel("buttons.SCR", data, {{"choice", "given"}});
    panel.press(Key::tab, 3);
    ASSERT_EQ(panel.focusedName(), "[Use DHCP]");
    EXPECT_EQ(panel.press(Key::newLine), Outcome::carryOn);
    EXPECT_EQ(panel.press(Key::f10), Outcome::finished); // the first OK button
    EXPECT_EQ(panel.host().savedValues(),
              (NamedValues{{"host", ""}, {"choice", "save"}, {"mode", "dhcp"}}));
  }
}

// A procedure's path shows relative to the working folder when it lies
// below it; these tests expect it whole, so they run from a fresh folder,
// which holds none of the test data.
class PanelHostRexx : public testing::Test {
protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "scrpanel-host-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove(folder_, ignored);
  }

private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

TEST_F(PanelHostRexx, AButtonRunsItsProcedureAndTheResultFillsTheFields) {
  Panel panel("lookup.SCR");
  EXPECT_EQ(panel.labelAt(1, 5), "(not_defined)");
  panel.type("12345");
  panel.press(Key::tab);
  ASSERT_EQ(panel.focusedName(), "[Look up]");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(panel.press(Key::newLine), Outcome::carryOn);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(panel.host().messages(),
            (std::vector<std::string>{"Running " + data + "/lookup.rexx", "Looking up 12345",
                                      "lookup: one line on standard error",
                                      "lookup.rexx returned: 12345 Springfield Central Hello"}));
  // The names in sets get the result's words; a reference new to the map too.
  EXPECT_EQ(panel.labelAt(1, 5), "Hello");
  EXPECT_EQ(panel.focusedName(), "[Look up]");
  EXPECT_EQ(panel.host().savedValues(),
            (scrpanel::tools::run::NamedValues{
                {"postcode", "12345"}, {"city", "Springfield"}, {"region", "Central"}}));
}

TEST_F(PanelHostRexx, FieldsTheResultGivesNoWordKeepTheirValues) {
  Panel unknown("lookup.SCR", data, {{"city", "Old town"}});
  unknown.type("999");
  unknown.press(Key::tab);
  unknown.press(Key::newLine);
  EXPECT_EQ(unknown.host().messages().back(), "lookup.rexx returned: 999");
  EXPECT_EQ(unknown.host().savedValues()[1],
            (std::pair<std::string, std::string>{"city", "Old town"}));
}

TEST_F(PanelHostRexx, AProcedureThatFailsChangesNothing) {
  const struct Row {
    const char* file;
    std::string status;
  } rows[] = {
      {"lookup_missing.SCR",
       "Cannot run nowhere.rexx: the name is not in the panel's folder " + data},
      {"broken.SCR", "broken failed: REXX error 36"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Panel panel(row.file, data, {{"city", "Old town"}});
    panel.press(Key::newLine);
    EXPECT_EQ(panel.host().status(), row.status);
    EXPECT_EQ(panel.host().messages().back(), panel.host().status());
    EXPECT_EQ(panel.host().savedValues(),
              (scrpanel::tools::run::NamedValues{{"city", "Old town"}}));
  }
}

TEST_F(PanelHostRexx, RestrictedUnlessTrusted) {
  const std::string file = data + "/host_command.SCR";
  Panel restricted("host_command.SCR", data, {}, PanelHost::RexxPolicy{true, false, file, {}});
  restricted.press(Key::newLine);
  EXPECT_EQ(restricted.host().status(),
            "host_command failed: REXX error 95: restricted mode allows no host commands and no "
            "writing files (--trust-rexx lifts that)");
  EXPECT_EQ(restricted.host().messages().front(),
            "Running " + data + "/host_command.rexx (restricted: no host commands)");
  EXPECT_EQ(restricted.host().savedValues(), (scrpanel::tools::run::NamedValues{{"done", ""}}));

  Panel trusted("host_command.SCR", data, {}, PanelHost::RexxPolicy{true, true, file, {}});
  trusted.press(Key::newLine);
  EXPECT_EQ(trusted.host().status(), "");
  EXPECT_EQ(trusted.host().messages(),
            (std::vector<std::string>{"Running " + data + "/host_command.rexx",
                                      "from a host command", "host_command returned: ran"}));
  EXPECT_EQ(trusted.host().savedValues(), (scrpanel::tools::run::NamedValues{{"done", "ran"}}));
}

TEST_F(PanelHostRexx, WithoutPermissionAButtonIsDisabledAndTheStatusSaysWhy) {
  Panel panel("lookup.SCR", data, {}, PanelHost::RexxPolicy{});
  const std::string notice =
      "REXX buttons are off: procedures a panel names run only with --allow-rexx";
  EXPECT_EQ(panel.host().status(), notice);
  EXPECT_EQ(panel.focusedName(), "postcode");
  panel.press(Key::tab); // over the disabled button
  EXPECT_EQ(panel.focusedName(), "city");
  panel.type("x");
  EXPECT_EQ(panel.host().status(), notice);
  panel.host().enableGroup("", true); // a group action does not wake it
  panel.press(Key::backTab);
  EXPECT_EQ(panel.focusedName(), "postcode");
  EXPECT_TRUE(panel.host().messages().empty());
}

// Presses the button of slow.SCR and waits until the procedure has written
// its first line.
void startSlow(Panel& panel) {
  ASSERT_EQ(panel.focusedName(), "[Wait]");
  panel.host().handleKey(IKeyboardEvent::virtualKeyFlag, 0, Key::newLine);
  for (int i = 0; i < 100 && panel.host().messages().back() != "started"; ++i)
    panel.host().pollProcedure(100);
  ASSERT_EQ(panel.host().messages().back(), "started");
  ASSERT_TRUE(panel.host().procedureRunning());
}

TEST_F(PanelHostRexx, ALongProcedureKeepsThePanelAliveAndEscStopsIt) {
  Panel panel("slow.SCR", data, {{"city", "Old town"}});
  startSlow(panel);
  EXPECT_GE(panel.host().procedureDescriptor(), 0);
  panel.host().pollProcedure(400);
  EXPECT_EQ(panel.host().status(), "slow.rexx is running: Esc stops it, Ctrl-C quits");
  EXPECT_EQ(panel.type("a"), Outcome::refused); // keys wait
  EXPECT_EQ(panel.press(Key::escape), Outcome::carryOn);
  EXPECT_FALSE(panel.host().procedureRunning());
  EXPECT_EQ(panel.host().status(), "slow.rexx was stopped with Esc; the fields are as they were");
  EXPECT_EQ(panel.host().savedValues(), (scrpanel::tools::run::NamedValues{{"city", "Old town"}}));
  EXPECT_EQ(panel.press(Key::escape), Outcome::escaped); // the panel has the keys again
}

TEST_F(PanelHostRexx, CtrlCStopsALongProcedureAndInterrupts) {
  Panel panel("slow.SCR");
  startSlow(panel);
  EXPECT_EQ(panel.control('c'), Outcome::interrupted);
  EXPECT_FALSE(panel.host().procedureRunning());
}

} // namespace
