// SPDX-License-Identifier: MIT
#include "scrpanel/platform/IGMap.h"
#include "scrpanel/platform/ISequence.h"
#include "scrpanel/platform/IString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

struct Entry {
  IString key;
  int value;
};

struct EntryKeys {
  static const IString& key(const Entry& entry) { return entry.key; }
  static int compareKeys(const IString& a, const IString& b) { return a.compare(b); }
};

using Map = IGMap<Entry, IString, EntryKeys>;

// The same, saying that it moves as its bytes.
struct ByteEntry : Entry {};

} // namespace

template <> struct scrpanel::detail::MovedAsBytes<ByteEntry> : std::true_type {};

namespace {

using ByteMap = IGMap<ByteEntry, IString, EntryKeys>;

std::vector<std::string> keysOf(const Map& map) {
  std::vector<std::string> keys;
  for (const Entry& entry : map)
    keys.emplace_back(entry.key.view());
  return keys;
}

TEST(ISequence, AppendsInOrderAndDeletesNothingPointedTo) {
  int a = 1, b = 2, c = 3;
  ISequence<int*> sequence;
  EXPECT_TRUE(sequence.isEmpty());
  sequence.add(&a);
  sequence.addAsLast(&b);
  sequence.add(&c);
  ASSERT_EQ(sequence.numberOfElements(), 3u);
  std::vector<int> seen;
  for (int* p : sequence)
    seen.push_back(*p);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(sequence.elementAtPosition(2), &b);
  sequence.removeAll();
  EXPECT_TRUE(sequence.isEmpty());
  EXPECT_EQ(a + b + c, 6); // still alive
}

TEST(ISequence, PositionsOutsideTheSequenceAnswerNull) {
  int a = 1, b = 2;
  ISequence<int*> sequence;
  EXPECT_EQ(sequence.elementAtPosition(1), nullptr); // empty
  sequence.add(&a);
  sequence.add(&b);
  EXPECT_EQ(sequence.elementAtPosition(1), &a);
  EXPECT_EQ(sequence.elementAtPosition(2), &b);
  for (unsigned long position : {0ul, 3ul, ~0ul}) // 0 counts from 1; past the end
    EXPECT_EQ(sequence.elementAtPosition(position), nullptr) << position;
  ISequence<IString> texts;
  texts.add(IString("x"));
  EXPECT_EQ(texts.elementAtPosition(2), "");
}

TEST(ISequence, CopiesAndGrowsBeyondItsHint) {
  ISequence<IString> sequence(2);
  for (int i = 0; i < 1000; ++i)
    sequence.add(IString(std::to_string(i)));
  ISequence<IString> copy = sequence;
  ASSERT_EQ(copy.numberOfElements(), 1000u);
  EXPECT_EQ(copy.elementAtPosition(1000), "999");
  EXPECT_EQ(sizeof(sequence), sizeof(void*)); // an empty sequence is one null pointer
}

// Growing the block moves the elements away, the one being copied too.
TEST(ISequence, AddsACopyOfItsOwnElementWhenFull) {
  ISequence<IString> sequence;
  const std::string longText(40, 'x'); // held on the heap, so a stale copy would show
  sequence.add(IString(longText));
  sequence.add(IString("b"));
  for (int i = 0; i < 6; ++i) // full at 2, 4 and 8 elements along the way
    sequence.add(sequence.elementAtPosition(1));
  ASSERT_EQ(sequence.numberOfElements(), 8u);
  for (unsigned long position : {1ul, 3ul, 8ul})
    EXPECT_EQ(sequence.elementAtPosition(position), IString(longText)) << position;
}

TEST(IGMap, AddsOncePerKeyAndWalksInAscendingOrder) {
  Map map;
  EXPECT_EQ(map.add(Entry{"width", 5}), 1);
  EXPECT_EQ(map.add(Entry{"name", 1}), 1);
  EXPECT_EQ(map.add(Entry{"align", 2}), 1);
  EXPECT_EQ(map.add(Entry{"width", 7}), 0);
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"align", "name", "width"}));

  Map::Cursor cursor(map);
  ASSERT_EQ(map.locateElementWithKey("width", cursor), 1);
  EXPECT_EQ(map.elementAt(cursor).value, 5); // the first add won
  map.elementAt(cursor).value = 9;           // changed in place
  EXPECT_EQ(map.locateElementWithKey("width", cursor), 1);
  EXPECT_EQ(map.elementAt(cursor).value, 9);

  EXPECT_EQ(map.containsElementWithKey("Name"), 0); // keys are exact
  EXPECT_EQ(map.removeElementWithKey("missing"), 0);
  EXPECT_EQ(map.removeElementWithKey("name"), 1);
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"align", "width"}));
  map.removeAll();
  EXPECT_EQ(map.numberOfElements(), 0u);
}

