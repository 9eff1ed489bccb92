// SPDX-License-Identifier: MIT
// The reader's former internal interface, kept for code not yet moved to the
// public one (readPanelFile and ReaderObserver in Reader.h and
// ReaderObserver.h): the same reading, with a failed allocation thrown.
#ifndef SCRPANEL_MARKUP_READERINTERNAL_H
#define SCRPANEL_MARKUP_READERINTERNAL_H

#include "scrpanel/markup/Reader.h"
#include "scrpanel/markup/ReaderObserver.h"

#include <new>

namespace scrpanel::detail {

using scrpanel::ReaderObserver;
using scrpanel::ReadExtent;
using scrpanel::SourcePosition;

struct ReadOutcome {
  bool opened = false;
  int openError = 0;
  IString openedName;
  int readError = 0;
};

inline ReadOutcome readPanelFile(const IString& fileName, ElementSequence* elements,
                                 VariableMap* variables, ReadExtent extent,
                                 ReaderObserver* observer) {
  ReadOptions options;
  options.extent = extent;
  options.observer = observer;
  ReadResult result = scrpanel::readPanelFile(fileName, elements, variables, options);
  if (result.outcome == scrpanel::ReadOutcome::outOfMemory)
    throw std::bad_alloc();
  ReadOutcome outcome;
  outcome.opened = result.outcome != scrpanel::ReadOutcome::notFound &&
                   result.outcome != scrpanel::ReadOutcome::notReadable;
  outcome.openError = outcome.opened ? 0 : result.error;
  outcome.openedName = result.openedName;
  outcome.readError = result.outcome == scrpanel::ReadOutcome::readError ? result.error : 0;
  return outcome;
}

} // namespace scrpanel::detail

#endif
