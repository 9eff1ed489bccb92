// SPDX-License-Identifier: MIT
#include "PanelRules.h"

#include "CommandSupport.h"
#include "EntryTypes.h"
#include "ProcedurePath.h"
#include "TextUnits.h"

#include "scrpanel/markup/Symbols.h"
#include "scrpanel/model/PanelTree.h"
#include "scrpanel/model/XAttribute.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <new>
#include <optional>
#include <unordered_map>

namespace scrpanel::tools {

namespace {

// --- The vocabulary --------------------------------------------------------

enum class ValueKind {
  text,        // anything, also nothing
  flag,        // present or not; a value is ignored
  wholeNumber, // digits only, from `lowest` to `highest`
  number,      // a decimal number, as strtod reads the whole value
  choice,      // one of `choices`, exactly (letter case counts)
  entryType,   // the name of a row of the entry types (EntryTypes.h)
  procedure,   // a REXX procedure's name: not empty
};

struct AttributeRule {
  std::string_view tag; // lower case; "*" for every element of a panel
  std::string_view attribute;
  ValueKind kind = ValueKind::text;
  long lowest = 0, highest = 0;  // wholeNumber
  std::string_view choices = {}; // choice: the values, blank-separated
  std::string_view hint = {};    // said after the reason a value is refused
};

constexpr AttributeRule tagRules[] = {
    {"*", "row", ValueKind::wholeNumber, 1, farthestCell, {}, "rows and columns count from 1"},
    {"*", "col", ValueKind::wholeNumber, 1, farthestCell, {}, "rows and columns count from 1"},
    {"*", "name"},
    {"*", "group"},
    {"*", "disabled", ValueKind::flag},
    {"*", "help"},
    {"*", "focus", ValueKind::flag},
    {"panel", "title"},
    {"panel", "width", ValueKind::wholeNumber, 1, 1000},
    {"text", "nowrap", ValueKind::flag},
    {"group", ""},
    {"entry", "width", ValueKind::wholeNumber, 1, 1000},
    {"entry", "required", ValueKind::flag},
    {"entry", "type", ValueKind::entryType},
    {"entry", "min", ValueKind::number},
    {"entry", "max", ValueKind::number},
    {"entry", "minlen", ValueKind::wholeNumber, 0, 100000000},
    {"entry", "maxlen", ValueKind::wholeNumber, 0, 100000000},
    {"button", "action", ValueKind::choice, 0, 0, "ok cancel"},
    {"button", "rexx", ValueKind::procedure},
    {"button", "args"},
    {"button", "sets"},
    {"button", "enable"},
    {"button", "disable"},
    {"button", "value"},
    {"list", "required", ValueKind::flag},
    {"list", "multiple", ValueKind::flag},
    {"list", "height", ValueKind::wholeNumber, 1, 1000},
    {"list", "width", ValueKind::wholeNumber, 1, 1000},
    {"list", "minchoose", ValueKind::wholeNumber, 0, 100000},
    {"list", "maxchoose", ValueKind::wholeNumber, 0, 100000},
    {"item", "value"},
    {"item", "selected", ValueKind::flag},
    {"check", "value"},
    {"check", "checked", ValueKind::flag},
};

// Two attributes of which the first may not be above the second.
struct OrderedPair {
  std::string_view tag, lower, upper;
};
constexpr OrderedPair orderedPairs[] = {
    {"entry", "min", "max"},
    {"entry", "minlen", "maxlen"},
    {"list", "minchoose", "maxchoose"},
};

// The tags of the vocabulary, in the order the table first names them, and
// `other` for every other name. An element's kind is found once, from its
// name in any letter case, and the rules are looked up by it.
using Kind = TagKind;
constexpr std::string_view kindNames[] = {"panel",  "text", "group", "entry",
                                          "button", "list", "item",  "check"};
constexpr std::size_t kindCount = std::size(kindNames);

constexpr std::size_t kindIndexOf(std::string_view tag) {
  std::size_t k = 0;
  while (k < kindCount && kindNames[k] != tag)
    ++k;
  return k;
}

// Every tag of the table is a kind, and the kinds come in table order.
constexpr bool kindsMatchTable() {
  std::size_t next = 0;
  for (const AttributeRule& rule : tagRules) {
    if (rule.tag == "*")
      continue;
    const std::size_t k = kindIndexOf(rule.tag);
    if (k == kindCount || k > next)
      return false;
    next += k == next ? 1 : 0;
  }
  return next == kindCount;
}
static_assert(kindsMatchTable(), "kindNames must list the tags of tagRules, in table order");

// Names and values here are short: a look at each byte is quicker than a
// call to memcmp or memchr (which string_view's find_first_of makes for
// every byte of the text).
bool sameText(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return false;
  return true;
}

// The name matched as kindOf lower-cases it: A to Z only.
Kind kindNamed(std::string_view name) {
  for (std::size_t k = 0; k < kindCount; ++k) {
    const std::string_view known = kindNames[k];
    if (known.size() != name.size())
      continue;
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
      const char c = name[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != known[i])
        break;
    }
    if (i == name.size())
      return static_cast<Kind>(k);
  }
  return Kind::other;
}

// The kind of each element, and for each begin element its closing element
// (the next of its name, letter case counting, that no later begin element
// pairs with) when that encloses another begin element; notCompound when it
// encloses none, or there is none. Names are told apart as written, by the
// numbers the reading gave them.
struct ElementNames {
  std::vector<Kind> kinds;           // of each element
  std::vector<std::size_t> closedAt; // of each element
  // The lists that no closing element pairs with, and the closing elements
  // of lists that pair with one, in file order.
  std::vector<std::size_t> unclosedLists, listClosings;
};

ElementNames namesOf(const PanelReading& reading) {
  const std::vector<PlacedElement>& elements = reading.elements();
  ElementNames names;
  names.kinds.reserve(elements.size());
  names.closedAt.assign(elements.size(), notCompound);
  const std::vector<std::uint8_t>& nameKinds = reading.nameKinds(); // of each name
  std::vector<std::vector<std::size_t>> open(nameKinds.size());     // begin elements not closed
  std::size_t lastBegin = notCompound;
  for (std::size_t at = 0; at < elements.size(); ++at) {
    const PlacedElement& placed = elements[at];
    names.kinds.push_back(reading.kindOf(placed));
    std::vector<std::size_t>& begins = open[placed.name];
    if (!placed.ending) {
      begins.push_back(at);
      lastBegin = at;
    } else if (!begins.empty()) {
      // A begin element read after the one it closes lies between them.
      if (lastBegin != begins.back())
        names.closedAt[begins.back()] = at;
      begins.pop_back();
      if (names.kinds.back() == Kind::list)
        names.listClosings.push_back(at);
    }
  }
  for (std::size_t name = 0; name < nameKinds.size(); ++name)
    if (static_cast<Kind>(nameKinds[name]) == Kind::list)
      names.unclosedLists.insert(names.unclosedLists.end(), open[name].begin(), open[name].end());
  std::sort(names.unclosedLists.begin(), names.unclosedLists.end());
  return names;
}

std::string_view nameOf(Kind kind) {
  return kind == Kind::other ? std::string_view() : kindNames[static_cast<std::size_t>(kind)];
}

// The kinds whose `name` binds a value that `run` writes out.
bool isFieldTag(Kind kind) {
  return kind == Kind::entry || kind == Kind::list || kind == Kind::check;
}

// The tags of the vocabulary, as a message lists them, in table order.
std::string vocabularyList() {
  std::string list;
  for (std::string_view tag : kindNames)
    (list += list.empty() ? "" : ", ") += tag;
  return list;
}

// The attribute names of the vocabulary, each by a number of its own: the
// names of tagRules, in the order the table first gives them. An
// element's attributes are numbered once, as they are read, and every
// question the rules ask of them goes by the number.
constexpr std::size_t mostNames = 48;
struct Vocabulary {
  std::string_view names[mostNames];
  std::size_t count = 0;
  // Where each name stands in a table of `slots` places, by slotOf: one
  // more than its number, 0 for a free place. A name is found at its slot
  // or in the places after it, before the next free one.
  static constexpr std::size_t slots = 128;
  unsigned char table[slots];

