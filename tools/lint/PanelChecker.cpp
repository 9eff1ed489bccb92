// SPDX-License-Identifier: MIT
#include "lint/PanelChecker.h"

#include "TextUnits.h"
#include "scrpanel/markup/Symbols.h"
#include "scrpanel/model/XAttribute.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace scrpanel::tools {

namespace {

std::string place(SourcePosition at) {
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

// The start of the text in at most `longest` bytes, cut before a UTF-8
// sequence that would not fit whole, so that a message shows no part of a
// character as bytes.
std::string_view startOf(std::string_view text, std::size_t longest) {
  if (text.size() <= longest)
    return text;
  // A sequence has at most three bytes after its first.
  std::size_t cut = longest;
  while (cut + 3 > longest && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return text.substr(0, cut);
}

// A value as a message shows it: quoted, and cut short when long.
std::string shown(std::string_view value) {
  constexpr std::size_t longest = 40;
  if (value.size() <= longest)
    return "'" + std::string(value) + "'";
  return "'" + std::string(startOf(value, longest)) + "...'";
}

// As substitution looks a name up in the environment: in upper case, and
// never a name that no environment entry can have.
bool inEnvironment(const std::string& name) {
  if (name.find('\0') != std::string::npos || name.find('=') != std::string::npos)
    return false;
  return std::getenv(asciiUpperCased(name).c_str()) != nullptr;
}

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The attributes that the checks of a closed element ask for, each a bit,
// found as the attributes are read by one look at the name's length.
constexpr unsigned nameBit = 1;
constexpr unsigned actionBit = 2; // action, rexx, enable or disable: a button does something
constexpr unsigned maxlenBit = 4;
constexpr unsigned requiredBit = 8;
constexpr unsigned multipleBit = 16;
constexpr unsigned selectedBit = 32;
constexpr unsigned mayBeFlagBit = 64; // of a length and first letter that isFlag takes
constexpr unsigned focusBit = 128;

unsigned tagBitsOf(std::string_view name) {
  switch (name.size()) {
  case 4:
    return name == "name" ? nameBit : name == "rexx" ? actionBit : 0;
  case 5:
    return name == "focus" ? focusBit | mayBeFlagBit : name[0] == 'f' ? mayBeFlagBit : 0;
  case 6:
    return name == "action" || name == "enable" ? actionBit
           : name == "maxlen"                   ? maxlenBit
           : name[0] == 'n'                     ? mayBeFlagBit
                                                : 0;
  case 7:
    return name == "disable" ? actionBit : name[0] == 'c' ? mayBeFlagBit : 0;
  case 8:
    return name == "required"   ? requiredBit | mayBeFlagBit
           : name == "multiple" ? multipleBit | mayBeFlagBit
           : name == "selected" ? selectedBit | mayBeFlagBit
           : name[0] == 'd'     ? mayBeFlagBit
                                : 0;
  default:
    return 0;
  }
}

bool holdsWhiteSpace(std::string_view text) {
  return text.find_first_of(" \t\n\v\f\r") != std::string_view::npos;
}

// The attributes of the vocabulary that are flags: present or not, a value
// ignored.
bool isFlag(TagKind kind, std::string_view name) {
  if (name == "disabled" || name == "focus")
    return true;
  switch (kind) {
  case TagKind::text:
    return name == "nowrap";
  case TagKind::entry:
    return name == "required";
  case TagKind::list:
    return name == "required" || name == "multiple";
  case TagKind::item:
    return name == "selected";
  case TagKind::check:
    return name == "checked";
  default:
    return false;
  }
}

// The kinds whose text run shows, and substitutes: not an entry's (its
// default), a panel's or a list's (never drawn).
bool showsText(TagKind kind) {
  return kind != TagKind::panel && kind != TagKind::entry && kind != TagKind::list;
}

bool isField(TagKind kind) {
  return kind == TagKind::entry || kind == TagKind::list || kind == TagKind::check;
}

} // namespace

void PanelChecker::report(SourcePosition at, Severity severity, std::string message) {
  diagnostics_.push_back({at, severity, std::move(message)});
}

void PanelChecker::lineRead(unsigned long line, std::string_view text) {
  // Another line: the one before, whose ending carriage returns may have
  // been noted, was not the last.
  endingCarriageReturn_.reset();
  // Most lines hold no carriage return at all, which one look tells.
  if (carriageReturnSeen_ || text.find('\r') == std::string_view::npos)
    return;
  // Carriage returns that end a line join nothing to it, and the reader
  // drops them with the line's trailing blanks, but for the last line,
  // which it takes as it is.
  const std::size_t joined = text.find_last_not_of('\r');
  const std::size_t at =
      joined == std::string_view::npos ? std::string_view::npos : text.substr(0, joined).find('\r');
  if (at == std::string_view::npos) {
    if (!text.empty() && text.back() == '\r')
      endingCarriageReturn_ =
          SourcePosition{line, (joined == std::string_view::npos ? 0 : joined + 1) + 1};
    return;
  }
  carriageReturnSeen_ = true; // once a file: a file of such line ends has them everywhere
  report({line, at + 1}, Severity::warning,
         "a carriage return without a line feed after it does not end a line: the reader "
         "reads on, so what follows joins this line (comments become text)");
}

void PanelChecker::tagOpened(SourcePosition at) {
  PanelReading::tagOpened(at);
  attributeCount_ = 0;
  tagBytesUsed_ = 0;
  nulInAttributeName_ = symbolsInTag_ = false;
  emptyValueInTag_ = quotedNameInTag_ = valuedFlagInTag_ = false;
  tagBits_ = 0;
}

void PanelChecker::attributeRead(XElement*, const TagAttribute& attribute) {
  if (attributeCount_ == tagAttributes_.size())
    tagAttributes_.emplace_back();
  StoredAttribute& stored = tagAttributes_[attributeCount_++];
  const std::string_view name = attribute.name;
  stored.nameAt = attribute.nameAt;
  stored.quoteLeftOpen = attribute.quoteLeftOpen;
  stored.kept = true;
  // A message shows at most the start of a value; only one that holds
  // symbols is kept whole, with where its words stand.
  stored.symbols = holdsSymbols(attribute.value);
  const std::string_view valueStart =
      stored.symbols ? std::string_view() : attribute.value.substr(0, 41);
  // Both are short, and copied byte by byte, the name looked at for a NUL
  // on the way, into room made once.
  const std::size_t start = tagBytesUsed_;
  if (tagBytes_.size() - start < name.size() + valueStart.size())
    tagBytes_.resize(std::max(2 * tagBytes_.size(), start + name.size() + valueStart.size()));
  char* out = tagBytes_.data() + start;
  bool nul = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    out[i] = c;
    nul |= c == '\0';
  }
  out += name.size();
  for (std::size_t i = 0; i < valueStart.size(); ++i)
    out[i] = valueStart[i];
  nulInAttributeName_ |= nul;
  symbolsInTag_ |= stored.symbols;
  emptyValueInTag_ |= attribute.value.empty();
  quotedNameInTag_ |= !name.empty() && name.back() == '"';
  const unsigned bits = tagBitsOf(name);
  tagBits_ |= bits;
  valuedFlagInTag_ |= (bits & mayBeFlagBit) != 0 && !attribute.value.empty();
  stored.nameStart = start;
  stored.nameSize = name.size();
  stored.valueStart = start + name.size();
  stored.valueSize = valueStart.size();
  tagBytesUsed_ = start + name.size() + valueStart.size();
  if (stored.symbols) {
    stored.value.text.assign(attribute.value.data(), attribute.value.size());
    stored.value.anchors.clear();
    for (const ValuePart& part : attribute)
      stored.value.anchors.push_back({part.offset, part.at});
  }
}

void PanelChecker::tagClosed(SourcePosition opened, SourcePosition at, std::string_view inside,
                             XElement* element) {
  PanelReading::tagClosed(opened, at, inside, element);
  // The element keeps one attribute of each name: as many as were read, and
  // none was given twice.
  checkAttributes(at, element->allAttributes()->numberOfElements() != attributeCount_);
  checkQuoteSplits(opened, inside);
  // A name with a NUL byte cannot be written in any file or message as it
  // is. Tag names are short: a look at each byte is quicker than memchr.
  const IString tagName = element->name();
  const std::string_view written = tagName.view();
  if (std::find(written.begin(), written.end(), '\0') != written.end())
    report(opened, Severity::warning,
           "the tag's name '" + std::string(written) + "' holds a NUL byte");
  if (!nulInAttributeName_)
    return;
  for (const XAttribute& attribute : *element->allAttributes()) {
    const IString& name = KeyOpsAttributeMap<XAttribute, IString>::key(attribute);
    if (name.view().find('\0') != std::string_view::npos)
      report(opened, Severity::warning,
             "the attribute name '" + name.toStdString() + "' holds a NUL byte");
  }
}

void PanelChecker::checkAttributes(SourcePosition closedAt, bool repeats) {
  if (repeats)
    checkRepeats();
  if (attributeCount_ != 0 && tagAttributes_[attributeCount_ - 1].quoteLeftOpen)
    openQuote_ = OpenQuote{closedAt, std::string(nameOf(tagAttributes_[attributeCount_ - 1]))};
}

void PanelChecker::checkRepeats() {
  const std::size_t count = attributeCount_;
  // The latest store of each name, found by a look back over the tag's
  // attributes while they are few and by a table when they are many.
  std::unordered_map<std::string_view, std::size_t> latest;
  const bool many = count > 16;
  auto earlierOf = [&](std::size_t i) -> std::size_t {
    const std::string_view name = nameOf(tagAttributes_[i]);
    if (many) {
      auto [found, first] = latest.try_emplace(name, i);
      const std::size_t earlier = first ? i : found->second;
      found->second = i;
      return earlier;
    }
    for (std::size_t k = i; k-- > 0;)
      if (nameOf(tagAttributes_[k]) == name)
        return k;
    return i;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t earlierIndex = earlierOf(i);
    if (earlierIndex == i)
      continue;
    tagAttributes_[earlierIndex].kept = false;
    const StoredAttribute& attribute = tagAttributes_[i];
    const StoredAttribute& earlier = tagAttributes_[earlierIndex];
    report(attribute.nameAt, Severity::warning,
           "attribute '" + std::string(nameOf(attribute)) +
               "' is given again: " + shown(valueOf(attribute)) + " replaces " +
               shown(valueOf(earlier)) + " from " + place(earlier.nameAt));
  }
}

const PanelChecker::StoredAttribute*
PanelChecker::tagAttribute(std::string_view name) const noexcept {
  for (std::size_t i = attributeCount_; i-- > 0;)
    if (nameOf(tagAttributes_[i]) == name)
      return &tagAttributes_[i]; // the later of a repeated name is kept
  return nullptr;
}

// The tag parser splits the words of a tag at blanks, inside quotes too:
// title=" Leading" is title=" (an empty value) and an attribute leading".
// Such a word ends with the quote, or follows the value cut off.
void PanelChecker::checkQuoteSplits(SourcePosition opened, std::string_view inside) {
  // Mostly nothing to look for: no name that ends with a quote, and no
  // empty value in a tag that holds one.
  if (!quotedNameInTag_ &&
      (!emptyValueInTag_ || std::memchr(inside.data(), '"', inside.size()) == nullptr))
    return;
  // The names, in lower case, written as name=" alone: a name, as the tag
  // writes it, right before a quote that a white space or the end of the
  // inside follows. Found in one pass, since a tag may hold thousands.
  const std::string lowered = asciiLowerCased(inside);
  std::unordered_set<std::string_view> loneQuoted;
  for (std::size_t at = lowered.find("=\""); at != std::string::npos;
       at = lowered.find("=\"", at + 1)) {
    const std::size_t end = at + 2;
    if (end != lowered.size() && !isWhiteSpace(lowered[end]))
      continue;
    std::size_t start = at;
    while (start > 0 && !isWhiteSpace(lowered[start - 1]))
      --start;
    loneQuoted.insert(std::string_view(lowered).substr(start, at - start));
  }
  auto loneQuote = [&](const StoredAttribute& stored) {
    return valueOf(stored).empty() && loneQuoted.count(nameOf(stored)) != 0;
  };
  // The latest value cut off, and whether the words since are its own: up
  // to one that ends with the quote or has a value of its own.
  const StoredAttribute* opener = nullptr;
  bool cut = false;
  for (std::size_t i = 0; i < attributeCount_; ++i) {
    const StoredAttribute& stored = tagAttributes_[i];
    const std::string_view name = nameOf(stored);
    const bool closing = !name.empty() && name.back() == '"';
    if (closing || cut)
      quoteSplits_.push_back(
          {opened, std::string(name), opener ? std::string(nameOf(*opener)) : std::string()});
    if (loneQuote(stored)) {
      opener = &stored;
      cut = true;
    } else if (closing || !valueOf(stored).empty()) {
      cut = false;
    }
  }
}

void PanelChecker::explain(RuleFinding* finding) const {
  // Most files have no splits, and most tags none: the tag is asked first,
  // so that the message of every finding is not searched for nothing.
  if (quoteSplits_.empty())
    return;
  // The splits of the finding's tag by their attribute, the first of each:
  // the findings come in file order, so each tag's are indexed once.
  if (indexedTag_ != finding->at) {
    indexedTag_ = finding->at;
    if (!splitsOfTag_.empty())
      splitsOfTag_.clear();
    auto split = std::lower_bound(quoteSplits_.begin(), quoteSplits_.end(), finding->at,
                                  [](const QuoteSplit& split, SourcePosition at) {
                                    return split.tag.line != at.line ? split.tag.line < at.line
                                                                     : split.tag.column < at.column;
                                  });
    for (; split != quoteSplits_.end() && split->tag == finding->at; ++split)
      splitsOfTag_.try_emplace(split->attribute, &*split);
  }
  if (splitsOfTag_.empty())
    return;
  constexpr std::string_view notAttribute = "' is not an attribute of ";
  const std::size_t nameEnd = finding->message.find(notAttribute);
  if (nameEnd == std::string::npos)
    return;
  // The attribute's name is quoted right before the words; a quote in the
  // name itself only moves its start.
  const std::string_view message = finding->message;
  for (std::size_t quote = nameEnd; quote-- > 0;) {
    if (message[quote] != '\'')
      continue;
    const auto found = splitsOfTag_.find(message.substr(quote + 1, nameEnd - quote - 1));
    if (found == splitsOfTag_.end())
      continue;
    const std::string& opener = found->second->opener;
    finding->message += ": a blank right after an opening quote ends the value";
    if (!opener.empty())
      finding->message += ", and " + opener + " is left empty";
    return;
  }
}

void PanelChecker::textDropped(SourcePosition at, std::string_view text) {
  if (droppedTextSeen_)
    return;
  // Editors that write a byte-order mark put it before the first tag; what
  // follows it on the line is text all the same.
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (at.line == 1 && at.column == 1 && text.substr(0, byteOrderMark.size()) == byteOrderMark) {
    const std::size_t shown = text.find_first_not_of(" \t", byteOrderMark.size());
    if (shown == std::string_view::npos)
      return;
    at.column += shown;
  }
  droppedTextSeen_ = true;
  report(at, Severity::warning, "text before the first tag is dropped");
}

// The element's text is built by addText, which puts one blank between the
// parts; following its rule here saves copying the text at every part.
// The blanks that join the parts hold neither a symbol nor a quote: what
// the text holds, its parts tell.
void PanelChecker::textAdded(SourcePosition at, std::string_view part, XElement* element) {
  PanelReading::textAdded(at, part, element);
  textLength_ = (textLength_ == 0 ? 0 : textLength_ + 1) + part.size();
  if (part.empty())
    return;
  textParts_.push_back({textLength_ - part.size(), at});
  textSymbols_ = textSymbols_ || holdsSymbols(part);
  if (openQuote_ && !textQuote_)
    textQuote_ = std::memchr(part.data(), '"', part.size()) != nullptr;
}

void PanelChecker::tagOpenAtEnd(SourcePosition opened, std::string_view insideSoFar) {
  PanelReading::tagOpenAtEnd(opened, insideSoFar);
  std::string_view start = insideSoFar.substr(0, insideSoFar.find_first_of(" \t"));
  report(opened, Severity::error,
         "'<" + std::string(startOf(start, 40)) +
             "' is never closed with '>': the file ends inside the tag, and the reader drops it");
}

void PanelChecker::elementFinished(XElement* element, SourcePosition opened, SourcePosition at,
                                   bool appended) {
  PanelReading::elementFinished(element, opened, at, appended);
  if (openQuote_) {
    if (textQuote_)
      report(openQuote_->at, Severity::error,
             "'>' inside the quoted value of '" + openQuote_->attribute +
                 "' ends the tag here; the rest of the value becomes text");
    else
      report(openQuote_->at, Severity::warning,
             "the quoted value of '" + openQuote_->attribute + "' has no closing '\"'");
    openQuote_.reset();
    if (appended)
      forgetTextPlace();
  }

  if (!appended) {
    if (opened.line != 0) // not the text before the first tag
      report(opened, Severity::warning,
             textLength_ == 0 ? "tag without a name is dropped"
                              : "tag without a name is dropped with the text after it");
  } else {
    const PlacedElement& placed = elements().back();
    const TagKind kind = kindOf(placed);
    if (placed.ending)
      closeElement(placed.name, opened);
    else
      beginElement(placed.name);
    if (kind == TagKind::panel) {
      if (!placed.ending) {
        if (!openPanels_.empty())
          report(opened, Severity::error,
                 "a panel inside the panel opened at " + place(openPanels_.back()) +
                     ": run ends the panel at the first '</panel>', and what follows it is "
                     "never shown");
        openPanels_.push_back(opened);
        focusGiven_.reset();
        openLists_ = 0;
      } else if (!openPanels_.empty()) {
        openPanels_.pop_back();
      }
    }
    if (kind == TagKind::list) // as the file writes them, closed or not
      openLists_ = placed.ending ? (openLists_ > 0 ? openLists_ - 1 : 0) : openLists_ + 1;
    // What lies outside every panel is never shown.
    if (!placed.ending && !openPanels_.empty()) {
      checkShownSymbols(element, kind, opened);
      checkElement(element, kind, opened);
    }
  }
  textLength_ = 0;
  textParts_.clear();
  textSymbols_ = textQuote_ = false;
}

void PanelChecker::checkSymbols(const PlacedText& text) {
  scanSymbols(text, &symbols_);
}

void PanelChecker::checkShownSymbols(XElement* element, TagKind kind, SourcePosition opened) {
  // Of the values, only the kept ones run substitutes.
  if (symbolsInTag_)
    for (std::size_t i = 0; i < attributeCount_; ++i) {
      const StoredAttribute& stored = tagAttributes_[i];
      if (!stored.kept || !stored.symbols)
        continue;
      const std::string_view name = nameOf(stored);
      if (name == "help" || (kind == TagKind::panel && name == "title"))
        checkSymbols(stored.value);
      else if (kind == TagKind::button && name == "args")
        noteArguments(stored);
    }
  if (!textSymbols_ || (!showsText(kind) && kind != TagKind::entry))
    return;
  const IString text = element->text();
  PlacedText placed{text.toStdString(), std::move(textParts_)};
  if (placed.text.size() != textLength_) // addText joined otherwise: no places
    placed.anchors = {{0, opened}};
  if (showsText(kind)) {
    checkSymbols(placed);
    return;
  }
  // An entry starts with its text as it is written.
  SymbolFindings found;
  scanSymbols(placed, &found);
  if (found.references.empty())
    return;
  const StoredAttribute* named = tagAttribute("name");
  const std::string name = named ? std::string(valueOf(*named)) : std::string();
  if (named && variables_.find(name))
    return; // the value given replaces the default
  const SymbolFindings::Reference& first = found.references.front();
  report(first.at, Severity::warning,
         describedElement(element) + ": its default is taken as written: '%" + first.name +
             "%' is not replaced in a default" +
             (named ? " (give the value with --var " + name + "=...)" : std::string()));
}

void PanelChecker::checkElement(XElement* element, TagKind kind, SourcePosition opened) {
  for (std::size_t i = 0; valuedFlagInTag_ && i < attributeCount_; ++i) {
    const StoredAttribute& stored = tagAttributes_[i];
    if (!stored.kept || !isFlag(kind, nameOf(stored)))
      continue;
    const std::string_view value = valueOf(stored);
    if (!value.empty())
      report(stored.nameAt, Severity::warning,
             "'" + std::string(nameOf(stored)) + "' takes no value: " + shown(value) +
                 " is ignored, and the flag is on");
  }
  const bool takesFocus = isField(kind) || kind == TagKind::button;
  if (tagBits_ & focusBit) {
    // run gives the focus to the first enabled element that asks for it.
    if (!takesFocus)
      report(opened, Severity::warning,
             describedElement(element) + ": 'focus' is ignored: only a field or a button " +
                 "takes the focus");
    else if (focusGiven_)
      report(opened, Severity::warning,
             describedElement(element) + ": 'focus' is given again; the element from " +
                 place(*focusGiven_) + " has the focus at the start");
    else
      focusGiven_ = opened;
  }
  if (!takesFocus && kind != TagKind::item)
    return;
  if (isField(kind) && !(tagBits_ & nameBit))
    report(opened, Severity::warning,
           describedElement(element) +
               ": no name, so its value is never written (give it name=...)");
  if (kind == TagKind::button && !(tagBits_ & (actionBit | nameBit)))
    report(opened, Severity::warning,
           describedElement(element) +
               ": no action, rexx, enable, disable or name, so pressing it does nothing");
  if (kind == TagKind::entry) {
    const bool both = (tagBits_ & (maxlenBit | requiredBit)) == (maxlenBit | requiredBit);
    const StoredAttribute* maxlen = both ? tagAttribute("maxlen") : nullptr;
    if (maxlen && wholeNumber(valueOf(*maxlen)) == 0L)
      report(opened, Severity::error,
             describedElement(element) +
                 ": maxlen 0 with required: only the empty value fits, which required refuses");
  } else if (kind == TagKind::list) {
    const bool multiple = (tagBits_ & multipleBit) != 0;
    long chosen[2] = {-1, -1}; // minchoose, maxchoose
    for (const int bound : {0, 1}) {
      const std::string_view name = bound == 0 ? "minchoose" : "maxchoose";
      const StoredAttribute* given = tagAttribute(name);
      if (!given)
        continue;
      if (!multiple)
        report(given->nameAt, Severity::warning,
               describedElement(element) + ": " + std::string(name) +
                   " is ignored without multiple, which lets one item be chosen");
      else
        chosen[bound] = wholeNumber(valueOf(*given)).value_or(-1);
    }
    // A minchoose above maxchoose is an error of the rules already.
    if (chosen[1] >= 0 && chosen[0] > chosen[1])
      chosen[0] = -1;
    lists_.push_back({elements().size() - 1, multiple, chosen[0]});
  } else if (kind == TagKind::item) {
    // An item without a value has its label's.
    static const IString valueKey("value");
    IString value;
    if (!element->attributeExists(valueKey, &value, 0))
      value = element->text();
    items_.push_back({elements().size() - 1, (tagBits_ & selectedBit) != 0, itemValues_.size(),
                      value.length(), openLists_ > 0});
    itemValues_.append(value.data(), value.length());
  }
}

// As run's list takes its items: the items among its own elements, that is
// those an element it holds does not hold in turn, nested as run's tree
// nests them (compoundEnds).
void PanelChecker::checkLists() {
  if (lists_.empty()) {
    reportUnlistedItems();
    return;
  }
  const std::vector<PlacedElement>& all = elements();
  const std::vector<std::size_t> ends = compoundEnds(*this);
  struct Member {
    std::string_view value;
    std::size_t element;
  };
  std::vector<Member> members;
  for (const ListRecord& list : lists_) {
    const std::size_t end = ends[list.element];
    if (end == notCompound)
      continue; // it holds no items, which the rules report
    const PlacedElement& placed = all[list.element];
    const std::string described = describedElement(placed.element);
    const std::string from = " from " + place(placed.at);
    members.clear();
    const ItemRecord* firstSelected = nullptr;
    auto item = std::lower_bound(
        items_.begin(), items_.end(), list.element,
        [](const ItemRecord& record, std::size_t element) { return record.element < element; });
    for (std::size_t i = list.element + 1; i < end; ++i) {
      while (item != items_.end() && item->element < i)
        ++item;
      if (item != items_.end() && item->element == i) {
        const std::string_view value(itemValues_.data() + item->valueStart, item->valueSize);
        members.push_back({value, i});
        const SourcePosition at = all[i].at;
        if (value.empty())
          report(at, Severity::warning,
                 "an item of " + described + from +
                     " has an empty value, which the script cannot tell from no choice");
        if (item->selected && !list.multiple) {
          if (firstSelected)
            report(at, Severity::warning,
                   "a second selected item in " + described + from +
                       ", which is not multiple: run chooses only the first, from " +
                       place(all[firstSelected->element].at));
          else
            firstSelected = &*item;
        }
      }
      if (ends[i] != notCompound)
        i = ends[i]; // what an element of the list holds is not the list's
    }
    if (list.multiple && list.minchoose > 0 &&
        static_cast<std::size_t>(list.minchoose) > members.size() && !members.empty())
      report(placed.at, Severity::error,
             described + ": minchoose " + std::to_string(list.minchoose) + " is more than its " +
                 std::to_string(members.size()) + (members.size() == 1 ? " item" : " items") +
                 ", so no choice satisfies it");
    // Items of one value, found side by side once sorted by it.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
      return a.value != b.value ? a.value < b.value : a.element < b.element;
    });
    // Each is told with the first of its value, where the run of it starts.
    for (std::size_t k = 1, first = 0; k < members.size(); ++k) {
      if (members[k].value != members[k - 1].value) {
        first = k;
        continue;
      }
      if (members[k].value.empty())
        continue;
      report(all[members[k].element].at, Severity::warning,
             "an item of " + described + from + " has the value " + shown(members[k].value) +
                 " of the item from " + place(all[members[first].element].at) +
                 ": the script cannot tell them apart");
    }
  }
  reportUnlistedItems();
}

