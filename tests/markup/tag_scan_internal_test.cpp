// SPDX-License-Identifier: MIT
// The search for the end of a tag and the masks it makes on the way, in
// each of its forms, and the search for a byte, against a byte-by-byte
// reading of the same bytes.
#include "scrpanel/markup/TagScanInternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using scrpanel::detail::ByteBlock;
using scrpanel::detail::TagMasks;
namespace scan = scrpanel::detail::scan;

struct Expected {
  std::size_t end;
  bool masked;
};

// What findTagEnd must answer: the first ">", masked when it lies where the
// masks reach.
Expected expectedOf(const std::string& text) {
  std::size_t end = text.find('>');
  if (end == std::string::npos)
    return {text.size(), false};
  return {end, end < 256};
}

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Every byte in front of the end has its classes in the masks, and every
// place from the end to the end of its block counts as white space.
void expectMasksOf(const std::string& text, std::size_t end, const TagMasks& masks) {
  for (std::size_t i = 0; i < (end + 63) / 64 * 64; ++i) {
    const ByteBlock& block = masks.blocks[i / 64];
    const unsigned bit = i % 64;
    const bool white = (block.white >> bit) & 1;
    if (i >= end) {
      EXPECT_TRUE(white) << "place " << i << " behind the end " << end;
      continue;
    }
    const char c = text[i];
    EXPECT_EQ(white, isWhite(c)) << "byte " << i;
    EXPECT_EQ((block.equals >> bit) & 1, std::uint64_t(c == '=')) << "byte " << i;
    EXPECT_EQ((block.quote >> bit) & 1, std::uint64_t(c == '"')) << "byte " << i;
    EXPECT_EQ((block.capital >> bit) & 1, std::uint64_t(c >= 'A' && c <= 'Z')) << "byte " << i;
  }
}

template <typename Scan> void expectScanOf(const std::string& text) {
  // The room behind holds ">" only: a step that read one of them as the end
  // of the tag would answer a place behind the text.
  std::string buffer = text + std::string(scan::readableBehind, '>');
  TagMasks masks;
  bool masked = false;
  const std::size_t end =
      scrpanel::detail::findTagEnd<Scan>(buffer.data(), text.size(), masks, masked);
  const Expected expected = expectedOf(text);
  ASSERT_EQ(end, expected.end) << "in a text of " << text.size() << " bytes";
  ASSERT_EQ(masked, expected.masked) << "in a text of " << text.size() << " bytes";
  if (masked)
    expectMasksOf(text, end, masks);
}

// Texts of every length up to past the masked bytes, of bytes from every
// class and their neighbours, with the ">" nowhere, first, last or at the
// edges of the steps and blocks.
std::vector<std::string> texts() {
  static const char alphabet[] = {' ', '\t', '\n', '\v', '\f', '\r',   '\b',   '\x0e',
                                  '=', '"',  'A',  'M',  'Z',  '@',    '[',    'a',
                                  'z', '0',  '/',  '<',  '\0', '\x80', '\xc3', '\xff'};
  std::mt19937 random(20261224);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::vector<std::string> made;
  for (std::size_t length = 0; length <= 300; ++length) {
    for (int fill = 0; fill < 3; ++fill) {
      std::string text(length, ' ');
      for (char& c : text)
        c = alphabet[pick(random)];
      made.push_back(text);
      for (std::size_t at :
           {std::size_t(0), length - 1, std::size_t(15), std::size_t(16), std::size_t(31),
            std::size_t(32), std::size_t(63), std::size_t(64), std::size_t(127), std::size_t(128),
            std::size_t(255), std::size_t(256)}) {
        if (length == 0 || at >= length)
          continue;
        std::string closed = text;
        closed[at] = '>';
        made.push_back(closed);
      }
    }
  }
  return made;
}

template <typename Scan> void expectFindOf(const std::string& text, char wanted) {
  // Behind the text, the byte wanted only: a step that took one of them
  // would answer a place behind the text.
  std::string buffer = text + std::string(scan::readableBehind, wanted);
  const char* found = Scan::find(buffer.data(), text.size(), wanted);
  const std::size_t expected = text.find(wanted);
  if (expected == std::string::npos)
    ASSERT_EQ(found, nullptr) << "in a text of " << text.size() << " bytes";
  else
    ASSERT_EQ(found, buffer.data() + expected) << "in a text of " << text.size() << " bytes";
}

template <typename Scan> bool available() {
#if SCRPANEL_WIDE_SCAN
  if (std::is_same<Scan, scan::WideScan>::value)
    return scan::wideScanAvailable();
  if (std::is_same<Scan, scan::WidestScan>::value)
    return scan::widestScanAvailable();
#endif
  return true;
}

template <typename Scan> class TagScan : public ::testing::Test {
protected:
  void SetUp() override {
    if (!available<Scan>())
      GTEST_SKIP() << "the processor lacks the instructions of this scan";
  }
};

#if SCRPANEL_WIDE_SCAN
using Scans = ::testing::Types<scan::NarrowScan, scan::WideScan, scan::WidestScan>;
#else
using Scans = ::testing::Types<scan::NarrowScan>;
#endif
TYPED_TEST_SUITE(TagScan, Scans);

TYPED_TEST(TagScan, FindsTheEndOfATagAndMasksTheBytesInFront) {
  for (const std::string& text : texts())
    expectScanOf<TypeParam>(text);
}

TYPED_TEST(TagScan, FindsTheFirstOfAByte) {
  for (const std::string& text : texts())
    for (char wanted : {'>', '<', '\n', '\0'})
      expectFindOf<TypeParam>(text, wanted);
}

} // namespace