  constexpr Vocabulary() : names(), table() {
    for (const AttributeRule& rule : tagRules)
      if (numberOf(rule.attribute) == count)
        names[count++] = rule.attribute;
    for (std::size_t n = 0; n < count; ++n) {
      std::size_t slot = slotOf(names[n]);
      while (table[slot] != 0)
        slot = (slot + 1) % slots;
      table[slot] = static_cast<unsigned char>(n + 1);
    }
  }
  // The number of a name of the vocabulary; `count` for any other.
  constexpr std::size_t numberOf(std::string_view name) const {
    std::size_t n = 0;
    while (n < count && names[n] != name)
      ++n;
    return n;
  }
  static constexpr std::size_t slotOf(std::string_view name) noexcept {
    if (name.empty())
      return 0;
    const auto first = static_cast<unsigned char>(name.front());
    const auto last = static_cast<unsigned char>(name.back());
    return (name.size() * 37 + first * 7 + last) % slots;
  }
};
constexpr Vocabulary vocabulary;
constexpr std::size_t nameCount = vocabulary.count;
constexpr std::size_t otherName = nameCount; // any name the vocabulary lacks
static_assert(nameCount < mostNames, "mostNames must leave room for the names of tagRules");

// The number of a name the rules ask about, which must be one of tagRules.
constexpr std::size_t numbered(std::string_view name) {
  const std::size_t number = vocabulary.numberOf(name);
  return number < nameCount ? number : throw "not an attribute of the vocabulary";
}

// The number of an attribute's name as an element has it.
std::size_t nameNumber(std::string_view name) noexcept {
  for (std::size_t slot = Vocabulary::slotOf(name);; slot = (slot + 1) % Vocabulary::slots) {
    const unsigned number = vocabulary.table[slot];
    if (number == 0)
      return otherName;
    if (sameText(vocabulary.names[number - 1], name))
      return number - 1;
  }
}

// The row of each attribute name that applies to a kind: its own (a tag's
// own row for an attribute wins), else that of every element; null for a
// name it does not take. Unknown tags get only the rows of every element.
struct RuleTable {
  constexpr RuleTable() : of() {
    for (std::size_t k = 0; k <= kindCount; ++k) {
      for (const AttributeRule& rule : tagRules)
        if (rule.tag != "*" && kindIndexOf(rule.tag) == k)
          add(k, rule);
      for (const AttributeRule& rule : tagRules)
        if (rule.tag == "*")
          add(k, rule);
    }
  }
  constexpr void add(std::size_t kind, const AttributeRule& rule) {
    const AttributeRule*& row = of[kind][vocabulary.numberOf(rule.attribute)];
    if (!row)
      row = &rule;
  }
  const AttributeRule* find(Kind kind, std::size_t name) const noexcept {
    return of[static_cast<std::size_t>(kind)][name];
  }
  const AttributeRule* of[kindCount + 1][mostNames];
};
constexpr RuleTable ruleTable;

// The kind of each row of orderedPairs, so that an element's are found by
// its kind, and the numbers of its names.
struct PairKinds {
  constexpr PairKinds() : of(), lower(), upper() {
    for (std::size_t i = 0; i < std::size(orderedPairs); ++i) {
      of[i] = static_cast<Kind>(kindIndexOf(orderedPairs[i].tag));
      lower[i] = numbered(orderedPairs[i].lower);
      upper[i] = numbered(orderedPairs[i].upper);
    }
  }
  Kind of[std::size(orderedPairs)];
  std::size_t lower[std::size(orderedPairs)], upper[std::size(orderedPairs)];
};
constexpr PairKinds pairKinds;

// The names the rules ask an element for by name.
struct Asked {
  static constexpr std::size_t name = numbered("name"), value = numbered("value"),
                               type = numbered("type"), action = numbered("action"),
                               rexx = numbered("rexx"), nowrap = numbered("nowrap"),
                               title = numbered("title"), width = numbered("width"),
                               group = numbered("group"), enable = numbered("enable"),
                               disable = numbered("disable"), min = numbered("min"),
                               max = numbered("max"), minlen = numbered("minlen"),
                               maxlen = numbered("maxlen");
};

// How a message names an element: "entry 'city'", or "entry" without a
// name; the name's view is into the element's own map.
struct Described {
  IString tag; // the element's name, a copy to view (a tag name is short)
  std::string_view name;
  bool named = false;

  std::size_t size() const noexcept { return tag.length() + (named ? name.size() + 3 : 0); }
  // Copies the size() characters to `out`; answers where they end.
  char* copyTo(char* out) const {
    out = copied(out, tag.view());
    if (named) {
      out = copied(copied(out, " '"), name);
      *out++ = '\'';
    }
    return out;
  }
  static char* copied(char* out, std::string_view text) {
    if (!text.empty())
      std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
};

// A message's text from its pieces, measured first and copied once.
class Piece {
public:
  Piece(std::string_view text) : data_(text.data()), size_(text.size()) {}
  Piece(const std::string& text) : Piece(std::string_view(text)) {}
  Piece(const char* text) : Piece(std::string_view(text)) {}
  Piece(unsigned long number) : Piece(static_cast<long long>(number)) {}
  Piece(long number) : Piece(static_cast<long long>(number)) {}
  Piece(long long number) {
    size_ = static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, number).ptr -
                                     digits_);
  }
  // A place in the file, as "LINE:COLUMN".
  Piece(SourcePosition at) {
    char* const colon = std::to_chars(digits_, digits_ + 24, at.line).ptr; // 20 digits at most
    colon[0] = ':';
    size_ = static_cast<std::size_t>(
        std::to_chars(colon + 1, digits_ + sizeof digits_, at.column).ptr - digits_);
  }
  Piece(const Described& described) : described_(&described), size_(described.size()) {}
  Piece(const Piece&) = delete;
  std::size_t size() const noexcept { return size_; }
  char* copyTo(char* out) const {
    return described_ ? described_->copyTo(out)
                      : Described::copied(out, {data_ ? data_ : digits_, size_});
  }

private:
  const char* data_ = nullptr;
  const Described* described_ = nullptr;
  std::size_t size_ = 0;
  char digits_[48];
};

// The text in *text, which keeps its room.
template <typename... Parts> void joinInto(std::string* text, const Parts&... parts) {
  const Piece pieces[] = {Piece(parts)...};
  std::size_t size = 0;
  for (const Piece& piece : pieces)
    size += piece.size();
  text->resize(size);
  char* out = text->data();
  for (const Piece& piece : pieces)
    out = piece.copyTo(out);
}

template <typename... Parts> std::string joined(const Parts&... parts) {
  std::string text;
  joinInto(&text, parts...);
  return text;
}

// "ok or cancel", "one of alpha, alnum, ..."
std::string choiceList(std::string_view choices) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < choices.size();) {
    std::size_t end = choices.find(' ', at);
    if (end == std::string_view::npos)
      end = choices.size();
    words.push_back(choices.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() == 2)
    return std::string(words[0]) + " or " + std::string(words[1]);
  std::string list = "one of ";
  for (std::size_t i = 0; i < words.size(); ++i)
    list += (i ? ", " : "") + std::string(words[i]);
  return list;
}

bool isChoice(std::string_view choices, std::string_view value) {
  for (std::size_t at = 0; at <= choices.size();) {
    std::size_t end = choices.find(' ', at);
    if (end == std::string_view::npos)
      end = choices.size();
    if (choices.substr(at, end - at) == value)
      return true;
    at = end + 1;
  }
  return false;
}