TEST(IGMap, FindAnswersTheElementInTheMapOrNull) {
  Map map;
  EXPECT_EQ(map.find("a"), nullptr); // empty
  map.add(Entry{"b", 2});
  map.add(Entry{"a", 1});
  map.add(Entry{"c", 3});
  ASSERT_NE(map.find("b"), nullptr);
  EXPECT_EQ(map.find("b")->value, 2);
  map.find("b")->value = 20; // changed in place
  Map::Cursor cursor(map);
  ASSERT_EQ(map.locateElementWithKey("b", cursor), 1);
  EXPECT_EQ(&map.elementAt(cursor), map.find("b"));
  EXPECT_EQ(map.elementAt(cursor).value, 20);
  EXPECT_EQ(map.find("B"), nullptr); // keys are exact
  EXPECT_EQ(map.find(""), nullptr);
  EXPECT_EQ(map.find("d"), nullptr); // beyond the last
  const Map& constant = map;
  ASSERT_NE(constant.find("c"), nullptr);
  EXPECT_EQ(constant.find("c")->value, 3);
  EXPECT_EQ(constant.find("0"), nullptr); // before the first
}

TEST(IGMap, KeepsOrderUnderManyInsertionsAndRemovals) {
  Map map;
  for (int i = 999; i >= 0; --i)
    map.add(Entry{IString(std::to_string(i * 7919 % 1000)), i});
  for (int i = 0; i < 1000; i += 2)
    map.removeElementWithKey(IString(std::to_string(i)));
  std::vector<std::string> keys = keysOf(map);
  ASSERT_EQ(keys.size(), 500u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

std::vector<std::string> keysByCursor(const Map& map) {
  std::vector<std::string> keys;
  Map::Cursor cursor(map);
  for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext())
    keys.emplace_back(map.elementAt(cursor).key.view());
  return keys;
}

// The map holds the model's keys in order, by a walk and by a cursor, and
// finds each with its value.
void expectHoldsTheModel(const Map& map, const std::map<std::string, int>& model) {
  std::vector<std::string> expected;
  for (const auto& entry : model)
    expected.push_back(entry.first);
  ASSERT_EQ(keysOf(map), expected);
  ASSERT_EQ(keysByCursor(map), expected);
  for (const auto& entry : model)
    ASSERT_EQ(map.find(IString(entry.first))->value, entry.second);
}

// Against std::map as the model: adds in shuffled, ascending and descending
// order, lookups, removals by key and by cursor, and every way of walking,
// at sizes on both sides of the sorted limit and across many run shapes.
TEST(IGMap, AgreesWithAnOrderedMapWhateverTheOrderOfAdds) {
  std::mt19937 random(7);
  for (int size : {0, 1, 31, 32, 33, 34, 63, 64, 65, 100, 1000, 4097}) {
    for (const char* order : {"shuffled", "ascending", "descending"}) {
      SCOPED_TRACE(std::to_string(size) + " " + order);
      std::vector<int> numbers(size);
      for (int i = 0; i < size; ++i)
        numbers[i] = i * 2; // odd numbers are never in the map
      if (order[0] == 's')
        std::shuffle(numbers.begin(), numbers.end(), random);
      else if (order[0] == 'd')
        std::reverse(numbers.begin(), numbers.end());
      auto keyOf = [](int number) {
        std::string digits = std::to_string(number);
        return IString(std::string(6 - digits.size(), '0') + digits);
      };
      Map map;
      std::map<std::string, int> model;
      for (int number : numbers) {
        ASSERT_EQ(map.add(Entry{keyOf(number), number}), 1);
        model.emplace(keyOf(number).toStdString(), number);
        if (number % 7 == 0) { // a repeat changes nothing
          ASSERT_EQ(map.add(Entry{keyOf(number), -1}), 0);
        }
      }
      ASSERT_EQ(map.numberOfElements(), model.size());
      std::vector<std::string> expected;
      for (const auto& entry : model)
        expected.push_back(entry.first);
      ASSERT_EQ(keysOf(map), expected);
      ASSERT_EQ(keysByCursor(map), expected);
      std::vector<std::string> mutableWalk;
      for (Entry& entry : map)
        mutableWalk.emplace_back(entry.key.view());
      ASSERT_EQ(mutableWalk, expected);
      // A walk copied halfway, in each way there is, goes on as it would
      // have: a walk of many runs carries where each run stands.
      if (size > 0) {
        auto restFrom = [](auto walk, auto end) {
          std::vector<std::string> keys;
          for (; walk != end; ++walk)
            keys.emplace_back(walk->key.view());
          return keys;
        };
        Map::Iterator walk = map.begin();
        for (int i = 0; i < size / 2; ++i)
          ++walk;
        const std::vector<std::string> rest(expected.begin() + size / 2, expected.end());
        Map::Iterator copied(walk);
        Map::Iterator assigned;
        assigned = walk;
        Map::ConstIterator constant(walk);
        Map::Iterator stepped = walk++;
        ASSERT_EQ(restFrom(copied, map.end()), rest);
        ASSERT_EQ(restFrom(assigned, map.end()), rest);
        ASSERT_EQ(restFrom(constant, std::as_const(map).end()), rest);
        ASSERT_EQ(restFrom(stepped, map.end()), rest);
        ASSERT_EQ(restFrom(walk, map.end()),
                  std::vector<std::string>(rest.begin() + 1, rest.end()));
      }
      for (int number = -1; number <= 2 * size; ++number) {
        const Entry* found = map.find(keyOf(number));
        if (number >= 0 && number < 2 * size && number % 2 == 0) {
          ASSERT_NE(found, nullptr) << number;
          ASSERT_EQ(found->value, number);
          ASSERT_LT(map.positionOf(found), map.numberOfElements());
        } else {
          ASSERT_EQ(found, nullptr) << number;
        }
      }
      // Removing every third element, by key and by cursor in turn.
      for (int i = 0; i < size; i += 3) {
        IString key = keyOf(numbers[i]);
        if (i % 2) {
          ASSERT_EQ(map.removeElementWithKey(key), 1);
        } else {
          Map::Cursor cursor(map);
          ASSERT_EQ(map.locateElementWithKey(key, cursor), 1);
          map.removeAt(cursor);
        }
        model.erase(key.toStdString());
        ASSERT_EQ(map.removeElementWithKey(key), 0);
      }
      // And adding some back, out of order, after the removals.
      for (int i = size - 1; i >= 0; i -= 5)
        if (model.emplace(keyOf(numbers[i]).toStdString(), numbers[i]).second) {
          ASSERT_EQ(map.add(Entry{keyOf(numbers[i]), numbers[i]}), 1);
        }
      ASSERT_NO_FATAL_FAILURE(expectHoldsTheModel(map, model));
    }
  }
}

// Made at once, in any order and with repeated keys, a map holds what
// adding each element in turn, the later replacing the earlier, would give.
TEST(IGMap, MadeAtOnceKeepsTheLastOfEachKey) {
  std::mt19937 random(11);
  for (int size : {0, 1, 2, 3, 15, 16, 17, 32, 33, 100, 1000}) {
    for (int keySpace : {size + 1, size / 2 + 1, 3}) {
      SCOPED_TRACE(std::to_string(size) + " elements over " + std::to_string(keySpace) + " keys");
      std::vector<Entry> made;
      std::map<std::string, int> model;
      for (int i = 0; i < size; ++i) {
        std::string key = "k" + std::to_string(random() % keySpace);
        made.push_back(Entry{IString(key), i});
        model[key] = i;
      }
      Map map;
      ASSERT_TRUE(map.assignMade(made.size(),
                                 [&](Entry* slot, std::size_t i) { new (slot) Entry(made[i]); }));
      ASSERT_NO_FATAL_FAILURE(expectHoldsTheModel(map, model));
      // It goes on as any map: a new key is added, a present one refused.
      EXPECT_EQ(map.add(Entry{"k-new", -1}), 1);
      if (size > 0) {
        EXPECT_EQ(map.add(Entry{IString(model.begin()->first), -1}), 0);
      }
      EXPECT_EQ(map.numberOfElements(), model.size() + 1);
    }
  }
}

// Elements that move as their bytes, as attributes do, are sorted by moving
// bytes: short and long keys alike end up once each, in order, with the
// value made last, and every string is freed once (under AddressSanitizer).
TEST(IGMap, MadeAtOnceOfElementsMovedAsBytesKeepsTheLastOfEachKey) {
  std::mt19937 random(12);
  for (int size : {2, 3, 7, 15, 16}) {
    for (int keySpace : {size + 1, size / 2 + 1, 2}) {
      SCOPED_TRACE(std::to_string(size) + " elements over " + std::to_string(keySpace) + " keys");
      std::vector<std::pair<std::string, int>> made;
      std::map<std::string, int> model;
      for (int i = 0; i < size; ++i) {
        unsigned number = random() % keySpace;
        // Keys over 15 bytes live on the heap.
        std::string key =
            (number % 2 ? std::string(20, 'x') : std::string()) + std::to_string(number);
        made.emplace_back(key, i);
        model[key] = i;
      }
      ByteMap map;
      ASSERT_TRUE(map.assignMade(made.size(), [&](ByteEntry* slot, std::size_t i) {
        new (slot) ByteEntry{{IString(made[i].first), made[i].second}};
      }));
      std::vector<std::pair<std::string, int>> held;
      for (const ByteEntry& entry : map)
        held.emplace_back(std::string(entry.key.view()), entry.value);
      const std::vector<std::pair<std::string, int>> wanted(model.begin(), model.end());
      EXPECT_EQ(held, wanted);
    }
  }
}

TEST(IGMap, MadeAtOnceOnlyWhenEmpty) {
  Map map;
  map.add(Entry{"b", 1});
  EXPECT_FALSE(map.assignMade(1, [](Entry* slot, std::size_t) { new (slot) Entry{"a", 2}; }));
  EXPECT_FALSE(map.assignInOrder(1, [](Entry* slot, std::size_t) { new (slot) Entry{"a", 2}; }));
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"b"}));

  // Made in order, the elements are found and added to as in any map.
  Map ordered;
  const char* const keys[] = {"a", "b", "c"};
  EXPECT_TRUE(ordered.assignInOrder(3, [&](Entry* slot, std::size_t i) {
    new (slot) Entry{keys[i], int(i)};
  }));
  EXPECT_EQ(ordered.add(Entry{"bb", 9}), 1);
  EXPECT_EQ(ordered.add(Entry{"c", 9}), 0);
  EXPECT_EQ(keysOf(ordered), (std::vector<std::string>{"a", "b", "bb", "c"}));
  ASSERT_NE(ordered.find("c"), nullptr);
  EXPECT_EQ(ordered.find("c")->value, 2);

  // A make that fails leaves the map empty, and usable.
  Map failed;
  EXPECT_THROW(failed.assignMade(5,
                                 [](Entry* slot, std::size_t i) {
                                   if (i == 3)
                                     throw std::runtime_error("no more");
                                   new (slot) Entry{IString(std::string(20, 'a' + char(i))), 0};
                                 }),
               std::runtime_error);
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_EQ(failed.add(Entry{"x", 1}), 1);
  EXPECT_EQ(keysOf(failed), (std::vector<std::string>{"x"}));
}

