// SPDX-License-Identifier: MIT
// IGMap<Element, Key, KeyOps>: at most one element per key, walked in
// ascending key order, owning copies of its elements.
//
// KeyOps gives the key of an element and orders two keys:
//   static const Key& key(const Element&);
//   static int compareKeys(const Key&, const Key&);   // -1, 0 or 1
//
// The elements lie in one block, with no node per entry, which keeps small
// maps, the common case, compact and fast to walk. Up to `sortedLimit`
// elements the block is kept sorted. A larger block is a row of sorted runs
// whose lengths are the binary digits of the number of elements, longest
// first: an add appends a run of one, and two runs of the same length merge
// into one, so that n adds in any order cost O(n log n) in all and a lookup
// searches at most one run per binary digit. Walks merge the runs as they
// go, so the map is never reordered by reading it.
//
// Since the elements share that block, which an add or a removal may grow,
// move or reorder, a pointer or reference to an element (from find,
// elementAt or a walk) stays valid until the map's content next changes: an
// add that adds, a removal, removeAll, reserve, or the map's end. Changes to
// the element in place do not count. Cursors are checked for this and raise
// ICursorInvalidException; pointers and references are not.
#ifndef SCRPANEL_PLATFORM_IGMAP_H
#define SCRPANEL_PLATFORM_IGMAP_H

#include "scrpanel/Export.h"
#include "scrpanel/platform/CompactVector.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Raised when a cursor is used on a map it does not belong to, on no
// element, or after the map has changed since the cursor was set.
class SCRPANEL_API ICursorInvalidException : public std::logic_error {
public:
  using std::logic_error::logic_error;
  ~ICursorInvalidException() override;
};