std::optional<double> decimalNumber(std::string_view given) {
  if (given.empty())
    return std::nullopt;
  // strtod reads up to a NUL byte, as it does in the value's own storage.
  const std::string text(given);
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || errno == ERANGE || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// "" when the value is one the rule takes, else why not.
std::string valueProblem(const AttributeRule& rule, std::string_view value) {
  switch (rule.kind) {
  case ValueKind::text:
  case ValueKind::flag:
    return "";
  case ValueKind::wholeNumber:
    if (std::optional<long> number = wholeNumber(value);
        number && *number >= rule.lowest && *number <= rule.highest)
      return "";
    return joined("is not a whole number from ", rule.lowest, " to ", rule.highest);
  case ValueKind::number:
    return decimalNumber(value) ? "" : "is not a number";
  case ValueKind::choice:
    return isChoice(rule.choices, value) ? "" : "is not " + choiceList(rule.choices);
  case ValueKind::entryType: // an entry without a type has none; an empty one is a mistake
    return !value.empty() && entryTypeNamed(value) ? "" : "is not one of " + entryTypeNames();
  case ValueKind::procedure:
    return value.empty() ? "names no procedure" : "";
  }
  return "";
}

// An element's attributes, seen in the element's own map, each with the
// number of its name, for the many questions the rules ask of them: the
// attribute of a name of the vocabulary is found by its number. The
// storage is kept from one element to the next.
class Attributes {
public:
  void read(XElement* element) {
    for (std::size_t i = 0; i < count_; ++i)
      if (items_[i].number != otherName)
        at_[items_[i].number] = 0;
    AttributeMap& attributes = *element->allAttributes();
    count_ = attributes.numberOfElements();
    if (items_.size() < count_)
      items_.resize(count_);
    std::size_t i = 0;
    for (const XAttribute& attribute : attributes) {
      Item& item = items_[i++];
      item.name = attribute.name().view();
      item.value = attribute.value().view();
      item.number = nameNumber(item.name);
      if (item.number != otherName)
        at_[item.number] = i; // one more than its place
    }
  }
  // The value of the attribute named by `name` (numbered), or "" with
  // *present false when the element lacks it.
  std::string_view value(std::size_t name, bool* present = nullptr) const {
    const std::size_t at = at_[name];
    if (present)
      *present = at != 0;
    return at != 0 ? items_[at - 1].value : std::string_view();
  }
  struct Item {
    std::string_view name;
    std::string_view value;
    std::size_t number; // of the name
  };
  const Item* begin() const noexcept { return items_.data(); }
  const Item* end() const noexcept { return items_.data() + count_; }

private:
  std::vector<Item> items_;
  std::size_t count_ = 0;
  // One more than the place in items_ of each name's attribute, 0 when the
  // element lacks it.
  std::size_t at_[nameCount] = {};
};

std::string place(SourcePosition at) {
  return joined(at);
}

// How messages name an element by its own map, as attributeExists(name,
// value, 0) finds its name.
Described describedAs(XElement* element) {
  Described described{element->name(), {}, false};
  for (const XAttribute& attribute : *element->allAttributes())
    if (sameText(attribute.name().view(), "name")) {
      described.name = attribute.value().view();
      described.named = true;
      break;
    }
  return described;
}

// --- Cells, as run measures the elements -------------------------------------

// Resolves the texts of one panel as run does while it lays the panel out:
// they share one substitution budget, spent in panel order. A text without
// a reference or an entity is taken as it is.
class TextResolver {
public:
  explicit TextResolver(VariableMap* variables) : variables_(variables ? variables : &none_) {}
  // The budget whole again, for the next panel.
  void restart() { budget_ = SymbolBudget(panelSymbolBudget); }
  std::string operator()(std::string_view given) {
    if (!tools::holdsSymbols(given))
      return std::string(given);
    IString text(given);
    processSymbols(&text, variables_, &budget_);
    return text.toStdString();
  }
  // The same into storage kept from text to text.
  void into(std::string_view given, std::string* out) {
    if (!tools::holdsSymbols(given)) {
      out->assign(given.data(), given.size());
      return;
    }
    IString text(given);
    processSymbols(&text, variables_, &budget_);
    out->assign(text.data(), text.length());
  }
  std::string operator()(XElement* element) {
    const IString text = element->text();
    return (*this)(text.view());
  }
  // The columns the text takes, resolved.
  unsigned long width(std::string_view given) {
    if (!tools::holdsSymbols(given))
      return static_cast<unsigned long>(textColumns(given));
    return static_cast<unsigned long>(textColumns((*this)(given)));
  }
  unsigned long width(XElement* element) {
    const IString text = element->text();
    return width(text.view());
  }

private:
  VariableMap none_{0};
  VariableMap* variables_;
  SymbolBudget budget_{panelSymbolBudget};
};

// The attribute as a whole number that its rule takes, for the layout; -1
// when the element lacks it or has one that run refuses, which an error
// tells of (a list of a billion rows is not laid out).
long layoutNumber(const Attributes& attributes, Kind kind, std::size_t name) {
  const std::optional<long> value = wholeNumber(attributes.value(name));
  if (!value)
    return -1;
  const AttributeRule* rule = ruleTable.find(kind, name);
  if (rule && rule->kind == ValueKind::wholeNumber &&
      (*value < rule->lowest || *value > rule->highest))
    return -1;
  return *value;
}

// The whole numbers the layout asks of an element, found while its
// attributes are judged, as layoutNumber answers them.
enum LayoutSlot : std::size_t { rowSlot, columnSlot, widthSlot, heightSlot, maxlenSlot, slotCount };

// The slot of each name of the vocabulary; slotCount for the others.
struct LayoutSlots {
  constexpr LayoutSlots() : of() {
    for (std::size_t& slot : of)
      slot = slotCount;
    constexpr std::string_view names[slotCount] = {"row", "col", "width", "height", "maxlen"};
    for (std::size_t slot = 0; slot < slotCount; ++slot)
      of[numbered(names[slot])] = slot;
  }
  std::size_t of[mostNames];
};
constexpr LayoutSlots layoutSlots;

unsigned long entryWidth(const Attributes& attributes, const long* numbers) {
  const EntryType* type = entryTypeNamed(attributes.value(Asked::type));
  return entryCellWidth(numbers[widthSlot], numbers[maxlenSlot],
                        (type ? type : entryTypeNamed(""))->defaultWidth);
}

unsigned long buttonWidth(XElement* element, const Attributes& attributes, TextResolver& resolve) {
  std::string caption = resolve(element);
  if (caption.empty()) {
    const std::string_view action = attributes.value(Asked::action);
    const std::string_view procedure = attributes.value(Asked::rexx);
    caption = action == "ok"       ? "OK"
              : action == "cancel" ? "Cancel"
              : procedure.empty()  ? "Button"
                                   : std::string(procedure);
  }
  return buttonCellWidth(caption);
}

// --- Nesting, as run's tree nests the elements ------------------------------

// For each element that the panel's tree makes a compound of, the index of
// its closing element; notCompound for the others. By the rule of
// PanelTree: a begin element whose closing element encloses another begin
// element (ElementNames::closedAt, which this takes over), within the
// compound it stands in, and no deeper than PanelTree::maximumDepth. run
// shows such an element, but for the kinds that hold no others, as a group:
// its text on one row; a list takes the items among its own elements.
std::vector<std::size_t> compoundEndsOf(std::vector<std::size_t> closedAt) {
  const std::size_t count = closedAt.size();
  std::vector<std::size_t> closings; // of the compounds open at i
  for (std::size_t i = 0; i < count; ++i) {
    if (!closings.empty() && closings.back() == i) {
      closings.pop_back(); // a closing element, which is no compound
      continue;
    }
    const std::size_t limit = closings.empty() ? count : closings.back();
    const std::size_t closing = closedAt[i];
    if (closing != notCompound && closing < limit && closings.size() < PanelTree::maximumDepth)
      closings.push_back(closing);
    else
      closedAt[i] = notCompound;
  }
  return closedAt;
}

// --- Judging one panel -------------------------------------------------------

bool inFileOrder(const RuleFinding& a, const RuleFinding& b) {
  return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
}

// Puts findings[from, to) in file order, as a stable sort would.
void sortFindings(std::vector<RuleFinding>& findings, std::size_t from, std::size_t to) {
  const auto first = findings.begin() + static_cast<std::ptrdiff_t>(from);
  const auto last = findings.begin() + static_cast<std::ptrdiff_t>(to);
  if (!std::is_sorted(first, last, inFileOrder))
    std::stable_sort(first, last, inFileOrder);
}

// Merges the findings in order at [from, middle) and [middle, to), those of
// the first part first at a place that both have.
void mergeFindings(std::vector<RuleFinding>& findings, std::size_t from, std::size_t middle,
                   std::size_t to) {
  if (from == middle || middle == to || !inFileOrder(findings[middle], findings[middle - 1]))
    return;
  const auto begin = findings.begin();
  std::inplace_merge(begin + static_cast<std::ptrdiff_t>(from),
                     begin + static_cast<std::ptrdiff_t>(middle),
                     begin + static_cast<std::ptrdiff_t>(to), inFileOrder);
}

struct Reading {
  const PanelReading& reading;
  const ElementNames& names;                    // the kind of each element, and the lists
  const std::vector<std::size_t>& compoundEnds; // of each element: compoundEndsOf
};

// The fields and buttons of a panel by the value of their name attribute,
// which stays in the element's own map: looked up by a look over them while
// they are few, by a hash table when they are many.
class BoundNames {
public:
  struct Named {
    const PlacedElement* first;
    bool valueButton;
  };
  // The entry of the name: the one there, or `named`, added (*added).
  Named& find(std::string_view name, const Named& named, bool* added) {
    *added = false;
    if (many_.empty()) {
      for (auto& [known, entry] : few_)
        if (sameText(known, name))
          return entry;
      *added = true;
      if (few_.size() < mostFew) {
        few_.emplace_back(name, named);
        return few_.back().second;
      }
      many_.insert(few_.begin(), few_.end());
    }
    auto [found, first] = many_.try_emplace(name, named);
    *added = first;
    return found->second;
  }
  void clear() {
    few_.clear();
    many_.clear();
  }

private:
  static constexpr std::size_t mostFew = 32;
  std::vector<std::pair<std::string_view, Named>> few_;
  std::unordered_map<std::string_view, Named> many_;
};

// Judges one panel after another, its storage kept from one to the next.
class Judge {
public:
  Judge(const RuleOptions& options, const Reading& read, std::vector<RuleFinding>* findings)
      : options_(options), reading_(read.reading), kinds_(read.names.kinds),
        compoundEnds_(read.compoundEnds), elementNames_(read.names), findings_(findings) {}

  // Before the first element of a panel.
  void startPanel() {
    firstFinding_ = findings_->size();
    names_.clear();
    requestCount_ = 0;
    cells_.clear();
    groups_.clear();
    groupsAsked_.clear();
    listStart_ = listEnd_ = nextListItem_ = elementCount_ = errors_ = 0;
    enclosing_.clear();
    resolve_.restart();
  }

  // `laidOut` is false for the panel itself, which has no cell.
  void element(const PlacedElement& placed, bool laidOut = true);
  // A closing element, which shows nothing, its text neither.
  void closing(const PlacedElement& placed);
  // The elements [from, to), which lie outside every panel.
  void outside(std::size_t from, std::size_t to);
  // The panel's elements are all judged: the checks across them. Leaves
  // the panel's findings in file order.
  void finishPanel(const PlacedElement& panel);
  // Where each laid-out element of the panel goes, as run places it.
  PanelLayout placement(const PlacedElement& panel);
  // The messages of findings that were handed on, whose room the messages
  // of the next panels are built in.
  void recycle(std::vector<RuleFinding>& findings) {
    for (RuleFinding& finding : findings)
      if (finding.message.capacity() > sizeof(std::string))
        spare_.push_back(std::move(finding.message));
  }

private:
  void report(SourcePosition at, Severity severity, std::string message) {
    errors_ += severity == Severity::error ? 1 : 0;
    findings_->push_back({at, severity, std::move(message)});
  }
  // A message of pieces, as joined makes it, in the room of a spare one.
  template <typename... Parts> std::string composed(const Parts&... parts) {
    std::string text;
    if (!spare_.empty()) {
      text = std::move(spare_.back());
      spare_.pop_back();
    }
    joinInto(&text, parts...);
    return text;
  }
  std::size_t indexOf(const PlacedElement& placed) const {
    return static_cast<std::size_t>(&placed - reading_.elements().data());
  }
  void attributes(XElement* element, Kind kind, SourcePosition at);
  // An entry's default that its own field refuses when the panel is
  // finished, as run judges it on OK and in --batch.
  void refusedDefault(XElement* element, SourcePosition at);
  void sharedName(const PlacedElement& placed, Kind kind);
  // The groups the panel's elements belong to, and the ones its buttons
  // enable or disable; a button's group that no element has is reported
  // once the panel is judged (groupsOfButtons).
  void noteGroups(const PlacedElement& placed, Kind kind);
  void groupsOfButtons();
  void procedure(const PlacedElement& placed);
  // Asks for the element's cell, for the layout of the whole panel.
  void requestCell(const PlacedElement& placed, Kind kind);
  // The lines a text shows before they wrap, as run shows them.
  void textLines(const PlacedElement& placed, std::vector<std::string>* lines);
  // The next request, its storage kept from panel to panel.
  CellRequest& nextRequest() {
    if (requestCount_ == requests_.size())
      requests_.emplace_back();
    CellRequest& request = requests_[requestCount_++];
    request.row = request.column = -1;
    request.width = 0;
    request.height = 1;
    request.isText = false;
    request.wraps = request.emptyTakesColumn = true;
    return request;
  }
  // Every element drawn over one drawn before it, where the picture shows it.
  void overlaps(const PanelLayout& layout);
  // A panel wider than the standard terminal, which cuts it as preview does.
  void cut(const PlacedElement& panel, const PanelLayout& layout);
  // A list's items, as run's list takes them: the items among its own
  // elements when it holds some. Sets listEnd_ past the elements it holds.
  void findListItems(const PlacedElement& placed);
  // The mistakes of a list and of a checkbox that `run` refuses.
  void choiceRules(const PlacedElement& placed, Kind kind);
  // An element among a list's own that is not one of its items.
  void notAnItem(const PlacedElement& placed, Kind kind);
  // Where the element's text starts, when it holds more than white space
  // and the reading kept the places; else null.
  const SourcePosition* textPlace(const PlacedElement& placed);
  // A warning that the element's text, if it has one, is never drawn:
  // "text after '<list>' is dropped", and why when it is not plain.
  void droppedText(const PlacedElement& placed, std::string_view why = {}) {
    if (!options_.warnings)
      return;
    if (const SourcePosition* at = textPlace(placed))
      reportDropped(*at, placed, why);
  }
  void reportDropped(SourcePosition at, const PlacedElement& placed, std::string_view why = {}) {
    report(at, Severity::warning,
           composed("text after '<", placed.ending ? "/" : "", reading_.names()[placed.name],
                    ">' is dropped", why));
  }

  // The swallows come in file order, as their tags were read.
  bool swallowedAt(SourcePosition at) const {
    const std::vector<PanelReading::Swallow>& swallows = reading_.swallows();
    const auto found =
        std::lower_bound(swallows.begin(), swallows.end(), at,
                         [](const PanelReading::Swallow& swallow, SourcePosition wanted) {
                           return swallow.tag.line != wanted.line
                                      ? swallow.tag.line < wanted.line
                                      : swallow.tag.column < wanted.column;
                         });
    return found != swallows.end() && found->tag == at;
  }

  // How messages name the element being judged: "entry 'city'".
  Described described(XElement* element) const {
    Described described{element->name(), {}, false};
    described.name = attributes_.value(Asked::name, &described.named);
    return described;
  }

  const RuleOptions& options_;
  const PanelReading& reading_;
  const std::vector<Kind>& kinds_;
  const std::vector<std::size_t>& compoundEnds_;
  const ElementNames& elementNames_;
  std::vector<RuleFinding>* findings_;
  std::size_t firstFinding_ = 0; // of the panel, in *findings_
  Attributes attributes_;        // of the element being judged
  long layoutNumbers_[slotCount] = {};

  BoundNames names_;
  std::vector<CellRequest> requests_; // of the panel's laid-out elements: the first requestCount_
  std::size_t requestCount_ = 0;
  PanelLayout layout_; // where they go
  struct Drawn {
    unsigned long first, last; // columns
    std::size_t cell;
  };
  std::vector<std::vector<Drawn>> drawnRows_; // by row: what is drawn there, in order
  // The element of each request, and its name as messages give it.
  struct Cell {
    const PlacedElement* placed;
    std::string_view name; // in the element's own map
    bool named;
    Described described() const { return {placed->element->name(), name, named}; }
  };
  std::vector<Cell> cells_;
  std::vector<std::string> groups_; // of the panel's elements, sorted once it is judged
  struct GroupAsked {
    SourcePosition at;
    XElement* button;
    bool enable;
    std::string group;
  };
  std::vector<GroupAsked> groupsAsked_;     // by the panel's buttons
  std::size_t listStart_ = 0, listEnd_ = 0; // the elements between are a list's own
  std::vector<std::size_t> listItems_;      // of the list being judged, in elements()
  std::size_t nextListItem_ = 0;            // the first of them not yet judged
  // The closing elements of the compounds that enclose the element being
  // judged, innermost last.
  std::vector<std::size_t> enclosing_;
  std::size_t nextTextPlace_ = 0; // in reading_.textPlaces(), as the walk goes on
  std::size_t elementCount_ = 0;  // of the panel, the panel itself not counted
  std::size_t errors_ = 0;        // reported of the panel
  TextResolver resolve_{options_.variables};
  std::vector<std::string> spare_; // messages whose room is kept, by recycle
};

void Judge::element(const PlacedElement& placed, bool laidOut) {
  XElement* element = placed.element;
  if (laidOut)
    ++elementCount_;
  attributes_.read(element);
  const std::size_t at = indexOf(placed);
  const Kind kind = kinds_[at];
  while (!enclosing_.empty() && enclosing_.back() <= at)
    enclosing_.pop_back();
  attributes(element, kind, placed.at);
  if (kind == Kind::entry && options_.warnings)
    refusedDefault(element, placed.at);
  if (isFieldTag(kind) && options_.shellNames) {
    bool bound = false;
    const std::string_view name = attributes_.value(Asked::name, &bound);
    if (bound && !isShellVariableName(name))
      report(placed.at, Severity::error,
             composed(described(element), ": the field name '", name,
                      "' cannot be a shell variable's name (use --json)"));
    else if (bound && isNameTheShellActsOn(name))
      report(placed.at, Severity::error,
             composed(described(element), ": the field name '", name,
                      "' would change how the shell runs the rest of a script that evals the "
                      "values (use another name, or --json)"));
  }
  const bool listsOwn = at > listStart_ && at < listEnd_;
  if (listsOwn)
    notAnItem(placed, kind); // a list among them is no list of the panel's
  if (!listsOwn || kind != Kind::list)
    choiceRules(placed, kind);
  if (compoundEnds_[at] != notCompound)
    enclosing_.push_back(compoundEnds_[at]);
  // A panel shows its title and its elements; a list, its items.
  if (!laidOut)
    droppedText(placed, " (a panel shows its title, not its text)");
  else if (kind == Kind::list && !listsOwn)
    droppedText(placed, " (a list shows only its items; a <text> before it labels it)");
  if (!options_.warnings)
    return;
  if (kind == Kind::other)
    report(placed.at, Severity::warning,
           composed("<", element->name().view(), "> is not a tag of the vocabulary (",
                    vocabularyList(), "); it is shown as its text"));
  sharedName(placed, kind);
  noteGroups(placed, kind);
  if (kind == Kind::button)
    procedure(placed);
  if (laidOut)
    requestCell(placed, kind);
}

void Judge::attributes(XElement* element, Kind kind, SourcePosition at) {
  // A tag that took in the next one holds that one's attributes too: the
  // error about it says enough.
  const bool known = kind != Kind::other && !swallowedAt(at);
  std::fill(std::begin(layoutNumbers_), std::end(layoutNumbers_), -1L);
  for (const Attributes::Item& attribute : attributes_) {
    const AttributeRule* rule = ruleTable.find(kind, attribute.number);
    if (!rule) {
      if (known && options_.warnings)
        report(at, Severity::warning,
               composed(described(element), ": '", attribute.name, "' is not an attribute of ",
                        nameOf(kind), "; it is ignored"));
      continue;
    }
    if (rule->kind == ValueKind::wholeNumber) {
      const std::optional<long> number = wholeNumber(attribute.value);
      if (number && *number >= rule->lowest && *number <= rule->highest) {
        if (const std::size_t slot = layoutSlots.of[attribute.number]; slot < slotCount)
          layoutNumbers_[slot] = *number;
        continue;
      }
    }
    std::string problem = valueProblem(*rule, attribute.value);
    if (problem.empty())
      continue;
    if (rule->kind == ValueKind::procedure)
      report(at, Severity::error, composed(described(element), ": ", attribute.name, " ", problem));
    else if (rule->hint.empty())
      report(
          at, Severity::error,
          composed(described(element), ": ", attribute.name, " '", attribute.value, "' ", problem));
    else
      report(at, Severity::error,
             composed(described(element), ": ", attribute.name, " '", attribute.value, "' ",
                      problem, " (", rule->hint, ")"));
  }
  for (std::size_t p = 0; p < std::size(orderedPairs); ++p) {
    if (pairKinds.of[p] != kind)
      continue;
    const OrderedPair& pair = orderedPairs[p];
    bool haveLower = false, haveUpper = false;
    const std::string_view lower = attributes_.value(pairKinds.lower[p], &haveLower);
    const std::string_view upper = attributes_.value(pairKinds.upper[p], &haveUpper);
    if (!haveLower || !haveUpper)
      continue;
    std::optional<double> low = decimalNumber(lower), high = decimalNumber(upper);
    if (low && high && *low > *high)
      report(at, Severity::error,
             composed(described(element), ": ", pair.lower, " ", lower, " is above ", pair.upper,
                      " ", upper));
  }
}

void Judge::refusedDefault(XElement* element, SourcePosition at) {
  const IString text = element->text();
  if (text.length() == 0)
    return;
  // A variable of the entry's name other than its default replaces it.
  bool bound = false;
  const std::string_view name = attributes_.value(Asked::name, &bound);
  if (bound && options_.variables)
    if (const XVariable* given = options_.variables->find(IString(name));
        given && given->value() != text)
      return;
  const EntryType* type = entryTypeNamed(attributes_.value(Asked::type));
  if (!type)
    return; // an error of its own
  EntryLimits limits;
  for (const auto& [asked, into] :
       {std::pair{Asked::min, &limits.minimum}, std::pair{Asked::max, &limits.maximum}}) {
    bool given = false;
    const std::string_view value = attributes_.value(asked, &given);
    if (given && !(*into = decimalNumber(value)))
      return;
  }
  for (const auto& [asked, into] : {std::pair{Asked::minlen, &limits.minimumLength},
                                    std::pair{Asked::maxlen, &limits.maximumLength}}) {
    bool given = false;
    const std::string_view value = attributes_.value(asked, &given);
    const std::optional<long> number = given ? wholeNumber(value) : std::optional<long>(-1);
    if (!number)
      return;
    *into = *number;
  }
  const std::string value = text.toStdString();
  ValidatorHolder validator = validatorFor(*type, limits);
  if (!validator || entryTakesValue(*type, limits, *validator, value))
    return;
  report(at, Severity::warning,
         composed(described(element), ": its default '", value,
                  "' is refused when the panel is finished: it must be ",
                  entryRule(*type, limits)));
}

void Judge::sharedName(const PlacedElement& placed, Kind kind) {
  if (!isFieldTag(kind) && kind != Kind::button)
    return;
  bool bound = false;
  const std::string_view name = attributes_.value(Asked::name, &bound);
  if (!bound)
    return;
  bool hasValue = false;
  attributes_.value(Asked::value, &hasValue);
  const bool valueButton = kind == Kind::button && hasValue;
  bool first = false;
  const BoundNames::Named& found = names_.find(name, {&placed, valueButton}, &first);
  if (first)
    return;
  // Buttons that each give the name a value of their own tell a script
  // which of them was pressed.
  if (valueButton && found.valueButton)
    return;
  // The other element's name attribute has this very value.
  report(placed.at, Severity::warning,
         composed(described(placed.element), " shares its name with ",
                  Described{found.first->element->name(), name, true}, " from ", found.first->at,
                  "; both stand for the variable ", name));
}

// A panel from elsewhere that runs a procedure runs code: say which file.
void Judge::procedure(const PlacedElement& placed) {
  bool present = false;
  const std::string name(attributes_.value(Asked::rexx, &present));
  if (!present || name.empty() || options_.panelFile.empty())
    return;
  const ProcedurePath resolved = resolveProcedure(name, options_.panelFile, options_.panelIdentity);
  std::string message =
      composed(described(placed.element), " runs the REXX procedure '", name, "'");
  if (resolved.problem.empty()) {
    message +=
        ": " + resolved.path + ", in the panel's folder (run runs it only with --allow-rexx)";
  } else {
    if (resolved.leavesFolder)
      message += ", which leaves the panel's folder" +
                 (resolved.path.empty() || resolved.path == name ? std::string()
                                                                 : " for " + resolved.path);
    message += ": the name " + resolved.problem + " (run does not run it)";
  }
  report(placed.at, Severity::warning, std::move(message));
}

void Judge::findListItems(const PlacedElement& placed) {
  const std::vector<PlacedElement>& elements = reading_.elements();
  const std::size_t at = indexOf(placed);
  const std::size_t end = compoundEnds_[at];
  listItems_.clear();
  nextListItem_ = 0;
  listStart_ = at;
  if (end == notCompound) {
    listEnd_ = at + 1;
    return;
  }
  for (std::size_t i = at + 1; i < end; ++i) {
    if (!elements[i].ending && kinds_[i] == Kind::item)
      listItems_.push_back(i);
    if (compoundEnds_[i] != notCompound)
      i = compoundEnds_[i]; // what an element of the list holds is not the list's
  }
  listEnd_ = end;
}

void Judge::choiceRules(const PlacedElement& placed, Kind kind) {
  XElement* element = placed.element;
  if (kind == Kind::list) {
    findListItems(placed);
    const std::vector<std::size_t>& unclosed = elementNames_.unclosedLists;
    const std::size_t at = indexOf(placed);
    if (listItems_.empty() && std::binary_search(unclosed.begin(), unclosed.end(), at)) {
      // The items after it are the panel's then, not the list's: what is
      // missing is the list's closing tag, before the end of what holds it.
      const std::vector<PlacedElement>& elements = reading_.elements();
      const std::size_t end = enclosing_.empty() ? elements.size() : enclosing_.back();
      const std::vector<std::size_t>& closings = elementNames_.listClosings;
      const auto later = std::upper_bound(closings.begin(), closings.end(), at);
      std::string before =
          end == elements.size()
              ? std::string("the end of the file")
              : composed("'</", reading_.names()[elements[end].name], ">' at ", elements[end].at);
      if (later != closings.end() && *later < end)
        before += composed(" (the '</", reading_.names()[elements[*later].name], ">' at ",
                           elements[*later].at, " closes a later list)");
      report(placed.at, Severity::error,
             composed(described(element), ": no '</", reading_.names()[placed.name],
                      ">' closes the list before ", before, ", so it holds no items"));
    } else if (listItems_.empty()) {
      report(placed.at, Severity::error, composed(described(element), ": the list has no items"));
    }
  }
  bool given = false;
  if (kind == Kind::check && attributes_.value(Asked::value, &given).empty() && given)
    report(
        placed.at, Severity::error,
        composed(described(element), ": value is empty, which is the value of an unchecked box"));
}

void Judge::notAnItem(const PlacedElement& placed, Kind kind) {
  if (nextListItem_ < listItems_.size() && listItems_[nextListItem_] == indexOf(placed)) {
    ++nextListItem_;
    return;
  }
  // A list draws its items and nothing else of what it holds. A control
  // that vanishes leaves a field out of the values, or an action out of the
  // panel, and run refuses that; anything else only looks wrong.
  const bool control = isFieldTag(kind) || kind == Kind::button;
  if (!control && !options_.warnings)
    return;
  const PlacedElement& list = reading_.elements()[listStart_];
  report(placed.at, control ? Severity::error : Severity::warning,
         composed(described(placed.element), " inside ", describedAs(list.element), " from ",
                  list.at, " is not one of its items: run drops it",
                  isFieldTag(kind) ? " and writes no value for it" : ""));
}

const SourcePosition* Judge::textPlace(const PlacedElement& placed) {
  if (!placed.placedText)
    return nullptr;
  const std::vector<PanelReading::TextPlace>& places = reading_.textPlaces();
  const std::size_t at = indexOf(placed);
  // The walk goes through the elements in file order, so the place looked
  // for is mostly the next one or close behind it: a step on from the last,
  // not a search over the rest. A walk that starts again searches.
  auto found = places.begin() + static_cast<std::ptrdiff_t>(nextTextPlace_);
  if (found != places.begin() && (found - 1)->element >= at)
    found = std::lower_bound(places.begin(), found, at,
                             [](const PanelReading::TextPlace& place, std::size_t wanted) {
                               return place.element < wanted;
                             });
  while (found != places.end() && found->element < at)
    ++found;
  nextTextPlace_ = static_cast<std::size_t>(found - places.begin());
  return found != places.end() && found->element == at ? &found->at : nullptr;
}

void Judge::closing(const PlacedElement& placed) {
  droppedText(placed);
}

void Judge::outside(std::size_t from, std::size_t to) {
  if (!options_.warnings)
    return;
  const std::vector<PlacedElement>& elements = reading_.elements();
  const std::vector<PanelReading::TextPlace>& places = reading_.textPlaces();
  auto place = std::lower_bound(places.begin(), places.end(), from,
                                [](const PanelReading::TextPlace& place, std::size_t wanted) {
                                  return place.element < wanted;
                                });
  for (; place != places.end() && place->element < to; ++place) {
    const PlacedElement& placed = elements[place->element];
    if (placed.ending)
      reportDropped(place->at, placed);
    else
      report(place->at, Severity::warning, composed("text outside any panel is dropped"));
  }
}

void Judge::textLines(const PlacedElement& placed, std::vector<std::string>* lines) {
  // A text bound to a variable shows the variable's value, not the file's lines.
  bool named = false;
  const std::string_view name = attributes_.value(Asked::name, &named);
  if (named || !placed.spansLines) {
    const XVariable* variable =
        named && options_.variables ? options_.variables->find(IString(name)) : nullptr;
    lines->resize(1);
    if (variable) {
      resolve_.into(variable->value().view(), &lines->front());
    } else {
      const IString text = placed.element->text();
      resolve_.into(text.view(), &lines->front());
    }
    return;
  }
  const std::vector<std::string>& written = reading_.textLines().at(placed.element);
  lines->resize(written.size());
  for (std::size_t i = 0; i < lines->size(); ++i)
    resolve_.into(written[i], &(*lines)[i]);
}

void Judge::requestCell(const PlacedElement& placed, Kind kind) {
  XElement* element = placed.element;
  if (const std::size_t at = indexOf(placed); at > listStart_ && at < listEnd_)
    return; // a list's own: run draws its items in the list, and nothing else of it
  CellRequest& request = nextRequest();
  request.row = layoutNumbers_[rowSlot];
  request.column = layoutNumbers_[columnSlot];
  if (kind == Kind::entry) {
    request.width = entryWidth(attributes_, layoutNumbers_);
  } else if (kind == Kind::button) {
    request.width = buttonWidth(element, attributes_, resolve_);
  } else if (kind == Kind::check) {
    const IString label = element->text();
    request.width = checkboxCellWidth(resolve_(label.view()));
  } else if (kind == Kind::list) { // a list holds its items, as run's list does
    const long width = layoutNumbers_[widthSlot];
    unsigned long widest = 0;
    if (width <= 0) // the items are measured only when the list has no width
      for (std::size_t item : listItems_)
        widest = std::max(widest, resolve_.width(reading_.elements()[item].element));
    // As run bounds it on a screen of the standard width.
    request.width =
        listCellWidth(width, widest, listColumnsShown(standardColumns, layoutNumbers_[columnSlot]));
    request.height = listCellHeight(layoutNumbers_[heightSlot], listItems_.size(), defaultListRows);
    request.givesRows = layoutNumbers_[heightSlot] <= 0;
  } else if (kind == Kind::group || compoundEnds_[indexOf(placed)] != notCompound) {
    request.width = resolve_.width(element);
  } else {
    request.isText = true;
    textLines(placed, &request.lines);
    bool nowrap = false;
    attributes_.value(Asked::nowrap, &nowrap);
    request.wraps = !nowrap;
    request.emptyTakesColumn = kind == Kind::text;
  }
  bool named = false;
  const std::string_view name = attributes_.value(Asked::name, &named);
  cells_.push_back({&placed, name, named});
}

PanelLayout Judge::placement(const PlacedElement& panel) {
  attributes_.read(panel.element);
  requests_.resize(requestCount_);
  return placeCells(std::move(requests_), layoutNumber(attributes_, Kind::panel, Asked::width),
                    defaultTextRoom, defaultListRows);
}

void Judge::overlaps(const PanelLayout& layout) {
  std::vector<std::vector<Drawn>>& rows = drawnRows_;
  if (rows.size() < layout.rows + 1)
    rows.resize(layout.rows + 1);
  for (std::size_t row = 0; row <= layout.rows; ++row)
    rows[row].clear();
  for (std::size_t i = 0; i < layout.cells.size(); ++i) {
    const PlacedCell& cell = layout.cells[i];
    if (cell.row == 0)
      continue;
    bool reported = false;
    for (unsigned long offset = 0; offset < cell.height; ++offset) {
      const unsigned long width = cell.columnsOn(offset);
      if (width == 0)
        continue; // a row of a text that shows nothing on it
      const unsigned long at = cell.row + offset;
      const unsigned long first = cell.column, last = first + width - 1;
      std::vector<Drawn>& drawn = rows[at];
      // The first element drawn before it on the row where they first meet.
      for (auto other = drawn.begin(); !reported && other != drawn.end(); ++other) {
        if (other->last < first || other->first > last)
          continue;
        const Cell& over = cells_[other->cell];
        report(cells_[i].placed->at, Severity::warning,
               composed(cells_[i].described(), " (row ", at, ", columns ", first, "-", last,
                        ") is drawn over ", over.described(), " from ", over.placed->at,
                        " (columns ", other->first, "-", other->last, ")"));
        reported = true;
      }
      drawn.push_back({first, last, i});
    }
  }
}

void Judge::cut(const PlacedElement& panel, const PanelLayout& layout) {
  // run refuses a panel with errors, which say enough. One taller than the
  // terminal scrolls with the focus, as a long form is meant to.
  if (errors_ > 0)
    return;
  // The title is resolved afresh, as each drawing resolves it.
  const unsigned long title =
      TextResolver(options_.variables).width(attributes_.value(Asked::title));
  const PanelBox box = panelBox(layout.columns, layout.rows, title);
  const auto columns = static_cast<unsigned long>(standardColumns);
  if (box.width <= columns)
    return;
  report(panel.at, Severity::warning,
         composed(describedAs(panel.element), " is wider than a terminal of ", columns,
                  " columns (needs ", box.width, "): ", box.width - columns,
                  " columns cut; run scrolls with the focus"));
}

void Judge::noteGroups(const PlacedElement& placed, Kind kind) {
  bool given = false;
  const std::string_view group = attributes_.value(Asked::group, &given);
  if (given)
    groups_.emplace_back(group);
  if (kind != Kind::button)
    return;
  for (const bool enable : {true, false}) {
    const std::string_view asked =
        attributes_.value(enable ? Asked::enable : Asked::disable, &given);
    if (given && !asked.empty())
      groupsAsked_.push_back({placed.at, placed.element, enable, std::string(asked)});
  }
}

void Judge::groupsOfButtons() {
  std::sort(groups_.begin(), groups_.end());
  for (const GroupAsked& asked : groupsAsked_)
    if (!std::binary_search(groups_.begin(), groups_.end(), asked.group))
      report(asked.at, Severity::warning,
             composed(described(asked.button), ": ", asked.enable ? "enable" : "disable", "=",
                      asked.group, " names a group that no element of the panel has (no group=",
                      asked.group, "), so pressing it changes nothing"));
}

void Judge::finishPanel(const PlacedElement& panel) {
  // What each element told comes in file order; what the layout tells
  // comes after, in the order of the cells, and then what the panel tells.
  const std::size_t judged = findings_->size();
  std::size_t laidOut = judged;
  if (options_.warnings) {
    attributes_.read(panel.element);
    measureCells(requests_, requestCount_, layoutNumber(attributes_, Kind::panel, Asked::width),
                 defaultListRows, &layout_);
    overlaps(layout_);
    laidOut = findings_->size();
    cut(panel, layout_);
    groupsOfButtons();
  }
  if (elementCount_ > mostPanelElements)
    report(panel.at, Severity::error,
           composed("the panel has more than ", mostPanelElements, " elements"));
  std::vector<RuleFinding>& findings = *findings_;
  const std::size_t end = findings.size();
  sortFindings(findings, firstFinding_, judged);
  sortFindings(findings, judged, laidOut);
  sortFindings(findings, laidOut, end);
  mergeFindings(findings, firstFinding_, judged, laidOut);
  mergeFindings(findings, firstFinding_, laidOut, end);
}

} // namespace

