// SPDX-License-Identifier: MIT
// PanelChecker: watches the reader go through one panel file and collects
// what the reader accepts without a word but the author most likely did not
// mean. Since it only listens to the reader's own reading, it sees the tags
// and texts exactly where parseSgmlFile finds them.
//
// Errors (the panel is not what the file seems to say):
//   a tag that is still open at the end of the file (the reader drops it);
//   a ">" inside a quoted value, which ends the tag there;
//   a closing tag with no begin element of its name before it;
//   closing tags that cross (<a><b></a></b>);
//   a panel inside an open panel (run ends the panel at the first
//   '</panel>');
//   a list that must have more items chosen than it has, and a required
//   entry with maxlen 0: no value satisfies them.
// Warnings (the panel works, but probably not as meant):
//   text before the first tag, which is dropped (a UTF-8 byte-order mark
//   that opens the file is no text);
//   a tag without a name, dropped with its text;
//   an attribute given twice in one tag (the later one wins);
//   a quoted value whose closing quote is missing;
//   "&name;" or "&name." that is not an entity and stays as written;
//   a "%" without a partner, which stays as written;
//   a %name% reference that nothing defines: no --var or --vars, no element
//   whose name attribute binds it, no environment variable; it would show
//   as "(not_defined)";
//   a %name% reference in an entry's default, which run does not replace;
//   a flag given a value (required=no is on all the same);
//   a field without a name, a button that does nothing when pressed;
//   a list without multiple that has two selected items or takes minchoose
//   or maxchoose (ignored); items of one list that share a value, or have
//   an empty one.
// Symbols are looked for only where run replaces them: the texts it shows
// (of a text, button, check, item, group and unknown tag), a panel's
// title, any element's help and a button's args, inside a panel.
#ifndef SCRPANEL_TOOLS_LINT_PANELCHECKER_H
#define SCRPANEL_TOOLS_LINT_PANELCHECKER_H

#include "PanelRules.h"
#include "VariableOptions.h"
#include "lint/SymbolScan.h"

#include "scrpanel/markup/ReaderObserver.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace scrpanel::tools {

using Diagnostic = RuleFinding;

// It is the reading the panel rules judge as well (PanelReading), so that
// the reader tells one observer of each step.
class PanelChecker : public PanelReading {
public:
  // The variables given on the command line count as defined.
  // With useEnvironment, a name the environment defines is defined, and
  // each reference to one is reported; else the environment defines none.
  PanelChecker(const VariableOptions& variables, bool useEnvironment)
      : variables_(variables), useEnvironment_(useEnvironment) {
    keepTextPlaces();
  }

  void lineRead(unsigned long line, std::string_view text) override;

  void tagOpened(SourcePosition at) override;
  void attributeRead(XElement* element, const TagAttribute& attribute) override;
  void tagClosed(SourcePosition opened, SourcePosition at, std::string_view inside,
                 XElement* element) override;
  void textDropped(SourcePosition at, std::string_view text) override;
  void textAdded(SourcePosition at, std::string_view part, XElement* element) override;
  void tagOpenAtEnd(SourcePosition opened, std::string_view insideSoFar) override;
  void elementFinished(XElement* element, SourcePosition opened, SourcePosition at,
                       bool appended) override;

