// SPDX-License-Identifier: MIT
// A finding's line as lint and run write it: "FILE:LINE:COLUMN: error:
// MESSAGE", the message's bytes shown as visibleText shows them wherever in
// the message they stand.
#include "CommandSupport.h"
#include "PanelRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scrpanel::tools::appendShownFinding;
using scrpanel::tools::formatFinding;
using scrpanel::tools::RuleFinding;
using scrpanel::tools::Severity;
using scrpanel::tools::visibleText;

TEST(FindingLine, ShowsEveryByteOfTheMessageAsVisibleTextDoes) {
  // The bytes at the edges of printable ASCII, and those past it.
  const std::string bytes[] = {
      std::string(1, '\0'), "\x1f",     " ",      "~", "\x7f", "\x80", "\xff",
      "\xc2\x9b",           "\xc3\xa9", "\x1b[2J"};
  for (const std::string& byte : bytes)
    // Every place in the words of eight bytes that a message is looked at in,
    // and in the bytes after the last whole word.
    for (std::size_t before = 0; before <= 17; ++before) {
      const std::string message = std::string(before, 'a') + byte + "bcdefghijk";
      const RuleFinding finding{{12, 345}, Severity::warning, message};
      EXPECT_EQ(formatFinding("f.SCR", finding), "f.SCR:12:345: warning: " + visibleText(message))
          << "byte " << visibleText(byte) << " after " << before;
    }
}

TEST(FindingLine, AppendsLinesOneAfterAnother) {
  std::string report = "start\n";
  appendShownFinding(&report, "a\\x1b.SCR", {{1, 2}, Severity::error, "plain text"});
  appendShownFinding(&report, "", {{30, 4}, Severity::warning, "tab\there"});
  appendShownFinding(&report, "b.SCR", {{5, 6}, Severity::warning, ""});
  EXPECT_EQ(report, "start\n"
                    "a\\x1b.SCR:1:2: error: plain text\n"
                    ":30:4: warning: tab\\x09here\n"
                    "b.SCR:5:6: warning: \n");
}

} // namespace