std::string describedElement(XElement* element) {
  return joined(describedAs(element));
}

std::string kindOf(XElement* element) {
  return asciiLowerCased(element->name().view());
}

namespace {

// For each byte: 1 when a shell name may begin with it, 2 when it may hold it.
struct NameBytes {
  constexpr NameBytes() : of() {
    for (int c = 0; c < 256; ++c) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      of[c] =
          static_cast<unsigned char>((letter ? 1 : 0) | (letter || (c >= '0' && c <= '9') ? 2 : 0));
    }
  }
  unsigned char of[256];
};
constexpr NameBytes nameBytes;

} // namespace

bool isShellVariableName(std::string_view name) {
  if (name.empty() || (nameBytes.of[static_cast<unsigned char>(name[0])] & 1) == 0)
    return false;
  unsigned all = 2;
  for (const char c : name)
    all &= nameBytes.of[static_cast<unsigned char>(c)];
  return all != 0;
}

bool isNameTheShellActsOn(std::string_view name) {
  // What runs and where (HOME for ~, TMPDIR for the shell's and mktemp's
  // files, the locale's names and the files it and the C library's message
  // catalogues are loaded from), and how getopts goes on.
  static constexpr std::string_view actedOn[] = {
      "PATH",       "IFS",       "ENV",      "CDPATH",  "PS4",      "PROMPT_COMMAND", "SHELL",
      "GLOBIGNORE", "SHELLOPTS", "BASHOPTS", "FPATH",   "MAILPATH", "HOME",           "TMPDIR",
      "OPTIND",     "LANG",      "LANGUAGE", "LOCPATH", "NLSPATH"};
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') // every one of them starts so
    return false;
  if (name.substr(0, 5) == "BASH_" || name.substr(0, 3) == "LD_" || name.substr(0, 3) == "LC_")
    return true;
  return std::find(std::begin(actedOn), std::end(actedOn), name) != std::end(actedOn);
}