  // Call once the reading is over, while the elements it appended still
  // exist: judges the references, which elements further down may define,
  // by the name attributes of those, and answers every finding in file
  // order.
  std::vector<Diagnostic> finish();
  // True when a text or a value that an element keeps holds a %name%
  // reference: only then can values matter to what the panel shows.
  bool hasReferences() const noexcept { return !symbols_.references.empty(); }
  // Before finish: expands every reference found with the values given
  // (the environment too, unless it was kept out), drawing on one budget of
  // panelSymbolBudget bytes as run does, and reports each name that alone
  // expands to more than largestExpansion bytes, and where the budget runs
  // out.
  void checkExpansions(VariableMap* values);
  // A rule's finding that an attribute is unknown, when the attribute is a
  // word of a value that a blank right after its opening quote cut off:
  // the cause is added to the message.
  void explain(RuleFinding* finding) const;

private:
  struct Begin {
    std::uint32_t tag; // the number of its name
    // Set when a closing tag ended an enclosing element while this one was
    // still open: its own closing tag, if one comes, crosses that one. One
    // more than the index of that cut in cuts_, else 0.
    std::uint32_t cut;
    std::size_t element; // in elements(), which holds where it stands
  };
  SourcePosition placeOf(const Begin& begin) const noexcept { return elements()[begin.element].at; }
  // A closing tag that ended the elements still open inside its own.
  struct Cut {
    std::size_t inside; // the begin element it closed
    SourcePosition at;  // where it stands
  };

  void report(SourcePosition at, Severity severity, std::string message);
  // `repeats`: an attribute may have been given twice.
  void checkAttributes(SourcePosition closedAt, bool repeats);
  void checkSymbols(const PlacedText& text);
  // The tag's attributes that are words cut off a quoted value.
  void checkQuoteSplits(SourcePosition opened, std::string_view inside);
  // Of the element just appended, of its kind, inside a panel.
  void checkElement(XElement* element, TagKind kind, SourcePosition opened);
  // The texts and values of the element just appended that run substitutes.
  void checkShownSymbols(XElement* element, TagKind kind, SourcePosition opened);
  // The lists' items, once the reading is over.
  void checkLists();
  void reportUnlistedItems();
  // Of the element just appended; `name` is the number of its name in
  // names().
  void beginElement(std::uint32_t name);
  void closeElement(std::uint32_t name, SourcePosition at);
  // The values of the name attributes of the elements.
  static std::unordered_set<std::string> boundNames(const std::vector<PlacedElement>& elements);

  const VariableOptions& variables_;
  bool useEnvironment_;
  bool carriageReturnSeen_ = false;
  // Where the carriage returns that end the latest line start, until the
  // next line shows that a line feed followed them.
  std::optional<SourcePosition> endingCarriageReturn_;
  std::vector<Diagnostic> diagnostics_;
  SymbolFindings symbols_;
  // The words of REXX buttons' args that name variables.
  struct Argument {
    std::string name, word;
    SourcePosition at; // of the args attribute
  };
  std::vector<Argument> arguments_;
  bool droppedTextSeen_ = false;

  // The attributes of the tag being read, in the order the tag parser
  // stored them, repeats included. The storage is kept from tag to tag: the
  // first attributeCount_ are the tag's, and their names and the starts of
  // their values lie one after another in the first tagBytesUsed_ of
  // tagBytes_.
  struct StoredAttribute {
    std::size_t nameStart, nameSize; // in tagBytes_
    SourcePosition nameAt;
    // The value: its start (as much as a message shows) in tagBytes_, or
    // whole, with where its words stand, when it holds symbols.
    std::size_t valueStart, valueSize;
    PlacedText value;
    bool symbols = false;
    bool quoteLeftOpen = false;
    bool kept = true; // not replaced by a later one of its name
  };
  // Notes the words of a REXX button's args that name variables.
  void noteArguments(const StoredAttribute& stored);
  std::string_view nameOf(const StoredAttribute& stored) const noexcept {
    return {tagBytes_.data() + stored.nameStart, stored.nameSize};
  }
  std::string_view valueOf(const StoredAttribute& stored) const noexcept {
    return stored.symbols
               ? std::string_view(stored.value.text)
               : std::string_view(tagBytes_.data() + stored.valueStart, stored.valueSize);
  }
  // A repeat of a name stored before it in the tag: reported, and the
  // earlier one marked as replaced.
  void checkRepeats();
  // The kept attribute of the tag of that name, or null.
  const StoredAttribute* tagAttribute(std::string_view name) const noexcept;
  std::vector<StoredAttribute> tagAttributes_;
  std::size_t attributeCount_ = 0;
  std::vector<char> tagBytes_;
  std::size_t tagBytesUsed_ = 0;
  bool nulInAttributeName_ = false; // in one of the tag's
  bool symbolsInTag_ = false;       // one of the tag's values holds symbols
  // Of the tag's attributes, found as they are read, so that the checks of
  // a closed tag mostly need not look at them again.
  bool emptyValueInTag_ = false; // one has an empty value
  bool quotedNameInTag_ = false; // a name ends with a quote
  bool valuedFlagInTag_ = false; // one may be a flag given a value
  unsigned tagBits_ = 0;         // which of the attributes that checkElement asks for it has
  // A value left open by the ">" at `at`: whether the ">" cut it shows in
  // the text that follows.
  struct OpenQuote {
    SourcePosition at;
    std::string attribute;
  };
  std::optional<OpenQuote> openQuote_;
  // An attribute that is a word of a value cut off at a blank after its
  // opening quote, in file order; `opener` is the attribute whose value was
  // cut, "" when the tag does not tell.
  struct QuoteSplit {
    SourcePosition tag;
    std::string attribute, opener;
  };
  std::vector<QuoteSplit> quoteSplits_;
  // explain's index of the splits of one tag, by attribute.
  mutable SourcePosition indexedTag_{};
  mutable std::unordered_map<std::string_view, const QuoteSplit*> splitsOfTag_;

