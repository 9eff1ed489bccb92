// SPDX-License-Identifier: MIT
// The program's rules for panels, in one place, so that `run` and `lint`
// cannot disagree: every mistake for which `run` refuses a panel is an
// error here, which `lint` reports with the same words and position; what
// only looks wrong (an unknown tag or attribute, elements drawn over each
// other, fields that share a name) is a warning, which only `lint` reports.
//
// The vocabulary is the table `tagRules` in PanelRules.cpp: one row per
// attribute a tag takes, with the kind of value it must have. A new
// attribute, or a new tag, is a new row there; a rule that relates two
// attributes (a lower bound above an upper one) is a row of `orderedPairs`.
//
// Use:
//   PanelReading reading;                      // the reader's observer
//   options.observer = &reading;               // ReadOptions
//   readPanelDescriptor(fd, &elements, &variables, options);
//   std::vector<RuleFinding> findings = checkPanelRules(reading, options);
//   if (hasErrors(findings)) ...               // run: report them, exit 2
#ifndef SCRPANEL_TOOLS_PANELRULES_H
#define SCRPANEL_TOOLS_PANELRULES_H

#include "PanelPlacement.h"
#include "ProcedurePath.h"
#include "scrpanel/markup/ReaderObserver.h"
#include "scrpanel/model/XAttribute.h"
#include "scrpanel/model/XElement.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scrpanel::tools {

using scrpanel::SourcePosition;
using scrpanel::TagAttribute;

enum class Severity { warning, error };

struct RuleFinding {
  SourcePosition at;
  Severity severity;
  std::string message;
};

// "FILE:LINE:COLUMN: error: MESSAGE" (or "warning:"), control bytes shown
// as \xNN, ready for a line of its own.
std::string formatFinding(std::string_view file, const RuleFinding& finding);
// The same appended to *out, with a line feed.
void appendFinding(std::string* out, std::string_view file, const RuleFinding& finding);
// The same for a file name already shown as visibleText shows it, for a
// report of many findings of one file.
void appendShownFinding(std::string* out, std::string_view shownFile, const RuleFinding& finding);

// True when one of the findings is an error: a panel `run` refuses.
bool hasErrors(const std::vector<RuleFinding>& findings);

// The tags of the vocabulary, as the rules tell them apart (in any letter
// case), and `other` for every other name: PanelReading::nameKinds numbers
// each name so.
enum class TagKind : std::uint8_t { panel, text, group, entry, button, list, item, check, other };

// What compoundEnds answers for an element that is no compound.
constexpr std::size_t notCompound = static_cast<std::size_t>(-1);

// An element as the reader appended it, and where its tag opened.
struct PlacedElement {
  XElement* element;
  SourcePosition at;
  // The number of its name in PanelReading::names.
  std::uint32_t name = 0;
  bool ending = false; // it is a closing element
  // Its text spans several lines of the file: PanelReading::textLines has
  // them, line by line.
  bool spansLines = false;
  // Its text holds more than white space, and PanelReading::textPlaces
  // tells where it starts; only known with keepTextPlaces.
  bool placedText = false;
};

// Watches the reader read a file: which elements it appended and where
// their tags stand, and every tag that ran past a line with a "<" on it
// (the tag swallowed the next one). Passes every call on to `next`, so
// that another observer can watch the same reading.
class PanelReading : public ReaderObserver {
public:
  explicit PanelReading(ReaderObserver* next = nullptr) : next_(next) {}

  void lineRead(unsigned long line, std::string_view text) override;
  void attributeRead(XElement* element, const TagAttribute& attribute) override;
  void tagOpened(SourcePosition at) override;
  void tagPieceRead(SourcePosition at, std::size_t offset, std::string_view piece) override;
  void tagClosed(SourcePosition opened, SourcePosition at, std::string_view inside,
                 XElement* element) override;
  void textDropped(SourcePosition at, std::string_view text) override;
  void textAdded(SourcePosition at, std::string_view part, XElement* element) override;
  void tagOpenAtEnd(SourcePosition opened, std::string_view insideSoFar) override;
  void elementFinished(XElement* element, SourcePosition opened, SourcePosition at,
                       bool appended) override;