void appendFinding(std::string* out, std::string_view file, const RuleFinding& finding) {
  appendVisibleText(out, file);
  appendShownFinding(out, {}, finding);
}

namespace {

// True when every byte is printable ASCII, 0x20 to 0x7E, which
// appendVisibleText leaves as it is. A byte below 0x20 sets its top bit
// when 0x20 is taken from each byte, one of 0x7F or above when 1 is added
// or by itself; a borrow or a carry that crosses into the next byte comes
// only from such a byte.
bool isPlainText(std::string_view text) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
  return !anyEightAtATime(
      text,
      [](std::uint64_t word) {
        return (((word - 0x20 * ones) | (word + ones) | word) & tops) != 0;
      },
      [](char c) { return c < 0x20 || c > 0x7E; });
}

} // namespace

void appendShownFinding(std::string* out, std::string_view shownFile, const RuleFinding& finding) {
  // ":LINE:COLUMN: warning: " is made in place, its numbers 20 digits at
  // most, and the severity copied as 16 bytes whatever its length.
  constexpr char error[16] = ": error: ", warning[16] = ": warning: ";
  char head[2 + 2 * 20 + 16];
  char* end = head;
  *end++ = ':';
  end = std::to_chars(end, head + 21, finding.at.line).ptr;
  *end++ = ':';
  end = std::to_chars(end, head + 42, finding.at.column).ptr;
  const bool isError = finding.severity == Severity::error;
  std::memcpy(end, isError ? error : warning, 16);
  end += isError ? sizeof ": error: " - 1 : sizeof ": warning: " - 1;
  const std::string_view message = finding.message;
  out->append(shownFile.data(), shownFile.size());
  out->append(head, static_cast<std::size_t>(end - head));
  if (isPlainText(message))
    out->append(message.data(), message.size());
  else
    appendVisibleText(out, message);
  *out += '\n';
}

