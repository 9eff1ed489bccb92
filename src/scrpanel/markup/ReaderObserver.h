// SPDX-License-Identifier: MIT
// ReaderObserver: watches the reader go through a panel file, for a host or
// a checking tool that wants to know where things stand in the file. It is
// handed to readPanelFile or readPanelDescriptor (Reader.h) in ReadOptions;
// the reading is the same with or without one, and without one costs
// nothing extra.
//
// Every operation does nothing by default; override the ones wanted. Strings
// passed as views live only for the call. Elements passed to
// elementFinished as appended belong to the caller's sequence; every other
// element passed is the reader's and may be deleted right after the call.
#ifndef SCRPANEL_MARKUP_READEROBSERVER_H
#define SCRPANEL_MARKUP_READEROBSERVER_H

#include "scrpanel/Export.h"

#include <cstddef>
#include <string_view>

class XElement;

namespace scrpanel {

// A place in the file. Lines count from 1; columns count the bytes of the
// line as it stands in the file from 1, leading blanks included. {0, 0} is
// "nowhere" (the element that holds the text before the first tag).
struct SourcePosition {
  unsigned long line = 0;
  unsigned long column = 0;
};

inline bool operator==(SourcePosition a, SourcePosition b) noexcept {
  return a.line == b.line && a.column == b.column;
}
inline bool operator!=(SourcePosition a, SourcePosition b) noexcept {
  return !(a == b);
}

// A part of an attribute's value: the `length` characters of the value from
// `offset` on stand one after another in the file from `at` on. A value over
// several words has one part per word; the single blanks that join them
// belong to no part, and nor does the blank before a closing word of double
// quotes only, which adds nothing else.
struct ValuePart {
  std::size_t offset;
  SourcePosition at;
  std::size_t length;
};

// One attribute as the tag parser stored it.
struct TagAttribute {
  std::string_view name;            // lower-cased, as stored
  std::string_view value;           // as stored: outer double quotes removed, words joined
  SourcePosition nameAt;            // the first character of the name as written
  const ValuePart* parts = nullptr; // in value order; none for an empty value
  std::size_t partCount = 0;
  // The words of the tag ran out inside this value: it opened a double
  // quote that nothing closed (a ">" inside the quotes closes the tag).
  bool quoteLeftOpen = false;

  const ValuePart* begin() const noexcept { return parts; }
  const ValuePart* end() const noexcept { return parts + partCount; }
};

class SCRPANEL_API ReaderObserver {
public:
  virtual ~ReaderObserver();

  // Line `line` was read; `text` is the line as it stands in the file, its
  // line feed (and a carriage return right before it) left out.
  virtual void lineRead(unsigned long line, std::string_view text);
  // A "<" opened a tag.
  virtual void tagOpened(SourcePosition at);
  // A piece of the inside of the tag being read: `piece` lies in the file at
  // `at` and is the inside's characters from `offset` on. A tag on one line
  // is one piece; a tag over several lines gives one piece per line, which
  // the reader joins with single blanks that belong to no piece. Pieces of
  // blanks only are not reported.
  virtual void tagPieceRead(SourcePosition at, std::size_t offset, std::string_view piece);
  // The tag parser stored an attribute of the tag being closed, in the order
  // it stores them: an attribute given twice in one tag is reported twice,
  // the later one being the one the element keeps. The element has its name
  // and ending flag; its attributes are complete by tagClosed.
  virtual void attributeRead(XElement* element, const TagAttribute& attribute);
  // The ">" at `at` closed the tag opened at `opened`. `inside` is what the
  // tag parser got, and `element` shows what it made of it.
  virtual void tagClosed(SourcePosition opened, SourcePosition at, std::string_view inside,
                         XElement* element);
  // Text in front of the first tag of the file, which belongs to no element.
  virtual void textDropped(SourcePosition at, std::string_view text);
  // `part`, found at `at`, was added to the element's text with addText, so
  // the text now ends with it. Also reported for the dropped text of an
  // element without a name, and for the blank that finishes the last
  // element (at the column after the end of its line).
  virtual void textAdded(SourcePosition at, std::string_view part, XElement* element);
  // The file ended inside the tag opened at `opened`; its inside is dropped.
  virtual void tagOpenAtEnd(SourcePosition opened, std::string_view insideSoFar);
  // The element whose tag opened at `opened` is complete, finished by the
  // "<" at `at` or by the end of the file there; appended or deleted.
  // `opened` is {0, 0} for an element that no tag started: the one that
  // holds the text before the first tag, and the one that takes the blank
  // ending the file after its last element was finished.
  virtual void elementFinished(XElement* element, SourcePosition opened, SourcePosition at,
                               bool appended);
};

} // namespace scrpanel

#endif
