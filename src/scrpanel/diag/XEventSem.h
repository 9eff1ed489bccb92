// SPDX-License-Identifier: MIT
// XEventSem: an event semaphore for one thread to release others. post
// releases every thread waiting in wait and leaves the semaphore posted, so
// that a later wait returns at once, until clear resets it.
//
// Each operation answers a return code: noError, or alreadyPosted (post on
// a posted semaphore) or alreadyReset (clear on a reset one), in which cases
// the semaphore keeps its state.
//
// The object owns its semaphore and closes it when destroyed, so it cannot
// be copied; no thread may still be waiting in it then.
#ifndef SCRPANEL_DIAG_XEVENTSEM_H
#define SCRPANEL_DIAG_XEVENTSEM_H

#include "scrpanel/Export.h"

#include <memory>

class SCRPANEL_API XEventSem {
public:
  static constexpr unsigned long noError = 0;
  static constexpr unsigned long alreadyPosted = 1;
  static constexpr unsigned long alreadyReset = 2;

  // Reset (not posted).
  XEventSem();
  ~XEventSem();
  XEventSem(const XEventSem&) = delete;
  XEventSem& operator=(const XEventSem&) = delete;

  unsigned long clear();
  unsigned long post();
  // Blocks without a time limit until the semaphore is posted; a post that
  // comes while this thread waits releases it even when clear follows at once.
  unsigned long wait();
  // The return code of the last operation, the creation included.
  unsigned long lastReturnCode() const;

private:
  struct Semaphore;

  unsigned long returnCode = noError; // guarded by the semaphore's lock
  std::unique_ptr<Semaphore> semaphore;
};

#endif