std::string formatFinding(std::string_view file, const RuleFinding& finding) {
  std::string line;
  appendFinding(&line, file, finding);
  line.pop_back();
  return line;
}

bool hasErrors(const std::vector<RuleFinding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const RuleFinding& f) { return f.severity == Severity::error; });
}

// --- The reading ---------------------------------------------------------------

void PanelReading::expectElements(std::size_t count) noexcept {
  try {
    elements_.reserve(count);
  } catch (const std::exception&) { // too many or no memory: they come as they come
  }
}

std::uint32_t PanelReading::numberOf(std::string_view name) {
  // The index holds every name, and counts them without the deque's sum.
  const std::size_t known = nameIndex_.size();
  if (known <= fewNames) {
    for (std::size_t i = 0; i < known; ++i)
      if (sameText(fewNames_[i], name))
        return static_cast<std::uint32_t>(i);
  } else if (auto found = nameIndex_.find(name); found != nameIndex_.end()) {
    return found->second;
  }
  // More names than a number holds would not fit in memory either.
  if (known == UINT32_MAX)
    throw std::bad_alloc();
  const auto number = static_cast<std::uint32_t>(known);
  nameIndex_.emplace(names_.emplace_back(name), number);
  nameKinds_.push_back(static_cast<std::uint8_t>(kindNamed(name)));
  if (number < fewNames)
    fewNames_.push_back(names_.back());
  return number;
}

