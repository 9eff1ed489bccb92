// SPDX-License-Identifier: MIT
// A fixture for tests that measure or draw text in the terminal's character
// widths: a UTF-8 locale and the program's UTF-8 text for each test, put
// back also when a test stops at a failed assertion.
#ifndef SCRPANEL_TESTS_TOOLS_RUN_UTF8TEXT_H
#define SCRPANEL_TESTS_TOOLS_RUN_UTF8TEXT_H

#include "TextUnits.h"

#include <gtest/gtest.h>

#include <clocale>

class Utf8Text : public testing::Test {
protected:
  void SetUp() override {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
      GTEST_SKIP() << "no C.UTF-8 locale";
    scrpanel::tools::setUtf8Text(true);
  }
  void TearDown() override {
    scrpanel::tools::setUtf8Text(false);
    std::setlocale(LC_CTYPE, "C");
  }
};

#endif
