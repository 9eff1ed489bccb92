// SPDX-License-Identifier: MIT
// holdsSymbols, which spares a text without '%' or '&' the symbol scan and
// the substitution: it must find either byte wherever it stands, and take
// no neighbour of theirs for one.
#include "TextUnits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scrpanel::tools::holdsSymbols;

TEST(HoldsSymbols, FindsEitherByteAtEveryPlace) {
  struct Row {
    std::string byte;
    bool symbol;
  } rows[] = {
      {"%", true},
      {"&", true},
      {"$", false},
      {"'", false},
      {"\xa5", false},
      {"\xa6", false},
      {std::string(1, '\0'), false},
      {"\xff", false},
  };
  for (const Row& row : rows)
    // Every place in the words of eight bytes that the text is looked at
    // in, and in the bytes after the last whole word; before a byte 0x01
    // and after a NUL, where a borrow between bytes would show.
    for (std::size_t before = 0; before <= 17; ++before)
      for (std::size_t after : {0, 1, 9}) {
        std::string text = std::string(before, 'a') + row.byte + std::string(after, '\x01');
        if (before > 0)
          text[before - 1] = '\0';
        EXPECT_EQ(holdsSymbols(text), row.symbol)
            << "byte " << int(static_cast<unsigned char>(row.byte[0])) << " after " << before
            << " before " << after;
      }
  EXPECT_FALSE(holdsSymbols(""));
  EXPECT_FALSE(holdsSymbols("plain words of a label, longer than a word"));
}

} // namespace