void PanelChecker::reportUnlistedItems() {
  // run takes an item only as one of a list's own elements; one outside
  // every list is an element it does not know, shown as its text. What is
  // wrong with one inside a list, the rules tell.
  for (const ItemRecord& item : items_)
    if (!item.listed)
      report(elements()[item.element].at, Severity::warning,
             "an item that is no item of a list is shown as its text, and chooses nothing");
  lists_.clear();
  items_.clear();
  itemValues_.clear();
}

void PanelChecker::beginElement(std::uint32_t name) {
  if (name >= tags_.size())
    tags_.resize(names().size());
  TagName& tag = tags_[name];
  if (!tag.begun) {
    tag.begun = true;
    tag.spellings = &spellings_[asciiLowerCased(names()[name])];
    tag.spelling = tag.spellings->names.size();
    tag.spellings->names.push_back(name);
    // The second spelling: from now on the set tells which are unclosed.
    if (const std::vector<std::size_t>& spelt = tag.spellings->names;
        spelt.size() == 2 && !tags_[spelt.front()].unclosed.empty())
      tag.spellings->unclosed.insert(0);
  }
  if (tag.unclosed.empty() && tag.spellings->names.size() > 1)
    tag.spellings->unclosed.insert(tag.spelling);
  tag.unclosed.push_back(begins_.size());
  open_.push_back(begins_.size());
  begins_.push_back(Begin{name, 0, elements().size() - 1});
}