TEST(IGMap, ReservedRoomChangesNeitherContentNorCursors) {
  Map map;
  map.reserve(4);
  for (const char* key : {"a", "c", "e", "b", "e", "f"}) // ascending, then out of order
    map.add(Entry{key, 1});
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"a", "b", "c", "e", "f"}));
  Map::Cursor cursor(map);
  ASSERT_EQ(map.locateElementWithKey("c", cursor), 1);
  map.reserve(2); // smaller than the map: nothing happens
  map.reserve(64);
  EXPECT_EQ(map.elementAt(cursor).key, "c");
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"a", "b", "c", "e", "f"}));
}

TEST(IGMap, CursorsWalkAndRemove) {
  Map map;
  map.add(Entry{"b", 2});
  map.add(Entry{"a", 1});
  Map::Cursor cursor(map);
  std::vector<int> values;
  for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext())
    values.push_back(map.elementAt(cursor).value);
  EXPECT_EQ(values, (std::vector<int>{1, 2}));
  ASSERT_EQ(map.locateElementWithKey("a", cursor), 1);
  map.removeAt(cursor);
  EXPECT_FALSE(cursor.isValid());
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"b"}));
}

TEST(IGMap, MisusedCursorsRaiseInsteadOfReachingTheWrongElement) {
  Map map, other;
  map.add(Entry{"a", 1});
  map.add(Entry{"c", 3});
  other.add(Entry{"a", 1});

  Map::Cursor nowhere(map);
  EXPECT_THROW(map.elementAt(nowhere), ICursorInvalidException);
  EXPECT_EQ(map.locateElementWithKey("missing", nowhere), 0);
  EXPECT_THROW(map.removeAt(nowhere), ICursorInvalidException);

  Map::Cursor foreign(other);
  ASSERT_EQ(other.locateElementWithKey("a", foreign), 1);
  EXPECT_THROW(map.elementAt(foreign), ICursorInvalidException);
  EXPECT_THROW(map.locateElementWithKey("a", foreign), ICursorInvalidException);

  Map::Cursor stale(map);
  ASSERT_EQ(map.locateElementWithKey("c", stale), 1);
  map.add(Entry{"b", 2}); // shifts "c": the cursor must not now reach "b"
  EXPECT_THROW(map.elementAt(stale), ICursorInvalidException);
  ASSERT_EQ(map.locateElementWithKey("c", stale), 1);
  map.removeAll();
  EXPECT_THROW(map.elementAt(stale), ICursorInvalidException);
}

} // namespace