void PanelReading::lineRead(unsigned long line, std::string_view text) {
  if (next_)
    next_->lineRead(line, text);
}

void PanelReading::attributeRead(XElement* element, const TagAttribute& attribute) {
  if (next_)
    next_->attributeRead(element, attribute);
}

void PanelReading::tagOpened(SourcePosition at) {
  tagAt_ = at;
  tagSwallowed_ = false;
  if (next_)
    next_->tagOpened(at);
}

void PanelReading::tagPieceRead(SourcePosition at, std::size_t offset, std::string_view piece) {
  if (!tagSwallowed_ && at.line != tagAt_.line) {
    if (std::size_t lessThan = piece.find('<'); lessThan != std::string_view::npos) {
      tagSwallowed_ = true;
      std::string_view swallowed = piece.substr(lessThan);
      swallowed = swallowed.substr(0, std::min<std::size_t>(swallowed.find_first_of(" \t"), 40));
      pending_ = Swallow{tagAt_, {}, {at.line, at.column + lessThan}, {}, std::string(swallowed)};
    }
  }
  if (next_)
    next_->tagPieceRead(at, offset, piece);
}

void PanelReading::tagClosed(SourcePosition opened, SourcePosition at, std::string_view inside,
                             XElement* element) {
  if (tagSwallowed_) {
    pending_.closedAt = at;
    pending_.tagName = element->name().toStdString();
    swallows_.push_back(std::move(pending_));
    tagSwallowed_ = false;
  }
  if (next_)
    next_->tagClosed(opened, at, inside, element);
}

void PanelReading::textDropped(SourcePosition at, std::string_view text) {
  if (next_)
    next_->textDropped(at, text);
}

