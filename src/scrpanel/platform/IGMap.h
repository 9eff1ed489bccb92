// SPDX-License-Identifier: MIT
// IGMap<Element, Key, KeyOps>: at most one element per key, kept in
// ascending key order, owning copies of its elements.
//
// KeyOps gives the key of an element and orders two keys:
//   static const Key& key(const Element&);
//   static int compareKeys(const Key&, const Key&);   // -1, 0 or 1
//
// The elements lie in one sorted block (binary search, no node per entry),
// which keeps small maps, the common case, compact and fast to walk.
#ifndef SCRPANEL_PLATFORM_IGMAP_H
#define SCRPANEL_PLATFORM_IGMAP_H

#include "scrpanel/Export.h"
#include "scrpanel/platform/CompactVector.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// Raised when a cursor is used on a map it does not belong to, on no
// element, or after the map has changed since the cursor was set.
class SCRPANEL_API ICursorInvalidException : public std::logic_error {
public:
  using std::logic_error::logic_error;
  ~ICursorInvalidException() override;
};

template <typename Element, typename Key, typename KeyOps> class IGMap {
public:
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
    bool setToFirst() noexcept { return setTo(0); }
    bool setToNext() noexcept { return isValid() && setTo(position_ + 1); }

  private:
    friend class IGMap;
    static constexpr std::size_t none = ~std::size_t(0);
    bool setTo(std::size_t position) noexcept {
      position_ = position < map_->items_.size() ? position : none;
      generation_ = map_->items_.generation();
      return position_ != none;
    }
    const IGMap* map_;
    std::size_t position_ = none;
    std::uint64_t generation_ = 0;
  };

  // The hint is advisory: nothing is allocated until the first element.
  explicit IGMap(unsigned long sizeHint = 100) noexcept { (void)sizeHint; }

  // 1 when the element was copied in; 0 when its key was there already, in
  // which case the map is left as it was.
  int add(const Element& element) { return insertUnique(element); }
  int add(Element&& element) { return insertUnique(std::move(element)); }

  int containsElementWithKey(const Key& key) const noexcept {
    bool found;
    lowerBound(key, found);
    return found ? 1 : 0;
  }

  // The element with the key, changes to it staying in the map (keys must not
  // change); null when there is none.
  Element* find(const Key& key) noexcept {
    bool found;
    std::size_t at = lowerBound(key, found);
    return found ? &items_[at] : nullptr;
  }
  const Element* find(const Key& key) const noexcept {
    bool found;
    std::size_t at = lowerBound(key, found);
    return found ? &items_[at] : nullptr;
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
    bool found;
    std::size_t at = lowerBound(key, found);
    cursor.setTo(found ? at : Cursor::none);
    return found ? 1 : 0;
  }

  // The element in the map: changes to it stay there (keys must not change).
  Element& elementAt(const Cursor& cursor) { return items_[checked(cursor)]; }
  const Element& elementAt(const Cursor& cursor) const { return items_[checked(cursor)]; }

  void removeAt(Cursor& cursor) {
    items_.erase(checked(cursor));
    cursor.invalidate();
  }

  // 1 when an element was removed, 0 when none had the key.
  int removeElementWithKey(const Key& key) {
    bool found;
    std::size_t at = lowerBound(key, found);
    if (!found)
      return 0;
    items_.erase(at);
    return 1;
  }

  void removeAll() noexcept { items_.clear(); }
  // Makes room for `count` elements in all, so that adding up to that many
  // allocates nothing more. A map that stays empty still allocates nothing.
  void reserve(unsigned long count) { items_.reserve(count); }
  unsigned long numberOfElements() const noexcept { return items_.size(); }
  bool isEmpty() const noexcept { return items_.size() == 0; }

  // Ascending key order.
  Element* begin() noexcept { return items_.begin(); }
  Element* end() noexcept { return items_.end(); }
  const Element* begin() const noexcept { return items_.begin(); }
  const Element* end() const noexcept { return items_.end(); }

private:
  std::size_t lowerBound(const Key& key, bool& found) const noexcept {
    std::size_t low = 0, high = items_.size();
    // Keys often arrive in ascending order: try behind the last one first.
    if (high == 0 || KeyOps::compareKeys(KeyOps::key(items_[high - 1]), key) < 0) {
      found = false;
      return high;
    }
    while (low < high) {
      std::size_t middle = low + (high - low) / 2;
      if (KeyOps::compareKeys(KeyOps::key(items_[middle]), key) < 0)
        low = middle + 1;
      else
        high = middle;
    }
    found = low < items_.size() && KeyOps::compareKeys(KeyOps::key(items_[low]), key) == 0;
    return low;
  }

  template <typename E> int insertUnique(E&& element) {
    bool found;
    std::size_t at = lowerBound(KeyOps::key(element), found);
    if (found)
      return 0;
    items_.insert(at, std::forward<E>(element));
    return 1;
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
