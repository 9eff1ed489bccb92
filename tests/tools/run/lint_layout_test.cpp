// SPDX-License-Identifier: MIT
// lint's layout held against what run draws. Every element's cell as lint
// lays it out must be the cell run puts it in. And lint's warnings about
// elements drawn over each other must match the picture: every element of a
// panel is painted on its own, by the paint that run and preview use, and
// two elements overlap where both paint a cell. lint must name exactly those
// pairs, on the first row where they meet, with the columns each paints
// there, and nothing where no cell is shared.
#include "PanelRules.h"
#include "TextUnits.h"
#include "run/MemoryScreen.h"
#include "run/PanelHost.h"
#include "run/PanelRenderer.h"
#include "run/Screen.h"
#include "scrpanel/markup/Reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using scrpanel::PanelTree;
using scrpanel::tools::checkPanelRules;
using scrpanel::tools::describedElement;
using scrpanel::tools::PanelReading;
using scrpanel::tools::RuleFinding;
using scrpanel::tools::RuleOptions;
using scrpanel::tools::standardColumns;
using scrpanel::tools::standardLines;
using scrpanel::tools::run::HostElement;
using scrpanel::tools::run::Look;
using scrpanel::tools::run::MemoryScreen;
using scrpanel::tools::run::Painter;
using scrpanel::tools::run::PanelHost;
using scrpanel::tools::run::PanelRenderer;

const std::string lintData = SCRPANEL_TEST_DATA "/tools/lint";
const std::string previewData = SCRPANEL_TEST_DATA "/tools/preview";
const std::string examples = SCRPANEL_SOURCE_DIR "/examples";

// The screen cells painted on it, by row.
class FootprintScreen : public scrpanel::tools::run::Screen {
public:
  int rows() const noexcept override { return 100000; }
  int columns() const noexcept override { return 100000; }
  bool utf8() const noexcept override { return true; }
  void clear() override { cells.clear(); }
  void put(int row, int column, std::string_view, int width, Look) override {
    for (int i = 0; i < width; ++i)
      cells[static_cast<unsigned long>(row)].insert(static_cast<unsigned long>(column + i));
  }
  void putFrame(int row, int column, scrpanel::tools::run::FramePart, Look) override {
    put(row, column, "", 1, Look::frame);
  }
  void placeCursor(int, int) override {}

  std::map<unsigned long, std::set<unsigned long>> cells;
};

std::string span(const std::set<unsigned long>& columns) {
  return std::to_string(*columns.begin()) + "-" + std::to_string(*columns.rbegin());
}

class LintAndPicture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
    scrpanel::tools::setUtf8Text(true);
  }
  void TearDown() override {
    scrpanel::tools::setUtf8Text(false);
    std::setlocale(LC_CTYPE, "C");
  }

  // The file's first panel as run shows it, and the reading lint judges,
  // with the variables of `given` (NAME=VALUE lines) when there is such a
  // file. False when run refuses the panel.
  bool show(const std::string& file, const std::string& given = "") {
    host_.reset();
    tree_.reset();
    reading_ = std::make_unique<PanelReading>();
    variables_ = std::make_unique<VariableMap>();
    std::ifstream values(given);
    for (std::string line; std::getline(values, line);)
      if (std::size_t equals = line.find('='); equals != std::string::npos)
        variables_->add(
            XVariable(IString(line.substr(0, equals)), IString(line.substr(equals + 1))));
    ElementSequence elements;
    scrpanel::ReadOptions options;
    options.extent = scrpanel::ReadExtent::firstPanel;
    options.observer = reading_.get();
    scrpanel::readPanelFile(IString(file), &elements, variables_.get(), options);
    tree_ = std::make_unique<PanelTree>(&elements);
    try {
      host_ = std::make_unique<PanelHost>(tree_.get(), variables_.get(), "");
    } catch (const scrpanel::tools::run::PanelError&) {
      return false;
    }
    host_->setTextLines(reading_->textLines());
    host_->start();
    return true;
  }

  // What lint says about overlaps in the file's first panel, without the
  // places of the tags, and what the picture shows, in the same words.
  void judge(const std::string& file, std::vector<std::string>* said,
             std::vector<std::string>* shown, const std::string& given = "") {
    ASSERT_TRUE(show(file, given));
    PanelHost& host = *host_;
    VariableMap& variables = *variables_;
    const PanelReading& reading = *reading_;

    RuleOptions rules;
    rules.firstPanelOnly = true;
    rules.variables = &variables;
    const std::regex place(" from [0-9]+:[0-9]+");
    for (const RuleFinding& finding : checkPanelRules(reading, rules))
      if (finding.message.find(" is drawn over ") != std::string::npos)
        said->push_back(std::regex_replace(finding.message, place, ""));

    // Each element's cells, in the order they are drawn.
    std::vector<std::pair<HostElement*, FootprintScreen>> painted;
    for (const IMultiCellCanvas::Cell& cell : host.canvas().cells()) {
      HostElement* owner = host.ownerOf(cell.window);
      ASSERT_NE(owner, nullptr);
      if (painted.empty() || painted.back().first != owner)
        painted.emplace_back(owner, FootprintScreen());
      FootprintScreen& screen = painted.back().second;
      Painter painter(screen, 0, 0, screen.rows(), screen.columns());
      owner->paint(painter, cell, static_cast<int>(cell.row), static_cast<int>(cell.column));
    }
    for (std::size_t i = 0; i < painted.size(); ++i) {
      bool found = false;
      for (const auto& [row, columns] : painted[i].second.cells) {
        for (std::size_t j = 0; j < i && !found; ++j) {
          auto under = painted[j].second.cells.find(row);
          if (under == painted[j].second.cells.end() ||
              std::none_of(columns.begin(), columns.end(),
                           [&](unsigned long c) { return under->second.count(c) > 0; }))
            continue;
          shown->push_back(describedElement(dynamic_cast<XElement*>(painted[i].first)) + " (row " +
                           std::to_string(row) + ", columns " + span(columns) + ") is drawn over " +
                           describedElement(dynamic_cast<XElement*>(painted[j].first)) +
                           " (columns " + span(under->second) + ")");
          found = true;
        }
        if (found)
          break;
      }
    }
    std::sort(said->begin(), said->end());
    std::sort(shown->begin(), shown->end());
  }

  std::unique_ptr<PanelReading> reading_;
  std::unique_ptr<VariableMap> variables_;
  std::unique_ptr<PanelTree> tree_;
  std::unique_ptr<PanelHost> host_;
};

