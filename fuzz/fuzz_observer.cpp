// SPDX-License-Identifier: MIT
// The reader watched by an observer, on arbitrary bytes as a file. The
// watched reading must append what the silent one appends, and what the
// observer is told must stand in the file where it says: every line as it
// is, every attribute's name (lower-cased) at its place, every word of its
// value at the place of its part, and the value the element keeps being the
// last one reported under its name.
#include "scrpanel/markup/Reader.h"
#include "scrpanel/markup/ReaderObserver.h"
#include "support/FuzzInput.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

void deleteAll(ElementSequence& elements) {
  for (XElement* element : elements)
    delete element;
}

std::string lowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The file's lines as the reader cuts them.
std::vector<std::string_view> linesOf(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos)
      break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

class Checker : public scrpanel::ReaderObserver {
public:
  explicit Checker(std::string_view bytes) : lines_(linesOf(bytes)) {}

  void lineRead(unsigned long line, std::string_view text) override {
    SCRPANEL_FUZZ_CHECK(line == ++linesSeen_);
    SCRPANEL_FUZZ_CHECK(line <= lines_.size() && text == lines_[line - 1]);
  }
  void tagOpened(scrpanel::SourcePosition) override { kept_.clear(); }
  void attributeRead(XElement*, const scrpanel::TagAttribute& attribute) override {
    SCRPANEL_FUZZ_CHECK(!attribute.name.empty());
    SCRPANEL_FUZZ_CHECK(lowerCased(at(attribute.nameAt, attribute.name.size())) == attribute.name);
    // Parts follow each other with a single joining blank between two; a
    // closing word of quotes only leaves one blank after the last.
    std::size_t end = 0;
    for (std::size_t i = 0; i < attribute.partCount; ++i) {
      const scrpanel::ValuePart& part = attribute.parts[i];
      SCRPANEL_FUZZ_CHECK(part.offset == (i == 0 ? 0 : end + 1));
      SCRPANEL_FUZZ_CHECK(part.length > 0 && part.offset + part.length <= attribute.value.size());
      std::string_view word = attribute.value.substr(part.offset, part.length);
      SCRPANEL_FUZZ_CHECK(at(part.at, word.size()) == word);
      end = part.offset + part.length;
    }
    SCRPANEL_FUZZ_CHECK(attribute.value.size() == end ||
                        (attribute.value.size() == end + 1 && attribute.value.back() == ' '));
    kept_[std::string(attribute.name)] = std::string(attribute.value);
  }
  void tagClosed(scrpanel::SourcePosition, scrpanel::SourcePosition, std::string_view,
                 XElement* element) override {
    AttributeMap* attributes = element->allAttributes();
    SCRPANEL_FUZZ_CHECK(attributes->numberOfElements() == kept_.size());
    for (const XAttribute& attribute : *attributes) {
      auto found = kept_.find(attribute.name().toStdString());
      SCRPANEL_FUZZ_CHECK(found != kept_.end());
      SCRPANEL_FUZZ_CHECK(attribute.attributeValue().view() == found->second);
    }
  }

private:
  // The bytes of the file from a place on, within its line.
  std::string_view at(scrpanel::SourcePosition place, std::size_t length) const {
    SCRPANEL_FUZZ_CHECK(place.line >= 1 && place.line <= lines_.size() && place.column >= 1);
    std::string_view line = lines_[place.line - 1];
    SCRPANEL_FUZZ_CHECK(place.column - 1 + length <= line.size());
    return line.substr(place.column - 1, length);
  }

  std::vector<std::string_view> lines_;
  unsigned long linesSeen_ = 0;
  std::map<std::string, std::string> kept_; // by name, the last value reported
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  scrpanel::fuzz::MemoryFile file(data, size);
  VariableMap variables;

  ElementSequence silent;
  parseSgmlFile(file.path().c_str(), &silent, &variables);

  ElementSequence watched;
  Checker checker(bytes);
  scrpanel::ReadOptions options;
  options.observer = &checker;
  scrpanel::ReadResult result =
      scrpanel::readPanelFile(file.path().c_str(), &watched, &variables, options);
  SCRPANEL_FUZZ_CHECK(result.outcome == scrpanel::ReadOutcome::opened);
  SCRPANEL_FUZZ_CHECK(result.bytesRead == size);
  SCRPANEL_FUZZ_CHECK(result.elementsAppended == silent.numberOfElements());
  SCRPANEL_FUZZ_CHECK(watched.numberOfElements() == silent.numberOfElements());
  for (unsigned long i = 1; i <= silent.numberOfElements(); ++i) {
    XElement* a = silent.elementAtPosition(i);
    XElement* b = watched.elementAtPosition(i);
    SCRPANEL_FUZZ_CHECK(a->name() == b->name() && a->text() == b->text() &&
                        a->isEndingElement() == b->isEndingElement());
    SCRPANEL_FUZZ_CHECK(a->allAttributes()->numberOfElements() ==
                        b->allAttributes()->numberOfElements());
  }
  deleteAll(silent);
  deleteAll(watched);
  return 0;
}
