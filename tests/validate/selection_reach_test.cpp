// A selection far beyond the end of the text must cost nothing: no key may
// allocate in proportion to it. Every allocation of this program goes
// through the operator new below, which records the largest request made
// while a key is judged.
#include "KeyRows.h"

#include "scrpanel/validate/CharsetValidators.h"
#include "scrpanel/validate/IDataValidator.h"
#include "scrpanel/validate/NetworkValidators.h"
#include "scrpanel/validate/NumericValidators.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

bool watching = false;
std::size_t largestRequest = 0;

} // namespace

void* operator new(std::size_t size) {
  if (watching && size > largestRequest)
    largestRequest = size;
  if (void* block = std::malloc(size ? size : 1))
    return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

using namespace keys;

// The largest single allocation made while judging the key.
std::size_t largestAllocationOf(IDataValidator& validator, IString* text, IKeyboardEvent key,
                                IRange selection, int* result) {
  largestRequest = 0;
  watching = true;
  *result = validator.dataIsValid(text, key, 0, selection);
  watching = false;
  return largestRequest;
}

TEST(SelectionReach, FarSelectionsAllocateNothingInProportion) {
  IDataValidator anyText("", IRange(0, -1));
  IAlphabeticDataValidator alphabetic(IRange(0, -1));
  IIntegerDataValidator integer(IDoubleRange(0, 100));
  ITcpipDataValidator tcpip;
  ISnaDataValidator sna;
  IPasswordDataValidator password;
  IDataValidator* validators[] = {&anyText, &alphabetic, &integer, &tcpip, &sna, &password};
  const IRange selections[] = {{-1, -1}, {2000000000, 2000000000}, {-1, 0}, {-100, -50}};
  for (IDataValidator* validator : validators) {
    for (IRange selection : selections) {
      SCOPED_TRACE(testing::Message() << selection.lowerBound() << ".." << selection.upperBound());
      IString text("12");
      int result = -1;
      std::size_t largest = largestAllocationOf(*validator, &text, typed('3'), selection, &result);
      EXPECT_LT(largest, 1024u);
      bool outOfReach = selection.upperBound() != 0; // {-1, 0} selects everything
      if (validator == &password) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(text, outOfReach ? "123" : "3");
      } else if (outOfReach) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(text, "12");
      }
    }
  }
}

} // namespace