std::optional<std::size_t> PanelChecker::firstUnclosed(const Spellings& spellings) const {
  if (spellings.names.size() > 1) {
    if (spellings.unclosed.empty())
      return std::nullopt;
    return spellings.names[*spellings.unclosed.begin()];
  }
  const std::size_t only = spellings.names.front();
  if (tags_[only].unclosed.empty())
    return std::nullopt;
  return only;
}

// A closing tag pairs with the latest begin element of its name that is
// still unclosed, as the program's nesting pairs them.
void PanelChecker::closeElement(std::uint32_t name, SourcePosition at) {
  if (name >= tags_.size() || tags_[name].unclosed.empty()) {
    const std::string& written = names()[name];
    std::string message =
        "'</" + written + ">' closes nothing: no <" + written + "> before it is open";
    if (auto spellings = spellings_.find(asciiLowerCased(written)); spellings != spellings_.end())
      if (const std::optional<std::size_t> other = firstUnclosed(spellings->second))
        message += " (<" + names()[*other] + "> from " +
                   place(placeOf(begins_[tags_[*other].unclosed.back()])) +
                   " differs in letter case)";
    report(at, Severity::error, std::move(message));
    return;
  }
  TagName& tag = tags_[name];
  std::vector<std::size_t>& unclosed = tag.unclosed;
  const std::size_t index = unclosed.back();
  unclosed.pop_back();
  if (unclosed.empty() && tag.spellings->names.size() > 1)
    tag.spellings->unclosed.erase(tag.spelling);
  const Begin& begin = begins_[index];
  if (begin.cut != 0) {
    const Cut& cut = cuts_[begin.cut - 1];
    const Begin& outer = begins_[cut.inside];
    const std::string& own = names()[begin.tag];
    const std::string& outerName = names()[outer.tag];
    report(at, Severity::error,
           "'</" + own + ">' crosses '</" + outerName + ">' from " + place(cut.at) + ": <" + own +
               "> from " + place(placeOf(begin)) + " lies inside <" + outerName + "> from " +
               place(placeOf(outer)) + ", which is closed first");
    return;
  }
  // Whatever was opened inside it and is still open ends with it.
  if (open_.back() != index) {
    // More cuts than a Begin counts would not fit in memory either.
    if (cuts_.size() == UINT32_MAX)
      throw std::bad_alloc();
    cuts_.push_back({index, at});
  }
  while (open_.back() != index) {
    begins_[open_.back()].cut = static_cast<std::uint32_t>(cuts_.size());
    open_.pop_back();
  }
  open_.pop_back();
}

