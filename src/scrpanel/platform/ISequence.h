// SPDX-License-Identifier: MIT
// ISequence<T>: an ordered list, appended at the end and walked first to
// last. A sequence of pointers deletes nothing it points to.
#ifndef SCRPANEL_PLATFORM_ISEQUENCE_H
#define SCRPANEL_PLATFORM_ISEQUENCE_H

#include "scrpanel/platform/CompactVector.h"

#include <cstddef>

template <typename T> class ISequence {
public:
  // The hint is advisory: nothing is allocated until the first element.
  explicit ISequence(unsigned long sizeHint = 100) noexcept { (void)sizeHint; }

  void add(const T& element) { items_.pushBack(element); }
  void addAsLast(const T& element) { items_.pushBack(element); }

  unsigned long numberOfElements() const noexcept { return items_.size(); }
  bool isEmpty() const noexcept { return items_.size() == 0; }
  void removeAll() noexcept { items_.clear(); }

  // Positions count from 1, as everywhere in the library. Outside 1 to
  // numberOfElements() the answer is a value-initialised T: null for the
  // sequences of pointers.
  const T& elementAtPosition(unsigned long position) const noexcept {
    if (position - 1 < items_.size()) // position 0 wraps round to the largest value
      return items_[position - 1];
    static const T none{};
    return none;
  }

  T* begin() noexcept { return items_.begin(); }
  T* end() noexcept { return items_.end(); }
  const T* begin() const noexcept { return items_.begin(); }
  const T* end() const noexcept { return items_.end(); }

private:
  scrpanel::detail::CompactVector<T> items_;
};

#endif