  // Room for this many elements before the reading starts, when a reader
  // of a large file can tell how many to expect; nothing when there is no
  // memory for them.
  void expectElements(std::size_t count) noexcept;

  // The appended elements, in file order. They belong to the sequence the
  // reader appended them to.
  const std::vector<PlacedElement>& elements() const noexcept { return elements_; }
  // The names of the appended elements as written, each once, in the order
  // they first come: an element's is names()[placed.name]. A file has few
  // names and many elements.
  const std::deque<std::string>& names() const noexcept { return names_; }
  // The kind of each of names(), as the rules tell tags apart (a number of
  // the rules' own kinds), found once when the name first comes.
  const std::vector<std::uint8_t>& nameKinds() const noexcept { return nameKinds_; }
  // The kind of an appended element's name.
  TagKind kindOf(const PlacedElement& placed) const noexcept {
    return static_cast<TagKind>(nameKinds_[placed.name]);
  }

  struct Swallow {
    SourcePosition tag;      // where the tag that swallowed opened
    std::string tagName;     // its name as the tag parser read it
    SourcePosition lessThan; // the "<" on a later line inside it
    SourcePosition closedAt; // the ">" that closed it at last
    std::string swallowed;   // the start of what it took in, from the "<"
  };
  const std::vector<Swallow>& swallows() const noexcept { return swallows_; }

  // The text of each element whose text spans several lines of the file,
  // line by line as the file has them (the reader joins them with blanks).
  using TextLines = std::unordered_map<const XElement*, std::vector<std::string>>;
  const TextLines& textLines() const noexcept { return textLines_; }

  // Also keep where each element's text starts (textPlaces), which only
  // the warnings about texts that are never drawn ask for.
  void keepTextPlaces() noexcept { keepTextPlaces_ = true; }
  struct TextPlace {
    std::size_t element; // in elements()
    SourcePosition at;   // its text's first character that is not white space
  };
  // One for each appended element whose text holds more than white space
  // and may go undrawn (see panelDepth_), in file order; none unless
  // keepTextPlaces was called before the reading.
  const std::vector<TextPlace>& textPlaces() const noexcept { return textPlaces_; }

protected:
  // The element appended last keeps no text place: a finding of its own
  // tells what became of its text.
  void forgetTextPlace() noexcept {
    if (!textPlaces_.empty() && textPlaces_.back().element + 1 == elements_.size()) {
      textPlaces_.pop_back();
      elements_.back().placedText = false;
    }
  }

private:
  // The number of a name in names_, which holds it once it is asked for;
  // found by a look over the names while they are few, else by nameIndex_,
  // whose keys view the names the deque keeps in place.
  std::uint32_t numberOf(std::string_view name);
  static constexpr std::size_t fewNames = 16;

  ReaderObserver* next_;
  std::vector<PlacedElement> elements_;
  std::deque<std::string> names_;
  std::vector<std::string_view> fewNames_; // the first fewNames, side by side for the look
  std::unordered_map<std::string_view, std::uint32_t> nameIndex_;
  std::vector<Swallow> swallows_;
  TextLines textLines_;
  // The element whose text is being built (parts come while it is under
  // construction, one element after another), the line of its last part,
  // and whether textLines_ holds it.
  const XElement* textElement_ = nullptr;
  unsigned long textLine_ = 0;
  bool textSpansLines_ = false;
  std::vector<std::string>* textSpans_ = nullptr; // its entry in textLines_, when it holds it
  bool keepTextPlaces_ = false;
  std::vector<std::uint8_t> nameKinds_; // of each name
  // How deep in panels the reading stands. Only a text that may go undrawn
  // keeps its place: a closing element's, a panel's or a list's own, or one
  // outside every panel.
  std::size_t panelDepth_ = 0;
  std::vector<TextPlace> textPlaces_;
  // The element under construction once a part of its text held more than
  // white space, and where that text starts.
  const XElement* placedTextElement_ = nullptr;
  SourcePosition textStart_;
  SourcePosition tagAt_;
  bool tagSwallowed_ = false;
  Swallow pending_;
};

