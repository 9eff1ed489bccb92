// SPDX-License-Identifier: MIT
// Elements come from the block pools' slabs, one slot size per 16 bytes of
// element size, or from the ordinary heap when they are too large; either
// way every live element must have its own storage, whichever thread made or
// deletes it, and delete must take back an element made with ::new.
#include "scrpanel/model/XCompoundElement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A host kind that adds no members, so it shares the slots of XElement.
class SameSizeElement : public XElement {
public:
  int setFocus() override { return 1; }
};
static_assert(sizeof(SameSizeElement) == sizeof(XElement), "meant to share the slots");

// A host kind with a member of its own: slots of the next size.
class LargerElement : public XElement {
public:
  std::uint64_t marker = 0x5ca1ab1e;
};

// A host kind too large for the pools, which goes to the ordinary heap.
class HugeElement : public XElement {
public:
  char payload[400] = {};
};

// Host kinds aligned beyond the pools' blocks, one small enough for the
// slabs and one too large for them.
class alignas(128) CacheLineElement : public XElement {
public:
  char lanes[40] = {};
};
class alignas(4096) PageElement : public XElement {};

struct Live {
  XElement* element;
  std::size_t size;
  std::string name;
};

// No two live elements may share a byte, and each keeps what was written.
void expectDisjointAndIntact(std::vector<Live>& live) {
  std::sort(live.begin(), live.end(),
            [](const Live& a, const Live& b) { return a.element < b.element; });
  for (std::size_t i = 0; i < live.size(); ++i) {
    EXPECT_EQ(live[i].element->name(), IString(live[i].name)) << "element " << i;
    if (i + 1 < live.size()) {
      auto end = reinterpret_cast<std::uintptr_t>(live[i].element) + live[i].size;
      EXPECT_LE(end, reinterpret_cast<std::uintptr_t>(live[i + 1].element)) << "element " << i;
    }
  }
}

TEST(ElementAllocation, KindsOfEverySizeGetStorageOfTheirOwn) {
  std::vector<Live> live;
  for (int i = 0; i < 3000; ++i) {
    XElement* element;
    std::size_t size;
    switch (i % 5) {
    case 4:
      element = new HugeElement, size = sizeof(HugeElement);
      break;
    case 0:
      element = new XCompoundElement, size = sizeof(XCompoundElement);
      break;
    case 1:
      element = new SameSizeElement, size = sizeof(SameSizeElement);
      break;
    case 2:
      element = new LargerElement, size = sizeof(LargerElement);
      break;
    default:
      element = new XElement, size = sizeof(XElement);
      break;
    }
    std::string name = "element" + std::to_string(i);
    element->setName(IString(name));
    live.push_back({element, size, name});
    // Deleting every third one leaves holes for the next ones to reuse.
    if (i % 3 == 2) {
      delete live[live.size() / 2].element;
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(live.size() / 2));
    }
  }
  for (const Live& entry : live) {
    if (auto* larger = dynamic_cast<LargerElement*>(entry.element)) {
      EXPECT_EQ(larger->marker, 0x5ca1ab1eu);
    }
  }
  expectDisjointAndIntact(live);
  for (const Live& entry : live)
    delete entry.element;
}

template <typename Kind> void expectAlignedStorage() {
  std::vector<XElement*> made;
  for (int i = 0; i < 200; ++i) {
    Kind* element = new Kind;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(element) % alignof(Kind), 0u) << "element " << i;
    made.push_back(element);
  }
  for (XElement* element : made)
    delete element; // through the base, as a panel's sequence deletes them
}

TEST(ElementAllocation, KindsAlignedBeyondTheBlocksGetTheirAlignment) {
  expectAlignedStorage<CacheLineElement>();
  expectAlignedStorage<PageElement>();
}

TEST(ElementAllocation, ElementsDeletedOnAnotherThreadThanTheirMaker) {
  constexpr int threads = 4;
  constexpr int perThread = 20000; // several slabs' worth each
  std::vector<std::vector<Live>> made(threads);
  auto make = [&](int t) {
    for (int i = 0; i < perThread; ++i) {
      auto* element = new XElement;
      std::string name = std::to_string(t) + "/" + std::to_string(i);
      element->setName(IString(name));
      made[t].push_back({element, sizeof(XElement), name});
    }
  };
  {
    std::vector<std::thread> makers;
    for (int t = 0; t < threads; ++t)
      makers.emplace_back(make, t);
    for (std::thread& maker : makers)
      maker.join();
  }
  std::vector<Live> all;
  for (const std::vector<Live>& list : made)
    all.insert(all.end(), list.begin(), list.end());
  expectDisjointAndIntact(all);

  // Each thread deletes another's elements while making new ones of its own.
  std::vector<std::vector<Live>> remade(threads);
  auto swapOver = [&](int t) {
    std::vector<Live>& foreign = made[(t + 1) % threads];
    for (std::size_t i = 0; i < foreign.size(); ++i) {
      delete foreign[i].element;
      if (i % 2 == 0) {
        auto* element = new XElement;
        std::string name = "again " + std::to_string(t) + "/" + std::to_string(i);
        element->setName(IString(name));
        remade[t].push_back({element, sizeof(XElement), name});
      }
    }
  };
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back(swapOver, t);
    for (std::thread& worker : workers)
      worker.join();
  }
  all.clear();
  for (const std::vector<Live>& list : remade)
    all.insert(all.end(), list.begin(), list.end());
  expectDisjointAndIntact(all);
  for (const Live& entry : all)
    delete entry.element;
}

// ::new bypasses the class's operator new, but delete goes through its
// operator delete: the block must go back to the heap it came from, however
// it is mixed with elements from the slabs and from other threads.
TEST(ElementAllocation, ElementsMadeWithGlobalNewAreDeletedIntoTheHeap) {
  std::vector<Live> live;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 2000; ++i) {
      XElement* element = i % 2 ? ::new XElement : new XElement;
      std::string name = std::to_string(round) + "." + std::to_string(i);
      element->setName(IString(name));
      live.push_back({element, sizeof(XElement), name});
    }
    // Every other one goes, through the class's operator delete.
    std::vector<Live> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      if (i % 2 == 0)
        delete live[i].element;
      else
        kept.push_back(live[i]);
    }
    live = std::move(kept);
  }
  std::thread other([&] {
    for (int i = 0; i < 1000; ++i) {
      XElement* element = ::new XElement;
      element->setName(IString("thread"));
      delete element;
    }
  });
  other.join();
  expectDisjointAndIntact(live);
  for (const Live& entry : live)
    delete entry.element;
}

} // namespace