void PanelReading::textAdded(SourcePosition at, std::string_view part, XElement* element) {
  // The part's first character that is not white space, which one look
  // finds for both uses below (a part mostly starts with it).
  std::size_t shown = std::string_view::npos;
  if (element)
    for (std::size_t i = 0; i < part.size(); ++i)
      if (const char c = part[i]; !(c == ' ' || (c >= '\t' && c <= '\r'))) {
        shown = i;
        break;
      }
  if (keepTextPlaces_ && shown != std::string_view::npos && element != placedTextElement_) {
    // A part lies on one line: the character is as many columns on.
    placedTextElement_ = element;
    textStart_ = {at.line, at.column + shown};
  }
  if (element && (shown != std::string_view::npos ||
                  std::any_of(part.begin(), part.end(), [](char c) { return c != ' '; }))) {
    if (element != textElement_) {
      textElement_ = element;
      textLine_ = at.line;
      textSpansLines_ = false;
    } else if (textLine_ != at.line) {
      // A text of a later line: the element's text holds the earlier ones,
      // the blank that joins them, and this part.
      if (!textSpansLines_) {
        textSpans_ = &textLines_[element];
        const IString text = element->text();
        const std::string_view earlier = text.view();
        textSpans_->emplace_back(
            earlier.substr(0, earlier.size() - std::min(earlier.size(), part.size() + 1)));
        textSpansLines_ = true;
      }
      textSpans_->emplace_back(part);
      textLine_ = at.line;
    } else if (textSpansLines_) {
      (textSpans_->back() += " ") += part;
    }
  }
  if (next_)
    next_->textAdded(at, part, element);
}

void PanelReading::tagOpenAtEnd(SourcePosition opened, std::string_view insideSoFar) {
  tagSwallowed_ = false;
  if (next_)
    next_->tagOpenAtEnd(opened, insideSoFar);
}

void PanelReading::elementFinished(XElement* element, SourcePosition opened, SourcePosition at,
                                   bool appended) {
  if (appended) {
    const IString name = element->name();
    const std::uint32_t number = numberOf(name.view());
    const bool ending = element->isEndingElement() != 0;
    const Kind kind = static_cast<Kind>(nameKinds_[number]);
    const bool placed = element == placedTextElement_ &&
                        (ending || kind == Kind::panel || kind == Kind::list || panelDepth_ == 0);
    if (kind == Kind::panel)
      panelDepth_ = ending ? panelDepth_ - (panelDepth_ > 0) : panelDepth_ + 1;
    elements_.push_back(
        {element, opened, number, ending, textSpansLines_ && element == textElement_, placed});
    if (placed)
      textPlaces_.push_back({elements_.size() - 1, textStart_});
  } else if (textSpansLines_ && element == textElement_)
    textLines_.erase(element); // deleted: its address may come again
  if (element == placedTextElement_)
    placedTextElement_ = nullptr;
  if (element == textElement_)
    textElement_ = nullptr;
  if (next_)
    next_->elementFinished(element, opened, at, appended);
}

namespace {

// Judges the panel that opens at elements()[at] and its elements, up to the
// closing tag that pairs with it, whose index it returns.
std::size_t judgePanel(const Reading& read, std::size_t at, Judge& judge) {
  const std::vector<PlacedElement>& elements = read.reading.elements();
  judge.element(elements[at], false); // the panel's own attributes
  std::size_t depth = 1, j = at + 1;
  for (; j < elements.size(); ++j) {
    // The elements were read long before, and lie wherever the reader put
    // them.
    prefetchElements(j, elements.size(), [&](std::size_t i) { return elements[i].element; });
    const bool isPanel = read.names.kinds[j] == Kind::panel;
    if (elements[j].ending) {
      judge.closing(elements[j]);
      if (isPanel && --depth == 0)
        break;
      continue;
    }
    if (isPanel)
      ++depth;
    judge.element(elements[j]);
  }
  return j;
}

} // namespace

PanelLayout firstPanelLayout(const PanelReading& reading, const RuleOptions& options) {
  RuleOptions laidOut = options;
  laidOut.warnings = true;
  laidOut.panelFile.clear();
  const std::vector<PlacedElement>& elements = reading.elements();
  ElementNames names = namesOf(reading);
  const std::vector<Kind>& kinds = names.kinds;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].ending || kinds[i] != Kind::panel)
      continue;
    std::vector<RuleFinding> findings;
    const std::vector<std::size_t> compoundEnds = compoundEndsOf(std::move(names.closedAt));
    const Reading read{reading, names, compoundEnds};
    Judge judge(laidOut, read, &findings);
    judge.startPanel();
    judgePanel(read, i, judge);
    return judge.placement(elements[i]);
  }
  return {};
}

// --- All rules --------------------------------------------------------------------

void checkPanelRules(const PanelReading& reading, const RuleOptions& options,
                     const std::function<void(std::vector<RuleFinding>&)>& take) {
  std::vector<RuleFinding> swallowed; // in file order, as the tags were read
  for (const PanelReading::Swallow& swallow : reading.swallows())
    swallowed.push_back({swallow.tag, Severity::error,
                         "<" + swallow.tagName + "> has no '>' before the '" + swallow.swallowed +
                             "' at " + place(swallow.lessThan) +
                             ": the tag takes in everything up to the '>' at " +
                             place(swallow.closedAt)});

  const std::vector<PlacedElement>& elements = reading.elements();
  ElementNames names = namesOf(reading);
  const std::vector<Kind>& kinds = names.kinds;
  const std::vector<std::size_t> compoundEnds = compoundEndsOf(std::move(names.closedAt));
  const Reading read{reading, names, compoundEnds};
  bool sawPanel = false;
  std::vector<RuleFinding> findings; // of one panel
  std::vector<RuleFinding> handed;   // the same with the swallows among them
  std::size_t nextSwallow = 0;
  std::size_t outsideFrom = 0; // the first element after the panels judged
  Judge judge(options, read, &findings);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].ending || kinds[i] != Kind::panel)
      continue;
    sawPanel = true;
    findings.clear();
    judge.startPanel();
    judge.outside(outsideFrom, i);
    const std::size_t end = judgePanel(read, i, judge);
    outsideFrom = end + 1;
    judge.finishPanel(elements[i]);
    // The panel's findings are in order, and lie after those of the panels
    // before; the tags that swallowed others stand among them, and go first
    // at a place that both have.
    if (nextSwallow == swallowed.size()) {
      if (!findings.empty())
        take(findings);
    } else {
      handed.clear();
      for (RuleFinding& finding : findings) {
        while (nextSwallow < swallowed.size() && !inFileOrder(finding, swallowed[nextSwallow]))
          handed.push_back(std::move(swallowed[nextSwallow++]));
        handed.push_back(std::move(finding));
      }
      if (!handed.empty())
        take(handed);
      judge.recycle(handed);
    }
    judge.recycle(findings);
    if (options.firstPanelOnly)
      break;
    i = end;
  }
  handed.assign(
      std::make_move_iterator(swallowed.begin() + static_cast<std::ptrdiff_t>(nextSwallow)),
      std::make_move_iterator(swallowed.end()));
  // Without a panel, that error says enough about what is not drawn.
  if (sawPanel && !options.firstPanelOnly && outsideFrom < elements.size()) {
    findings.clear();
    judge.startPanel();
    judge.outside(outsideFrom, elements.size());
    handed.insert(handed.end(), std::make_move_iterator(findings.begin()),
                  std::make_move_iterator(findings.end()));
    sortFindings(handed, 0, handed.size());
  }
  if (!sawPanel) {
    // The first panel is read up to the first '</panel>', though that one
    // may close nothing.
    const bool strayEnd = options.firstPanelOnly && !elements.empty() && elements.back().ending &&
                          reading.kindOf(elements.back()) == Kind::panel;
    if (strayEnd)
      handed.push_back({elements.back().at, Severity::error,
                        "'</panel>' closes no panel, and the first panel is read only up to "
                        "the first '</panel>': remove it"});
    else
      handed.push_back({{1, 1},
                        Severity::error,
                        elements.empty()
                            ? "the file holds no panel: the reader finds no element in it"
                            : "the file holds no panel"});
    sortFindings(handed, 0, handed.size());
  }
  if (!handed.empty())
    take(handed);
}

std::vector<RuleFinding> checkPanelRules(const PanelReading& reading, const RuleOptions& options) {
  std::vector<RuleFinding> findings;
  checkPanelRules(reading, options, [&findings](std::vector<RuleFinding>& handed) {
    findings.insert(findings.end(), std::make_move_iterator(handed.begin()),
                    std::make_move_iterator(handed.end()));
  });
  return findings;
}

std::vector<std::size_t> compoundEnds(const PanelReading& reading) {
  return compoundEndsOf(namesOf(reading).closedAt);
}

} // namespace scrpanel::tools
