// SPDX-License-Identifier: MIT
// The describer fed element by element, first on one thread to see the
// step that completes a description, then by a feeding thread while another
// waits on the semaphore, many times over, to shake out races.
#include "scrpanel/diag/XElementDescriber.h"
#include "scrpanel/diag/XEventSem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Spec {
  const char* name;
  int ending = 0;
  const char* attribute = nullptr; // with value, when not null
  const char* value = "";
};

Spec closing(const char* name) {
  return Spec{name, 1};
}
Spec with(const char* name, const char* attribute, const char* value) {
  return Spec{name, 0, attribute, value};
}

struct Row {
  const char* label;
  const char* target;
  const char* keyAttribute;
  const char* keyValue;
  int wholeRange;
  std::vector<Spec> feed;
  std::vector<int> collected; // positions in feed
  int completesAt;            // the call that posts; -1 for none
};

const Row rows[] = {
    {"alone: the first start element",
     "data",
     "",
     "",
     0,
     {{"panel"}, {"data"}, closing("data")},
     {1},
     1},
    {"range: the start element and its ending element",
     "data",
     "",
     "",
     1,
     {{"panel"}, {"data"}, closing("data")},
     {1, 2},
     2},
    {"any non-zero wholeRange collects the range",
     "data",
     "",
     "",
     -1,
     {{"data"}, closing("data")},
     {0, 1},
     1},
    {"nested range ends at the first ending element of the name",
     "list",
     "",
     "",
     1,
     {{"list"}, {"data"}, {"list"}, {"value"}, closing("list"), closing("list")},
     {0, 1, 2, 3, 4},
     4},
    {"an ending element never starts a range",
     "data",
     "",
     "",
     1,
     {closing("data"), {"other"}, {"data"}, {"x"}, closing("data")},
     {2, 3, 4},
     4},
    {"key attribute with the value matches, others do not",
     "data",
     "name",
     "address",
     0,
     {with("data", "name", "street"),
      {"data"},
      with("data", "name", "Address"),
      with("data", "name", "address"),
      with("data", "name", "address")},
     {3},
     3},
    {"an empty key value matches only an empty attribute value",
     "data",
     "name",
     "",
     0,
     {{"data"}, with("data", "name", "x"), with("data", "name", "")},
     {2},
     2},
    {"a key attribute given with capitals never matches",
     "data",
     "Name",
     "address",
     0,
     {with("data", "name", "address")},
     {},
     -1},
    {"the target name is compared exactly", "data", "", "", 0, {{"Data"}, {"DATA"}}, {}, -1},
    {"elements run out in mid-range", "data", "", "", 1, {{"panel"}, {"data"}, {"x"}}, {1, 2}, -1},
    {"elements run out before the target", "data", "", "", 0, {{"panel"}, {"text"}}, {}, -1},
};

// The fed elements, owned here as a host owns what it feeds.
struct Feed {
  std::vector<std::unique_ptr<XElement>> elements;
  explicit Feed(const std::vector<Spec>& specs) {
    for (const Spec& spec : specs)
      elements.push_back(make(spec));
  }
  static std::unique_ptr<XElement> make(const Spec& spec) {
    auto element = std::make_unique<XElement>();
    element->setName(spec.name);
    element->setIsEndingElement(spec.ending);
    if (spec.attribute)
      element->addOrReplaceAttribute(XAttribute(spec.attribute, spec.value));
    return element;
  }
  std::vector<XElement*> at(const std::vector<int>& positions) const {
    std::vector<XElement*> picked;
    for (int position : positions)
      picked.push_back(elements[position].get());
    return picked;
  }
};

std::vector<XElement*> contents(ElementSequence& sequence) {
  return std::vector<XElement*>(sequence.begin(), sequence.end());
}

