// SPDX-License-Identifier: MIT
// A selection far beyond the end of the text must cost nothing: no key may
// fill memory in proportion to it. The process's peak resident size is
// reset before the keys and read after them; padding a text out to a
// selection offset of two or four billion would raise it by gigabytes.
#include "scrpanel/validate/CharsetValidators.h"
#include "scrpanel/validate/IDataValidator.h"
#include "scrpanel/validate/NetworkValidators.h"
#include "scrpanel/validate/NumericValidators.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Resets the peak resident size to the current one; false where the
// kernel offers no way to.
bool resetPeakResidentSize() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  clearRefs.flush();
  return static_cast<bool>(clearRefs);
}

// The peak resident size in kB, or -1 when it cannot be read.
long peakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  return -1;
}

TEST(SelectionReach, FarSelectionsFillNoMemory) {
  IDataValidator anyText("", IRange(0, -1));
  IAlphabeticDataValidator alphabetic(IRange(0, -1));
  IIntegerDataValidator integer(IDoubleRange(0, 100));
  ITcpipDataValidator tcpip;
  ISnaDataValidator sna;
  IPasswordDataValidator password;
  IDataValidator* validators[] = {&anyText, &alphabetic, &integer, &tcpip, &sna, &password};
  const IRange selections[] = {{-1, -1}, {2000000000, 2000000000}, {-100, -50}};
  IKeyboardEvent keys[] = {IKeyboardEvent::forCharacter(nullptr, '3'),
                           IKeyboardEvent::forVirtualKey(nullptr, IKeyboardEvent::backSpace)};

  if (!resetPeakResidentSize() || peakResidentKilobytes() < 0)
    GTEST_SKIP() << "no peak resident size to watch";
  long before = peakResidentKilobytes();
  for (IDataValidator* validator : validators) {
    for (IRange selection : selections) {
      for (IKeyboardEvent& key : keys) {
        SCOPED_TRACE(testing::Message()
                     << selection.lowerBound() << ".." << selection.upperBound());
        IString text("12");
        int result = validator->dataIsValid(&text, key, 0, selection);
        if (validator == &password) {
          // Out of reach is the cursor at the end of the text.
          EXPECT_EQ(result, 1);
          EXPECT_EQ(text, key.isCharacter() ? "123" : "1");
        } else {
          EXPECT_EQ(result, 0);
          EXPECT_EQ(text, "12");
        }
      }
    }
  }
  EXPECT_LT(peakResidentKilobytes() - before, 256 * 1024);
}

} // namespace