  // The panels still open, innermost last.
  std::vector<SourcePosition> openPanels_;
  std::optional<SourcePosition> focusGiven_; // the first `focus` of the open panel
  std::size_t openLists_ = 0;                // lists begun and not closed in the open panel
  // Lists and items inside panels, in file order, for checkLists; the
  // items' values lie one after another in itemValues_.
  struct ListRecord {
    std::size_t element; // in elements()
    bool multiple;
    long minchoose; // -1 without a whole number
  };
  struct ItemRecord {
    std::size_t element;
    bool selected;
    std::size_t valueStart, valueSize; // in itemValues_
    bool listed = false;               // inside a list, as the file writes it
  };
  std::vector<ListRecord> lists_;
  std::vector<ItemRecord> items_;
  std::string itemValues_;

  // The element under construction: the length its text has by now, and
  // where the parts of that text come from.
  std::size_t textLength_ = 0;
  std::vector<PlacedText::Anchor> textParts_;
  bool textSymbols_ = false; // a part holds what scanSymbols reports
  bool textQuote_ = false;   // a part holds a '"', looked for after a value left open

  // Every name of a begin element (its number) of one lower case, in the
  // order they were first begun, for a hint at a closing tag spelt
  // differently; and which of them have a begin element unclosed, by that
  // order, so that the hint needs no look over the closed ones. A lower
  // case mostly has one spelling, whose own unclosed begins tell that:
  // `unclosed` is kept only from the second on, which spares it a change
  // at nearly every tag.
  struct Spellings {
    std::vector<std::size_t> names;
    std::set<std::size_t> unclosed; // in names, once there are two
  };
  struct TagName {
    std::vector<std::size_t> unclosed; // in begins_
    bool begun = false;                // a begin element has the name
    Spellings* spellings = nullptr;    // its lower case's, once begun
    std::size_t spelling = 0;          // in spellings->names
  };
  // The name (its number) of the spellings that was begun first of those
  // with a begin element unclosed, if one has.
  std::optional<std::size_t> firstUnclosed(const Spellings& spellings) const;
  // Begin elements, in file order; the ones whose closing tag has not come,
  // by the number of their name, as the nesting pairs them; and the open
  // ones no closing tag has cut, innermost last.
  std::deque<Begin> begins_;
  std::vector<Cut> cuts_;
  std::vector<TagName> tags_; // by the number of the name
  std::unordered_map<std::string, Spellings> spellings_;
  std::vector<std::size_t> open_;
};

} // namespace scrpanel::tools

#endif