TEST_F(LintAndPicture, LintNamesWhatThePictureShowsDrawnOver) {
  const struct {
    const char* file;
    std::size_t overlaps; // that the picture shows
  } cases[] = {
      // A label into its field, two elements in one cell, a row given twice.
      {"overlap.SCR", 3},
      // A wrapped text's second row under a field; a nowrap text under a box.
      {"overlap_wrapped.SCR", 2},
      // The third of a text's lines under a button; the short second is not.
      {"overlap_lines.SCR", 1},
      // Labels as wide as their columns: wide in bytes but not in columns,
      // and two characters of four columns.
      {"utf8_columns.SCR", 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.file);
    std::vector<std::string> said, shown;
    judge(lintData + "/" + row.file, &said, &shown);
    EXPECT_EQ(said, shown);
    EXPECT_EQ(shown.size(), row.overlaps);
  }
}

TEST_F(LintAndPicture, TheExamplesDrawNothingOverAnything) {
  std::size_t panels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".SCR")
      continue;
    SCOPED_TRACE(entry.path().string());
    std::vector<std::string> said, shown;
    judge(entry.path().string(), &said, &shown,
          previewData + "/" + entry.path().stem().string() + ".vars");
    EXPECT_EQ(said, shown);
    EXPECT_TRUE(shown.empty()) << shown.front();
    ++panels;
  }
  EXPECT_GT(panels, 0u);
}

} // namespace

namespace {

// Every cell as "row,column widthxheight", in the order drawn.
std::string cellsOf(const std::vector<std::array<unsigned long, 4>>& cells) {
  std::string text;
  for (const auto& [row, column, width, height] : cells)
    text += std::to_string(row) + "," + std::to_string(column) + " " + std::to_string(width) + "x" +
            std::to_string(height) + "\n";
  return text;
}

TEST_F(LintAndPicture, LintLaysOutEveryPanelAsRunDrawsIt) {
  // Every panel of the examples and of the program's test data that run
  // shows: each element's cell as lint lays it out and as run draws it, and
  // whether the panel is cut on the right.
  std::size_t panels = 0, cut = 0;
  for (const std::string& folder :
       {examples, lintData, previewData, std::string(SCRPANEL_TEST_DATA "/tools/run")}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".SCR")
        continue;
      SCOPED_TRACE(entry.path().string());
      if (!show(entry.path().string(), previewData + "/" + entry.path().stem().string() + ".vars"))
        continue;
      RuleOptions rules;
      rules.variables = variables_.get();
      std::vector<std::array<unsigned long, 4>> laidOut, drawn;
      for (const scrpanel::tools::PlacedCell& cell :
           scrpanel::tools::firstPanelLayout(*reading_, rules).cells)
        // A text without characters keeps its row but makes no window.
        if (cell.row != 0 && !(cell.lines.size() == 1 && cell.lines[0].empty()))
          laidOut.push_back({cell.row, cell.column, cell.width, cell.height});
      for (const IMultiCellCanvas::Cell& cell : host_->canvas().cells())
        drawn.push_back({cell.row, cell.column, cell.columnSpan, cell.rowSpan});
      EXPECT_EQ(cellsOf(laidOut), cellsOf(drawn));

      // A panel wider than the standard terminal: lint says so, with the
      // columns that preview's notice says are cut, and is silent where
      // preview cuts none.
      MemoryScreen screen(standardLines, standardColumns, true);
      PanelRenderer().paint(*host_, screen);
      const std::regex columnsCut("[0-9]+ columns");
      std::smatch found;
      const std::string notice = screen.line(standardLines - 1);
      const std::string pictured = std::regex_search(notice, found, columnsCut) ? found.str() : "";
      std::string said;
      rules.firstPanelOnly = true;
      for (const RuleFinding& finding : checkPanelRules(*reading_, rules))
        if (finding.message.find(" is wider than a terminal ") != std::string::npos &&
            std::regex_search(finding.message, found, std::regex("[0-9]+ columns cut")))
          said = found.str().substr(0, found.str().size() - 4);
      EXPECT_EQ(said, pictured);
      cut += pictured.empty() ? 0 : 1;
      ++panels;
    }
  }
  EXPECT_GT(panels, 20u);
  EXPECT_GT(cut, 0u);
}

} // namespace
