// SPDX-License-Identifier: MIT
// IRange: two signed 32-bit bounds, lower and upper, in no enforced order.
#ifndef SCRPANEL_PLATFORM_IRANGE_H
#define SCRPANEL_PLATFORM_IRANGE_H

#include "scrpanel/Export.h"

#include <cstdint>

class IRange {
public:
  constexpr IRange(std::int32_t lower = 0, std::int32_t upper = 0) noexcept
      : lower_(lower), upper_(upper) {}
  constexpr std::int32_t lowerBound() const noexcept { return lower_; }
  constexpr std::int32_t upperBound() const noexcept { return upper_; }
  void setLowerBound(std::int32_t lower) noexcept { lower_ = lower; }
  void setUpperBound(std::int32_t upper) noexcept { upper_ = upper; }

private:
  std::int32_t lower_;
  std::int32_t upper_;
};

#endif