TEST(XElementDescriber, PostsOnceOnTheStepThatCompletesTheDescription) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Feed feed(row.feed);
    ElementSequence results;
    XEventSem sem;
    XElementDescriber describer(row.target, row.keyAttribute, row.keyValue, &results, &sem,
                                row.wholeRange);
    EXPECT_EQ(sem.clear(), XEventSem::alreadyReset); // construction posts nothing

    for (int call = 0; call < static_cast<int>(feed.elements.size()); ++call) {
      SCOPED_TRACE("call " + std::to_string(call));
      describer.processElement(feed.elements[call].get());
      bool posted = sem.clear() == XEventSem::noError;
      EXPECT_EQ(posted, call == row.completesAt);
      EXPECT_EQ(describer.isActive(), row.completesAt < 0 || call < row.completesAt);
    }
    EXPECT_EQ(contents(results), feed.at(row.collected));
    EXPECT_EQ(describer.isCollecting(), row.collected.empty() ? 0 : 1);

    // Once done, nothing more is collected or posted, whatever comes.
    if (row.completesAt >= 0) {
      for (const Spec& late : {Spec{row.target}, closing(row.target), Spec{"other"}}) {
        std::unique_ptr<XElement> element = Feed::make(late);
        describer.processElement(element.get());
        EXPECT_EQ(sem.clear(), XEventSem::alreadyReset);
      }
      EXPECT_EQ(contents(results), feed.at(row.collected));
    }
  }
}

TEST(XElementDescriber, PostSemReleasesTheWaiterAndChangesNothing) {
  ElementSequence results;
  XEventSem sem;
  XElementDescriber describer("data", "", "", &results, &sem, 1);
  std::unique_ptr<XElement> start = Feed::make({"data"});
  describer.processElement(start.get());
  EXPECT_EQ(describer.postSem(), XEventSem::noError);
  EXPECT_EQ(describer.postSem(), XEventSem::alreadyPosted);
  EXPECT_EQ(describer.isActive(), 1);
  EXPECT_EQ(describer.isCollecting(), 1);
  std::unique_ptr<XElement> end = Feed::make(closing("data"));
  sem.clear();
  describer.processElement(end.get()); // the range still completes as usual
  EXPECT_EQ(sem.clear(), XEventSem::noError);
  EXPECT_EQ(results.numberOfElements(), 2u);
}

// A feeding thread and a waiting thread. The feeder calls postSem when the
// elements run out before the description is complete; the waiter reads the
// results only after its wait.
TEST(XElementDescriber, AWaitingThreadFindsTheDescriptionTheFeederCompleted) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Feed feed(row.feed);
    const std::vector<XElement*> expected = feed.at(row.collected);
    for (int round = 0; round < 300; ++round) {
      ElementSequence results;
      XEventSem sem;
      XElementDescriber describer(row.target, row.keyAttribute, row.keyValue, &results, &sem,
                                  row.wholeRange);
      std::vector<XElement*> seen;
      std::thread waiter([&] {
        sem.wait();
        seen = contents(results);
      });
      std::thread feeder([&] {
        for (const auto& element : feed.elements)
          describer.processElement(element.get());
        if (describer.isActive())
          describer.postSem();
      });
      feeder.join();
      waiter.join();
      EXPECT_EQ(describer.isActive(), row.completesAt < 0 ? 1 : 0);
      ASSERT_EQ(seen, expected) << "round " << round;
    }
  }
}

// Once the describer posts it touches nothing of its own: the released
// thread may delete the describer, the sequence and the semaphore at once
// while the feeding thread is still returning from the call that posted.
TEST(XElementDescriber, TheReleasedThreadMayDeleteEverythingAtOnce) {
  for (const Row& row : rows) {
    if (row.completesAt < 0)
      continue;
    SCOPED_TRACE(row.label);
    Feed feed(row.feed);
    const std::vector<XElement*> expected = feed.at(row.collected);
    for (int round = 0; round < 300; ++round) {
      auto results = std::make_unique<ElementSequence>();
      auto sem = std::make_unique<XEventSem>();
      auto describer = std::make_unique<XElementDescriber>(
          row.target, row.keyAttribute, row.keyValue, results.get(), sem.get(), row.wholeRange);
      XElementDescriber* fed = describer.get();
      std::vector<XElement*> seen;
      std::thread waiter([&] {
        sem->wait();
        seen = contents(*results);
        describer.reset();
        results.reset();
        sem.reset();
      });
      std::thread feeder([&] {
        for (int call = 0; call <= row.completesAt; ++call)
          fed->processElement(feed.elements[call].get());
      });
      feeder.join();
      waiter.join();
      ASSERT_EQ(seen, expected) << "round " << round;
    }
  }
}

} // namespace
