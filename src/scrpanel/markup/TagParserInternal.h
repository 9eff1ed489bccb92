// SPDX-License-Identifier: MIT
// The tag parser on a view of the characters, so that the reader can hand
// over a tag that lies in its line buffer without first copying it into a
// string. processTag is this function on its argument's characters.
#ifndef SCRPANEL_MARKUP_TAGPARSERINTERNAL_H
#define SCRPANEL_MARKUP_TAGPARSERINTERNAL_H

#include "scrpanel/markup/ReaderObserver.h"
#include "scrpanel/markup/TagScanInternal.h"
#include "scrpanel/model/XElement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace scrpanel::detail {

// The observed parse of a tag: where the pieces of its inside stand in the
// file, and the observer told of every attribute as the parser stores it,
// in order, with where its name and the words of its value stand. Kept by
// the reader from tag to tag, so that its storage is allocated once.
struct AttributeSink {
  struct Piece {
    std::size_t offset; // the inside's characters from here on
    SourcePosition at;  // stand in the file from here on
  };
  ReaderObserver* observer = nullptr;
  std::vector<Piece> pieces; // of the tag being read, in inside order
  // Where the parser collects the parts of the attribute being stored.
  std::vector<ValuePart> parts;

  // Where the character at `offset` of the inside stands in the file.
  // Words never span two pieces, so the piece a word begins in holds it.
  SourcePosition placeOf(std::size_t offset) const noexcept {
    // A tag on one line, the usual case, has a single piece to search.
    const Piece* first = pieces.data();
    const Piece* after = first + pieces.size();
    if (pieces.size() != 1)
      after = std::upper_bound(first, after, offset, [](std::size_t wanted, const Piece& piece) {
        return wanted < piece.offset;
      });
    if (after == first || offset < (after - 1)->offset)
      return {};
    const Piece& piece = *(after - 1);
    return {piece.at.line, piece.at.column + static_cast<unsigned long>(offset - piece.offset)};
  }
};

// The parser's working storage, kept by a caller that parses tag after tag
// so that it is allocated once. A call leaves nothing in it that the next
// one needs.
struct TagScratch {
  // A stored attribute: views into the inside, or into `copies` for a name
  // with capitals lower-cased or a value over several words joined.
  struct Pending {
    std::string_view name;
    std::string_view value;
  };
  std::vector<Pending> pending;
  // Made for each tag large enough to hold all it can copy, so that views
  // into it stay valid while the tag's words are parsed.
  std::unique_ptr<char[]> copies;
  std::size_t copiesSize = 0;
  TagMasks masks; // of an inside given without its own
};

// What the reader does to the elements it makes, which are plain XElements:
// nothing that a host's element kind could override is passed by.
struct ElementAccess {
  // The name or text of an element, built in its place when it has none
  // yet: an empty string holds nothing to release, and a text short enough
  // to live inside the IString is made without an allocation that could fail.
  // Either lies in one of the reader's buffers, which have room behind
  // their bytes (PaddedBytes).
  static void setEmptyName(XElement* element, std::string_view name) {
    buildInPlace(element->elementName, name);
  }
  static void setEmptyText(XElement* element, std::string_view text) {
    buildInPlace(element->elementText, text);
  }
  // A further part of an element's text, after one blank, as addText joins
  // it, without a string of its own on the way.
  static void appendText(XElement* element, std::string_view part) {
    element->elementText += ' ';
    element->elementText.append(part.data(), part.size());
  }
  static const IString& name(const XElement* element) noexcept { return element->elementName; }
  static const IString& text(const XElement* element) noexcept { return element->elementText; }

private:
  // `text` has room behind it (PaddedBytes).
  static void buildInPlace(IString& empty, std::string_view text) {
    const PaddedBytes bytes{text.data(), text.size()};
    if (empty.length() != 0 || text.size() >= sizeof(IString)) {
      empty = IString(bytes);
      return;
    }
    empty.~IString();
    new (&empty) IString(bytes);
  }
};

// For the elements the reader makes: the name is set without the virtual
// setName, which only a host's element kind could override. `masks` are
// those of `inside` when the caller made them (findTagEnd), else null.
void processTagInside(std::string_view inside, XElement* element, TagScratch& scratch,
                      const TagMasks* masks = nullptr);
// The same, telling sink's observer of each attribute as it is stored; the
// reader's observed path.
void processTagInside(std::string_view inside, XElement* element, TagScratch& scratch,
                      AttributeSink* sink, const TagMasks* masks = nullptr);

} // namespace scrpanel::detail

#endif
