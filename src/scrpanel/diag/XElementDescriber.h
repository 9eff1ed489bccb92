// SPDX-License-Identifier: MIT
// XElementDescriber: picks one element out of a stream of elements fed to it
// one at a time in document order, and collects it, alone or with everything
// up to its closing element, into the caller's sequence. When the
// description is complete it posts the caller's semaphore, so that a thread
// waiting there can read the sequence.
//
// States: searching, then collecting (only when the whole range is wanted),
// then done, after which every element is ignored. The semaphore is posted
// once, on entering done; when the elements run out first, the feeding side
// calls postSem to release the waiter.
//
// After the post. The call of processElement that completes the description
// posts as its very last step, and touches neither the describer, the
// sequence nor the semaphore after it; postSem likewise. The released thread
// may read the sequence as soon as wait returns. The feeding thread learns
// that the description is complete only by asking isActive() after the call,
// which reads the describer, so:
// - the feeder stops calling the describer once isActive() answers 0 (later
//   calls change nothing, but read it), and calls postSem only while
//   isActive() answers 1, and only once;
// - the released thread may delete the sequence and the semaphore once wait
//   returns, but the describer only once the feeder is done with it: after
//   the feeder's last call has returned (the feeding thread joined, or a
//   word of the host's own from it). A feeder that knows beforehand which
//   call completes the description, and calls nothing after it, leaves the
//   released thread free to delete all three at once.
//
// The sequence and the semaphore stay the caller's; the sequence receives
// pointers to the fed elements, not copies.
#ifndef SCRPANEL_DIAG_XELEMENTDESCRIBER_H
#define SCRPANEL_DIAG_XELEMENTDESCRIBER_H

#include "scrpanel/Export.h"
#include "scrpanel/diag/XEventSem.h"
#include "scrpanel/model/XElement.h"
#include "scrpanel/platform/IString.h"

class SCRPANEL_API XElementDescriber {
public:
  // The target is found by its name and, when keyAttribute is not empty, by
  // that attribute having exactly keyValue (names and values compared byte
  // for byte; attribute names are stored in lower case). wholeRange 0
  // collects the found element alone; non-zero collects it and every
  // following element up to and including the first ending element of the
  // target's name.
  XElementDescriber(IString targetName, IString keyAttribute, IString keyValue,
                    ElementSequence* results, XEventSem* doneSem, int wholeRange);

  void processElement(XElement* element);
  // Posts the semaphore and answers its return code; the state is not changed.
  unsigned long postSem();

  // State queries, for the feeding thread (nothing here is locked); they read
  // the describer, so see above for when the feeder may still call them.
  // 1 until the description is complete.
  int isActive() const noexcept { return active; }
  // 1 once the found element has been collected.
  int isCollecting() const noexcept { return collecting; }

private:
  IString targetName;
  IString keyAttribute;
  IString keyValue;
  ElementSequence* results;
  XEventSem* doneSem;
  int wholeRange;
  int collecting = 0;
  int active = 1;
  int matched = 0;
};

#endif
