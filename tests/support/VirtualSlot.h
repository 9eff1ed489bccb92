// SPDX-License-Identifier: MIT
// The place of a virtual operation in its class's virtual table. Hosts call
// virtual operations by that place, so tests pin it. Under the Itanium C++
// ABI a pointer to a virtual member holds 1 + its byte offset in the table.
#ifndef SCRPANEL_TESTS_VIRTUALSLOT_H
#define SCRPANEL_TESTS_VIRTUALSLOT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace scrpanel::testing {

template <typename Member> std::ptrdiff_t slotOf(Member member) {
  static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "Itanium member pointer");
  std::ptrdiff_t word;
  std::memcpy(&word, &member, sizeof word);
  EXPECT_EQ(word % static_cast<std::ptrdiff_t>(sizeof(void*)), 1) << "not virtual";
  return (word - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

} // namespace scrpanel::testing

#endif
