// SPDX-License-Identifier: MIT
// Numbers in validator texts are read the same way whatever locale the host
// has set: strtod and strtoul in the C locale, so that "2.5" is two and a
// half under a German locale too.
#ifndef SCRPANEL_VALIDATE_CLOCALEINTERNAL_H
#define SCRPANEL_VALIDATE_CLOCALEINTERNAL_H

#include <locale.h>
#include <stdlib.h>

namespace scrpanel::detail {

inline locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

inline double strtodInC(const char* text) {
  return strtod_l(text, nullptr, cLocale());
}

inline unsigned long strtoulInC(const char* text) {
  return strtoul_l(text, nullptr, 10, cLocale());
}

} // namespace scrpanel::detail

#endif