std::unordered_set<std::string>
PanelChecker::boundNames(const std::vector<PlacedElement>& elements) {
  std::unordered_set<std::string> names;
  IString bound;
  const IString key("name");
  for (const PlacedElement& placed : elements)
    if (placed.element->attributeExists(key, &bound, 0))
      names.emplace(bound.view());
  return names;
}

void PanelChecker::checkExpansions(VariableMap* values) {
  SymbolBudget budget(panelSymbolBudget);
  std::unordered_set<std::string_view> judged; // each name once, at its first reference
  for (const SymbolFindings::Reference& reference : symbols_.references) {
    if (!judged.insert(reference.name).second)
      continue;
    IString text("%" + reference.name + "%");
    processSymbols(&text, values, &budget);
    if (budget.isSpent()) {
      report(reference.at, Severity::warning,
             "the panel's references expand to more than " + std::to_string(panelSymbolBudget) +
                 " bytes in all: from '%" + reference.name +
                 "%' on, run leaves references as written");
      return;
    }
    if (text.length() > largestExpansion)
      report(reference.at, Severity::warning,
             "'%" + reference.name + "%' expands to " + std::to_string(text.length()) +
                 " bytes, more than " + std::to_string(largestExpansion));
  }
}

// A REXX button's args are no text: a word that starts with "%" is the
// variable of its name (the "%" at both ends taken off), whose value the
// procedure gets, or the word as written when no variable has the name; the
// environment is not asked.
void PanelChecker::noteArguments(const StoredAttribute& stored) {
  const std::string& text = stored.value.text;
  for (std::size_t at = text.find_first_not_of(' '); at != std::string::npos;) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (text[at] == '%') {
      const std::size_t first = text.find_first_not_of('%', at);
      const std::size_t last = text.find_last_not_of('%', end - 1);
      std::string name = first < end && last != std::string::npos && last >= first
                             ? text.substr(first, last + 1 - first)
                             : std::string();
      arguments_.push_back({std::move(name), text.substr(at, end - at), stored.nameAt});
    }
    at = text.find_first_not_of(' ', end);
  }
}

