// SPDX-License-Identifier: MIT
// Running out of memory while reading: readPanelFile answers it with what it
// had read, parseSgmlFile lets std::bad_alloc through as designed. This test
// program's operator new refuses large blocks while a test asks it to.
#include "scrpanel/markup/Reader.h"
#include "scrpanel/markup/TagScanInternal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

std::atomic<std::size_t> largestAllowed{static_cast<std::size_t>(-1)};

[[gnu::noinline]] void* allocate(std::size_t size) {
  if (size > largestAllowed.load(std::memory_order_relaxed))
    throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size))
    return block;
  throw std::bad_alloc();
}

[[gnu::noinline]] void release(void* block) noexcept {
  std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* block) noexcept {
  release(block);
}
void operator delete[](void* block) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  release(block);
}

namespace {

using scrpanel::ReadOutcome;

class ReaderMemoryTest : public ::testing::Test {
protected:
  ReaderMemoryTest() {
    char pattern[] = "/tmp/scrpanel-memory-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    directory = pattern;
    // Two short lines, then a line of 4 MiB, which the reader's buffer
    // must grow to hold.
    path = directory + "/big.SCR";
    std::ofstream(path, std::ios::binary) << "<a>\n<b>\n<c>" << std::string(4 << 20, 'x') << "\n";
  }
  ~ReaderMemoryTest() override {
    largestAllowed = static_cast<std::size_t>(-1);
    for (XElement* element : elements)
      delete element;
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }

  std::string directory;
  std::string path;
  VariableMap variables;
  ElementSequence elements;
};

// A line buffer of 1 MiB, with the bytes the reader keeps behind it for the
// tag scan's widest step, is the largest block allowed.
constexpr std::size_t mebibyteBuffer = (1 << 20) + scrpanel::detail::scan::readableBehind;

TEST_F(ReaderMemoryTest, OutOfMemoryIsAnOutcomeWithTheBytesRead) {
  largestAllowed = mebibyteBuffer;
  scrpanel::ReadResult result = scrpanel::readPanelFile(IString(path), &elements, &variables);
  largestAllowed = static_cast<std::size_t>(-1);
  EXPECT_EQ(result.outcome, ReadOutcome::outOfMemory);
  EXPECT_EQ(result.description(), IString("out of memory"));
  EXPECT_EQ(result.openedName, IString(path));
  // The first two lines, then the buffer grown to 1 MiB and full of the
  // third, which it could not grow further to hold.
  EXPECT_EQ(result.bytesRead, 8u + (1u << 20));
  EXPECT_EQ(result.line, 3u);
  // What was finished before stays (b is finished only by the "<" of c);
  // nothing leaks (the sanitizer builds).
  EXPECT_EQ(result.elementsAppended, 1u);
  EXPECT_EQ(elements.numberOfElements(), 1u);
}

TEST_F(ReaderMemoryTest, TheDesignedReaderLetsTheFailureThrough) {
  largestAllowed = mebibyteBuffer;
  EXPECT_THROW(parseSgmlFile(IString(path), &elements, &variables), std::bad_alloc);
  largestAllowed = static_cast<std::size_t>(-1);
  EXPECT_EQ(elements.numberOfElements(), 1u);
}

} // namespace