template <typename Element, typename Key, typename KeyOps> class IGMap {
  static constexpr std::size_t none = ~std::size_t(0);
  // A block holds fewer than 2^32 elements, so there are at most 32 runs.
  static constexpr unsigned maxRuns = 32;

public:
  // Up to this many elements the block is one sorted run.
  static constexpr std::size_t sortedLimit = 32;
  // assignMade sorts up to this many elements by insertion.
  static constexpr std::size_t insertionSortLimit = 16;

  // Points at one element of one map. A cursor stays valid until the map's
  // content changes (an add that adds, a removal); after that, using it raises
  // ICursorInvalidException instead of reaching the wrong element.
  class Cursor {
  public:
    explicit Cursor(const IGMap& map) noexcept : map_(&map) {}
    bool isValid() const noexcept {
      return position_ < map_->items_.size() && generation_ == map_->items_.generation();
    }
    void invalidate() noexcept { position_ = none; }
    // The first element in key order; false when the map is empty.
    bool setToFirst() noexcept { return setTo(map_->firstPosition()); }
    // The next element in key order; false past the last.
    bool setToNext() noexcept { return isValid() && setTo(map_->nextPosition(position_)); }

  private:
    friend class IGMap;
    bool setTo(std::size_t position) noexcept {
      position_ = position < map_->items_.size() ? position : none;
      generation_ = map_->items_.generation();
      return position_ != none;
    }
    const IGMap* map_;
    std::size_t position_ = none;
    std::uint64_t generation_ = 0;
  };

  // Walks the elements in ascending key order. Changing the map ends every
  // walk in progress.
  template <bool Constant> class Walker {
    using Pointer = std::conditional_t<Constant, const Element*, Element*>;

  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using pointer = Pointer;
    using reference = std::conditional_t<Constant, const Element&, Element&>;

    Walker() noexcept = default;
    // Only the runs still being walked are copied: a walk of a small map,
    // and every end(), has none, and need not carry the room for them.
    Walker(const Walker& other) noexcept { copyFrom(other); }
    Walker& operator=(const Walker& other) noexcept {
      copyFrom(other);
      return *this;
    }
    // A walk of a map may go on as a walk of the map held constant.
    template <bool Other, typename = std::enable_if_t<Constant && !Other>>
    Walker(const Walker<Other>& other) noexcept {
      copyFrom(other);
    }

    reference operator*() const noexcept { return *current_; }
    pointer operator->() const noexcept { return current_; }
    Walker& operator++() noexcept {
      advance();
      return *this;
    }
    Walker operator++(int) noexcept {
      Walker before = *this;
      advance();
      return before;
    }
    friend bool operator==(const Walker& a, const Walker& b) noexcept {
      return a.current_ == b.current_;
    }
    friend bool operator!=(const Walker& a, const Walker& b) noexcept {
      return a.current_ != b.current_;
    }

  private:
    friend class IGMap;
    template <bool> friend class Walker;

    Walker(Pointer base, std::size_t size) noexcept : base_(base) {
      if (size == 0)
        return;
      if (size <= sortedLimit) {
        current_ = base;
        last_ = base + size;
        return;
      }
      std::size_t bounds[maxRuns + 1];
      unsigned runs = runBounds(size, bounds);
      // Runs that already follow one another in key order walk as one.
      for (unsigned i = 0; i < runs; ++i) {
        if (runCount_ > 0 && less(base[bounds[i] - 1], base[bounds[i]])) {
          end_[runCount_ - 1] = static_cast<std::uint32_t>(bounds[i + 1]);
          continue;
        }
        at_[runCount_] = static_cast<std::uint32_t>(bounds[i]);
        end_[runCount_] = static_cast<std::uint32_t>(bounds[i + 1]);
        ++runCount_;
      }
      if (runCount_ <= 1) { // sorted throughout
        runCount_ = 0;
        current_ = base;
        last_ = base + size;
        return;
      }
      pickSmallest();
    }

    template <bool Other> void copyFrom(const Walker<Other>& other) noexcept {
      base_ = other.base_;
      current_ = other.current_;
      last_ = other.last_;
      runCount_ = other.runCount_;
      currentRun_ = other.currentRun_;
      for (unsigned i = 0; i < runCount_; ++i)
        at_[i] = other.at_[i], end_[i] = other.end_[i];
    }

    void advance() noexcept {
      if (runCount_ == 0) {
        if (++current_ == last_)
          current_ = nullptr;
        return;
      }
      if (++at_[currentRun_] == end_[currentRun_]) {
        --runCount_;
        at_[currentRun_] = at_[runCount_];
        end_[currentRun_] = end_[runCount_];
        if (runCount_ == 0) {
          current_ = nullptr;
          return;
        }
      }
      pickSmallest();
    }

    void pickSmallest() noexcept {
      unsigned best = 0;
      for (unsigned i = 1; i < runCount_; ++i)
        if (less(base_[at_[i]], base_[at_[best]]))
          best = i;
      currentRun_ = best;
      current_ = base_ + at_[best];
    }

    Pointer base_ = nullptr;
    Pointer current_ = nullptr; // null at the end
    Pointer last_ = nullptr;    // the end of a sorted block
    unsigned runCount_ = 0;     // 0 while the block walks in memory order
    unsigned currentRun_ = 0;
    // Where each run's walk stands and where it ends; only the first
    // runCount_ hold anything.
    std::uint32_t at_[maxRuns];
    std::uint32_t end_[maxRuns];
  };
  using Iterator = Walker<false>;
  using ConstIterator = Walker<true>;

  // The hint is advisory: nothing is allocated until the first element.
  explicit IGMap(unsigned long sizeHint = 100) noexcept { (void)sizeHint; }

  // 1 when the element was copied in; 0 when its key was there already, in
  // which case the map is left as it was.
  int add(const Element& element) { return insertUnique(element); }
  int add(Element&& element) { return insertUnique(std::move(element)); }

  // Fills an empty map at once with `count` elements that
  // make(Element* slot, std::size_t i) constructs in place, in any key order
  // and with keys repeated: the block is allocated once and sorted, and of
  // the elements with one key the last made stays, as if each had been
  // added in turn replacing the one before. Does nothing to a map that is
  // not empty and answers false; true otherwise. When a make throws, the map
  // is left empty.
  template <typename Make> bool assignMade(std::size_t count, Make&& make) {
    if (!isEmpty())
      return false;
    items_.appendMade(count, std::forward<Make>(make));
    Element* first = items_.begin();
    bool repeated = false;
    if (count <= insertionSortLimit) {
      // Few elements, the common case: insertion sort, which also meets any
      // repeated key as the last one it compares with. Each element's place
      // is found first, then it moves there in one step.
      for (std::size_t i = 1; i < count; ++i) {
        const Key& key = KeyOps::key(first[i]);
        std::size_t j = i;
        int order = 0;
        while (j > 0 && (order = KeyOps::compareKeys(KeyOps::key(first[j - 1]), key)) > 0)
          --j;
        repeated |= j > 0 && order == 0;
        if (j != i)
          moveBack(first + j, first + i);
      }
    } else {
      // Stable, so that elements of one key stay in the order made.
      std::stable_sort(first, first + count, less);
      repeated = true;
    }
    if (repeated) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < count; ++i) {
        if (i + 1 < count &&
            KeyOps::compareKeys(KeyOps::key(first[i]), KeyOps::key(first[i + 1])) == 0)
          continue;
        if (kept != i)
          first[kept] = std::move(first[i]);
        ++kept;
      }
      items_.truncate(kept);
    }
    return true;
  }

  // The same for a maker that hands out its elements in strictly ascending
  // key order: the map takes them as they are made, with no sort and no
  // search for repeated keys.
  template <typename Make> bool assignInOrder(std::size_t count, Make&& make) {
    if (!isEmpty())
      return false;
    items_.appendMade(count, std::forward<Make>(make));
    assert(std::adjacent_find(items_.begin(), items_.end(),
                              [](const Element& a, const Element& b) { return !less(a, b); }) ==
               items_.end() &&
           "IGMap::assignInOrder: keys not in strictly ascending order");
    return true;
  }

  int containsElementWithKey(const Key& key) const noexcept {
    return positionOfKey(key) != none ? 1 : 0;
  }

  // The element with the key, changes to it staying in the map (keys must not
  // change); null when there is none. The pointer stays valid until the next
  // add that adds or removal of this map.
  Element* find(const Key& key) noexcept {
    std::size_t at = positionOfKey(key);
    return at != none ? &items_[at] : nullptr;
  }
  const Element* find(const Key& key) const noexcept {
    std::size_t at = positionOfKey(key);
    return at != none ? &items_[at] : nullptr;
  }

  // Where `element`, an element of this map, lies in its storage: a number
  // below numberOfElements(), the same while the map is unchanged, for
  // tables indexed by element. Storage order need not be key order.
  std::size_t positionOf(const Element* element) const noexcept {
    return static_cast<std::size_t>(element - items_.begin());
  }

  // 1 with the cursor on the element; 0 with the cursor invalid.
  int locateElementWithKey(const Key& key, Cursor& cursor) const {
    checkOwner(cursor);
    std::size_t at = positionOfKey(key);
    cursor.setTo(at);
    return at != none ? 1 : 0;
  }

  // The element in the map: changes to it stay there (keys must not change).
  // The reference stays valid until the next add that adds or removal of
  // this map, as the cursor does.
  Element& elementAt(const Cursor& cursor) { return items_[checked(cursor)]; }
  const Element& elementAt(const Cursor& cursor) const { return items_[checked(cursor)]; }

  void removeAt(Cursor& cursor) {
    removePosition(checked(cursor));
    cursor.invalidate();
  }

  // 1 when an element was removed, 0 when none had the key.
  int removeElementWithKey(const Key& key) {
    std::size_t at = positionOfKey(key);
    if (at == none)
      return 0;
    removePosition(at);
    return 1;
  }

  void removeAll() noexcept { items_.clear(); }
  // Makes room for `count` elements in all, so that adding up to that many
  // allocates nothing more. A map that stays empty still allocates nothing.
  void reserve(unsigned long count) { items_.reserve(count); }
  unsigned long numberOfElements() const noexcept { return items_.size(); }
  bool isEmpty() const noexcept { return items_.size() == 0; }

  // Ascending key order.
  Iterator begin() noexcept { return Iterator(items_.begin(), items_.size()); }
  Iterator end() noexcept { return Iterator(); }
  ConstIterator begin() const noexcept { return ConstIterator(items_.begin(), items_.size()); }
  ConstIterator end() const noexcept { return ConstIterator(); }

