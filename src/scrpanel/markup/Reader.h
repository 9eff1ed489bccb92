// SPDX-License-Identifier: MIT
// The reader: turns a panel description file into a flat sequence of
// elements in file order. A closing tag becomes an element of its own with
// the ending flag set; PanelTree (model/PanelTree.h) nests them into a tree.
//
// The file is opened under the name given, else with ".SCR" appended. Every
// element appended was made with new and belongs to the caller; each keeps a
// pointer to the caller's map, which must outlive it.
//
// parseSgmlFile and quickParse report nothing: a file that cannot be opened
// appends nothing, a read error ends the file there, and a failed allocation
// throws std::bad_alloc. readPanelFile and readPanelDescriptor read the same
// way and answer what happened in a ReadResult; they can also watch the
// reading (ReaderObserver.h) and stop it at limits.
#ifndef SCRPANEL_MARKUP_READER_H
#define SCRPANEL_MARKUP_READER_H

#include "scrpanel/Export.h"
#include "scrpanel/model/XElement.h"
#include "scrpanel/platform/IString.h"

#include <cstddef>
#include <limits>

// Reads the whole file, appending after what the sequence already holds.
SCRPANEL_API void parseSgmlFile(IString fileName, ElementSequence* elements,
                                VariableMap* variables);
// The same, stopping after the first element named exactly "panel" whose
// ending flag is set.
SCRPANEL_API void quickParse(IString fileName, ElementSequence* elements, VariableMap* variables);

namespace scrpanel {

class ReaderObserver;

enum class ReadExtent {
  wholeFile,  // as parseSgmlFile
  firstPanel, // as quickParse: up to the first ending element named "panel"
};

// Bounds on what one read may take. The defaults bound nothing, which is how
// parseSgmlFile reads; a program that opens files from elsewhere sets them.
// Reaching a bound stops the reading at once: the elements finished before
// stay appended, the one under construction is deleted.
struct ReadLimits {
  static constexpr std::size_t noLineLimit = std::numeric_limits<std::size_t>::max();
  static constexpr unsigned long long noInputLimit = std::numeric_limits<unsigned long long>::max();
  static constexpr unsigned long noElementLimit = std::numeric_limits<unsigned long>::max();

  // Bytes in one line, its line end not counted. The reader's buffer never
  // grows much beyond it.
  std::size_t lineLength = noLineLimit;
  // Bytes of the whole input.
  unsigned long long inputBytes = noInputLimit;
  // Elements appended by this read; one more stops it.
  unsigned long elements = noElementLimit;
};

struct ReadOptions {
  ReadExtent extent = ReadExtent::wholeFile;
  ReadLimits limits;
  // Watches the reading when not null; it must outlive the call.
  ReaderObserver* observer = nullptr;
};

enum class ReadOutcome {
  opened,          // read to its end (or to the first panel's end)
  notFound,        // neither name exists
  notReadable,     // the file exists but cannot be opened for reading
  readError,       // a read failed: the file ended there, what came before is appended
  lineTooLong,     // a line is longer than limits.lineLength
  inputTooLarge,   // the input holds more than limits.inputBytes
  tooManyElements, // the file holds more than limits.elements elements
  outOfMemory,     // an allocation failed; what was appended before stays
};

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::notFound;
  // The name that was opened: the given one, or it with ".SCR". Empty when
  // neither opened, and for a descriptor.
  IString openedName;
  // The errno of the failure: for notFound and notReadable that of the
  // given name, unless it does not exist, then that of the name with
  // ".SCR"; for readError that of the read. 0 otherwise.
  int error = 0;
  // Elements this read appended to the sequence.
  unsigned long elementsAppended = 0;
  // Bytes taken from the input, also when the reading stopped early.
  unsigned long long bytesRead = 0;
  // The line the reading had come to: the last line read, or the one at
  // which a bound or a failure stopped it. 0 when nothing was read.
  unsigned long line = 0;

  // True when the whole input (or the first panel) was read.
  explicit operator bool() const noexcept { return outcome == ReadOutcome::opened; }
  // What went wrong, in a few words: the system's text for error, or the
  // bound that was reached ("line too long", ...). "" for opened.
  SCRPANEL_API IString description() const;
};

// Reads the file named, as parseSgmlFile does (or as quickParse does, with
// ReadExtent::firstPanel), and answers what happened. A failed allocation is
// the outcome outOfMemory, not an exception; an exception that the observer
// throws passes through, after the element under construction is deleted.
SCRPANEL_API ReadResult readPanelFile(const IString& fileName, ElementSequence* elements,
                                      VariableMap* variables, const ReadOptions& options = {});
// Opens the file as readPanelFile does, for a caller that wants the
// descriptor itself (to check what it is, or to read it once with
// readPanelDescriptor). Answers the descriptor, which the caller closes,
// with result->openedName set; or -1 with result's outcome (notFound or
// notReadable) and error set as readPanelFile sets them.
SCRPANEL_API int openPanelFile(const IString& fileName, ReadResult* result);
// The same on a descriptor the caller opened (a pipe or standard input
// too): reads from where it stands until it yields nothing more, and leaves
// it open. A file that shrinks while being read gives what was read.
SCRPANEL_API ReadResult readPanelDescriptor(int descriptor, ElementSequence* elements,
                                            VariableMap* variables,
                                            const ReadOptions& options = {});

} // namespace scrpanel

#endif