std::vector<Diagnostic> PanelChecker::finish() {
  if (endingCarriageReturn_)
    report(*endingCarriageReturn_, Severity::warning,
           "a carriage return ends the last line of the file: the reader keeps it as a "
           "character of that line");
  checkLists();
  const std::string percentHint = "; write &pct; for a percent sign";
  const std::unordered_set<std::string> bound = symbols_.references.empty() && arguments_.empty()
                                                    ? std::unordered_set<std::string>()
                                                    : boundNames(elements());
  for (const Argument& argument : arguments_)
    if (!variables_.find(argument.name) && !bound.count(argument.name))
      report(argument.at, Severity::warning,
             "the args word '" + argument.word +
                 "' names no variable (no --var, no element named so): the procedure gets it "
                 "as written");
  arguments_.clear();
  // Defined names by their lower case, for a hint at a name that is only
  // spelt differently: a variable given, else the least bound name (in byte
  // order) of that spelling. Made when first asked for.
  std::unordered_map<std::string, std::string> definedByLower;
  bool definedByLowerMade = false;
  auto spelledDifferently = [&](const std::string& name) -> const std::string* {
    if (!definedByLowerMade) {
      definedByLowerMade = true;
      for (const VariableAssignment& assignment : variables_.assignments())
        definedByLower.try_emplace(asciiLowerCased(assignment.name), assignment.name);
      std::unordered_map<std::string, std::string> leastBound;
      for (const std::string& boundName : bound) {
        auto [found, added] = leastBound.try_emplace(asciiLowerCased(boundName), boundName);
        if (!added && boundName < found->second)
          found->second = boundName;
      }
      for (auto& [lower, name] : leastBound)
        definedByLower.try_emplace(lower, std::move(name));
    }
    auto other = definedByLower.find(asciiLowerCased(name));
    return other != definedByLower.end() ? &other->second : nullptr;
  };

  for (const SymbolFindings::Reference& reference : symbols_.references) {
    if (variables_.find(reference.name) || bound.count(reference.name))
      continue;
    if (useEnvironment_ && inEnvironment(reference.name)) {
      report(reference.at, Severity::warning,
             "'%" + reference.name + "%' shows the environment variable " +
                 asciiUpperCased(reference.name) +
                 ", whatever it holds where the panel runs (--no-env keeps the environment out)");
      continue;
    }
    const std::string& name = reference.name;
    std::string message;
    if (name.empty() || holdsWhiteSpace(name)) {
      // Most likely two percent signs meant as such that paired up.
      message = "'%" + name + "%' reads as a reference to " +
                (name.empty() ? std::string("the empty name") : "the name '" + name + "'") +
                ", which is not defined, and shows as (not_defined)" + percentHint;
    } else {
      message = "'%" + name + "%' is not defined (no --var, no element named so, " +
                (useEnvironment_ ? "no environment variable " + asciiUpperCased(name)
                                 : std::string("and --no-env keeps the environment out")) +
                ") and shows as (not_defined)";
      if (const std::string* other = spelledDifferently(name))
        message += "; '" + *other + "' differs in letter case";
    }
    report(reference.at, Severity::warning, std::move(message));
  }
  for (SourcePosition at : symbols_.lonePercents)
    report(at, Severity::warning, "'%' has no partner and stays as written" + percentHint);
  for (const SymbolFindings::Sequence& sequence : symbols_.unknownEntities)
    report(sequence.at, Severity::warning,
           "'" + sequence.text + "' is not an entity and stays as written" +
               (sequence.suggestion.empty()
                    ? ""
                    : " (entities are lower case: '" + sequence.suggestion + "')"));
  symbols_ = {};

  std::stable_sort(
      diagnostics_.begin(), diagnostics_.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
      });
  return std::move(diagnostics_);
}

} // namespace scrpanel::tools