private:
  // Moves *from to `to`, earlier in the block, and the elements from `to`
  // on one place up: as bytes where the elements allow it.
  static void moveBack(Element* to, Element* from) {
    if constexpr (scrpanel::detail::MovedAsBytes<Element>::value) {
      alignas(Element) unsigned char moving[sizeof(Element)];
      std::memcpy(moving, static_cast<const void*>(from), sizeof(Element));
      std::memmove(static_cast<void*>(to + 1), static_cast<const void*>(to),
                   static_cast<std::size_t>(from - to) * sizeof(Element));
      std::memcpy(static_cast<void*>(to), moving, sizeof(Element));
    } else {
      Element moving(std::move(*from));
      for (; from != to; --from)
        *from = std::move(*(from - 1));
      *to = std::move(moving);
    }
  }

  static bool less(const Element& a, const Element& b) noexcept {
    return KeyOps::compareKeys(KeyOps::key(a), KeyOps::key(b)) < 0;
  }

  // The bounds of the runs of a block of `size` elements, more than
  // sortedLimit: bounds[0] = 0 up to bounds[runs] = size.
  static unsigned runBounds(std::size_t size, std::size_t* bounds) noexcept {
    unsigned runs = 0;
    bounds[0] = 0;
    for (int bit = std::numeric_limits<std::uint32_t>::digits - 1; bit >= 0; --bit) {
      std::size_t length = std::size_t(1) << bit;
      if (size & length) {
        bounds[runs + 1] = bounds[runs] + length;
        ++runs;
      }
    }
    return runs;
  }

  // The first place in [low, high) whose key is not less than `key`. The
  // halving takes no branch on the comparison: in a large map its outcome
  // is a coin toss that the processor would mispredict every other step.
  std::size_t lowerBound(const Key& key, std::size_t low, std::size_t high) const noexcept {
    if (low == high)
      return low;
    const Element* first = items_.begin() + low;
    std::size_t count = high - low;
    while (count > 1) {
      std::size_t half = count / 2;
      bool before = KeyOps::compareKeys(KeyOps::key(first[half - 1]), key) < 0;
      first += before ? half : 0;
      count -= half;
    }
    first += KeyOps::compareKeys(KeyOps::key(*first), key) < 0;
    return static_cast<std::size_t>(first - items_.begin());
  }

  bool hasKeyAt(std::size_t at, const Key& key) const noexcept {
    return KeyOps::compareKeys(KeyOps::key(items_[at]), key) == 0;
  }

  std::size_t positionOfKey(const Key& key) const noexcept {
    std::size_t size = items_.size();
    if (size <= sortedLimit) {
      std::size_t at = lowerBound(key, 0, size);
      return at < size && hasKeyAt(at, key) ? at : none;
    }
    std::size_t bounds[maxRuns + 1];
    unsigned runs = runBounds(size, bounds);
    // The runs are searched side by side, one halving step of each in turn:
    // the searches do not wait for one another's memory reads, which is
    // what a search of a large map spends its time on.
    const Element* first[maxRuns];
    std::size_t count[maxRuns];
    const Element* last[maxRuns];
    unsigned searched = 0;
    std::size_t longest = 0;
    for (unsigned i = 0; i < runs; ++i) {
      std::size_t low = bounds[i], high = bounds[i + 1];
      // A run whose ends lie on one side of the key cannot hold it.
      if (KeyOps::compareKeys(KeyOps::key(items_[high - 1]), key) < 0 ||
          KeyOps::compareKeys(key, KeyOps::key(items_[low])) < 0)
        continue;
      first[searched] = items_.begin() + low;
      last[searched] = items_.begin() + high;
      count[searched] = high - low;
      longest = std::max(longest, high - low);
      ++searched;
    }
    for (; longest > 1; longest -= longest / 2)
      for (unsigned r = 0; r < searched; ++r) {
        std::size_t half = count[r] / 2;
        if (half == 0)
          continue;
        // Both places the next step may look at, asked for ahead of time.
        std::size_t quarter = (count[r] - half) / 2;
        if (quarter > 0) {
          __builtin_prefetch(first[r] + quarter - 1);
          __builtin_prefetch(first[r] + half + quarter - 1);
        }
        bool before = KeyOps::compareKeys(KeyOps::key(first[r][half - 1]), key) < 0;
        first[r] += before ? half : 0;
        count[r] -= half;
      }
    for (unsigned r = 0; r < searched; ++r) {
      const Element* at = first[r];
      if (at < last[r] && KeyOps::compareKeys(KeyOps::key(*at), key) < 0)
        ++at;
      if (at < last[r] && KeyOps::compareKeys(KeyOps::key(*at), key) == 0)
        return static_cast<std::size_t>(at - items_.begin());
    }
    return none;
  }

  std::size_t firstPosition() const noexcept {
    std::size_t size = items_.size();
    if (size == 0)
      return none;
    return static_cast<std::size_t>(ConstIterator(items_.begin(), size).current_ - items_.begin());
  }

  // The place of the element that follows the one at `position` in key order.
  std::size_t nextPosition(std::size_t position) const noexcept {
    std::size_t size = items_.size();
    if (size <= sortedLimit)
      return position + 1 < size ? position + 1 : none;
    const Key& key = KeyOps::key(items_[position]);
    std::size_t bounds[maxRuns + 1];
    unsigned runs = runBounds(size, bounds);
    std::size_t best = none;
    for (unsigned i = 0; i < runs; ++i) {
      std::size_t low = bounds[i], high = bounds[i + 1];
      if (KeyOps::compareKeys(KeyOps::key(items_[high - 1]), key) <= 0)
        continue;
      // The first key of the run beyond `key`.
      std::size_t at = lowerBound(key, low, high);
      if (at < high && hasKeyAt(at, key))
        ++at;
      if (at < high && (best == none || less(items_[at], items_[best])))
        best = at;
    }
    return best;
  }

  // Merges the sorted neighbours [first, middle) and [middle, last).
  void mergeRuns(std::size_t first, std::size_t middle, std::size_t last) {
    if (first == middle || middle == last || less(items_[middle - 1], items_[middle]))
      return;
    Element* base = items_.begin();
    std::inplace_merge(base + first, base + middle, base + last, less);
  }

  template <typename E> int insertUnique(E&& element) {
    std::size_t size = items_.size();
    if (size < sortedLimit) {
      const Key& key = KeyOps::key(element);
      // Keys often arrive in ascending order: try behind the last one first.
      std::size_t at =
          size == 0 || less(items_[size - 1], element) ? size : lowerBound(key, 0, size);
      if (at < size && hasKeyAt(at, key))
        return 0;
      items_.insert(at, std::forward<E>(element));
      return 1;
    }
    if (positionOfKey(KeyOps::key(element)) != none)
      return 0;
    items_.pushBack(std::forward<E>(element));
    // The new run of one merges with the runs of the same length before it,
    // as a carry runs through the binary digits of the size.
    std::size_t grown = size + 1;
    for (std::size_t length = 1; (grown & length) == 0; length <<= 1)
      mergeRuns(grown - 2 * length, grown - length, grown);
    return 1;
  }

  // Removes the element at `position` and leaves the block sorted
  // throughout, which suits any number of elements.
  void removePosition(std::size_t position) {
    std::size_t size = items_.size();
    if (size <= sortedLimit) {
      items_.erase(position);
      return;
    }
    std::size_t bounds[maxRuns + 1];
    unsigned runs = runBounds(size, bounds);
    items_.erase(position); // the runs keep their order; those after it start one earlier
    for (unsigned i = 1; i <= runs; ++i)
      if (bounds[i] > position)
        --bounds[i];
    for (unsigned i = runs - 1; i-- > 0;)
      mergeRuns(bounds[i], bounds[i + 1], size - 1);
  }

  void checkOwner(const Cursor& cursor) const {
    if (cursor.map_ != this)
      throw ICursorInvalidException("IGMap: cursor belongs to another map");
  }

  std::size_t checked(const Cursor& cursor) const {
    checkOwner(cursor);
    if (!cursor.isValid())
      throw ICursorInvalidException("IGMap: cursor is not on an element of the map");
    return cursor.position_;
  }

  scrpanel::detail::CompactVector<Element> items_;
};

#endif
