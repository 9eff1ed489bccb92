// SPDX-License-Identifier: MIT
// The reader's one code path, open to a checking tool: the same reading that
// parseSgmlFile and quickParse do, reporting to an observer where tags open
// and close, what text is dropped and which elements are finished. Without
// an observer the reader runs a copy of the loop compiled with no reporting
// at all, so the public functions pay nothing for this.
#ifndef SCRPANEL_MARKUP_READERINTERNAL_H
#define SCRPANEL_MARKUP_READERINTERNAL_H

#include "scrpanel/model/XElement.h"
#include "scrpanel/platform/IString.h"

#include <cstddef>
#include <string_view>

namespace scrpanel::detail {

// A place in the file. Lines count from 1; columns count the bytes of the
// line as it stands in the file from 1, leading blanks included. {0, 0} is
// "nowhere" (the element that precedes the first tag has no tag).
struct SourcePosition {
  unsigned long line = 0;
  unsigned long column = 0;
};

inline bool operator==(SourcePosition a, SourcePosition b) {
  return a.line == b.line && a.column == b.column;
}

// Receives the reader's findings. Every default does nothing. Strings passed
// as views live only for the call; elements passed as appended belong to the
// caller's sequence, the others are deleted right after the call.
class ReaderObserver {
public:
  virtual ~ReaderObserver();

  // A "<" opened a tag.
  virtual void tagOpened(SourcePosition at);
  // The ">" at `at` closed the tag opened at `opened`. `inside` is what the
  // tag parser got, and `element` shows what it made of it.
  virtual void tagClosed(SourcePosition opened, SourcePosition at, std::string_view inside,
                         XElement* element);
  // A piece of the inside of the tag being read: `piece` lies in the file at
  // `at` and is the inside's characters from `offset` on. A tag on one line
  // is one piece; a tag over several lines gives one piece per line, which
  // the reader joins with single blanks that belong to no piece. Pieces of
  // blanks only are not reported.
  virtual void tagPieceRead(SourcePosition at, std::size_t offset, std::string_view piece);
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

enum class ReadExtent {
  wholeFile,  // parseSgmlFile
  firstPanel, // quickParse: up to the first ending element named "panel"
};

// What became of the file itself, for a tool that explains failures.
struct ReadOutcome {
  bool opened = false; // false: neither name could be opened, nothing appended
  int openError = 0;   // errno of the last attempt to open, when not opened
  IString openedName;  // the name that was read (the given one or with ".SCR")
  int readError = 0;   // errno of a read error, which ended the file there
};

// parseSgmlFile and quickParse are this with a null observer.
ReadOutcome readPanelFile(const IString& fileName, ElementSequence* elements,
                          VariableMap* variables, ReadExtent extent, ReaderObserver* observer);

} // namespace scrpanel::detail

#endif