struct RuleOptions {
  // The values are written as shell assignments, so a field's name must be
  // one a shell can assign to (`run` without --json).
  bool shellNames = true;
  // Judge only the first panel, the one `run` shows; else every panel.
  bool firstPanelOnly = false;
  // Also judge what only looks wrong: unknown tags and attributes, shared
  // names, elements drawn over each other. `run` needs only the errors.
  bool warnings = true;
  // Resolves %name% references in texts, for the width a label takes when
  // elements are checked for overlaps (placeCells, as run places them), and
  // gives a named text its value; null resolves against none.
  VariableMap* variables = nullptr;
  // The panel file as it was opened: when given, every REXX button is a
  // warning that names the procedure it runs and whether it may.
  std::string panelFile;
  FileIdentity panelIdentity; // of the file the panel was read from
};

// Substitution bounds of the program. A panel's texts share one budget of
// replacement bytes (SymbolBudget): past it, references are left as written.
// lint warns about a reference that alone expands to more than
// largestExpansion bytes, and about a panel whose references spend the
// budget.
constexpr std::size_t panelSymbolBudget = std::size_t(16) << 20;
constexpr std::size_t largestExpansion = std::size_t(64) << 10;

// The most elements a panel may hold: `run` routes commands to an element
// by a window id of 16 bits.
constexpr std::size_t mostPanelElements = 0xFFFF;

// For a walk over many elements read long before, which lie wherever the
// reader put them: asks memory for the element some places after `at`.
// elementAt(i) is the i-th of `count`. The block of its attributes is not
// asked for: finding where it starts costs more than the wait for it.
// Always inlined: a function that only asks memory for something has no
// effect that the compiler counts, so it drops the call.
template <typename ElementAt>
[[gnu::always_inline]] inline void prefetchElements(std::size_t at, std::size_t count,
                                                    ElementAt elementAt) {
  constexpr std::size_t ahead = 16;
  if (at + ahead < count) {
    const char* element = reinterpret_cast<const char*>(elementAt(at + ahead));
    __builtin_prefetch(element);
    __builtin_prefetch(element + 64);
  }
}

// Judges what the reading collected against the rules. Errors and warnings
// come in file order.
std::vector<RuleFinding> checkPanelRules(const PanelReading& reading, const RuleOptions& options);

// For each element that run's tree makes a compound of, the index of its
// closing element in reading.elements(); notCompound for the others. A
// begin element is one when its closing element (the next of its name,
// letter case counting, that no later begin element pairs with) encloses
// another begin element, within the compound it stands in, and no deeper
// than PanelTree::maximumDepth.
std::vector<std::size_t> compoundEnds(const PanelReading& reading);
// The same, handed to `take` as they are judged, a panel's at a time (the
// findings are take's to move from): a report of many need not be held
// whole. All that take is given, in turn, is in file order.
void checkPanelRules(const PanelReading& reading, const RuleOptions& options,
                     const std::function<void(std::vector<RuleFinding>&)>& take);

// Where run places the elements of the reading's first panel: the layout
// by which overlaps are judged: a cell for each element but the panel and
// the items of a list, in file order (row 0 for one that shows nothing).
// Empty without a panel.
PanelLayout firstPanelLayout(const PanelReading& reading, const RuleOptions& options);

// How messages name an element: "entry 'city'", or "entry" without a name.
std::string describedElement(XElement* element);

// The element's name in lower case, as the vocabulary matches it.
std::string kindOf(XElement* element);

// True for a name a shell can assign to: a letter or underscore, then
// letters, digits and underscores (ASCII only).
bool isShellVariableName(std::string_view name);

// True for a name whose value the shell or the program loader acts on, so
// that assigning it with eval changes how the rest of a script runs: PATH,
// IFS, ENV, CDPATH, PS4, ..., and every BASH_ and LD_ name. Values are
// written for eval, so a panel may not name a field so (but --json may).
bool isNameTheShellActsOn(std::string_view name);

} // namespace scrpanel::tools

#endif
