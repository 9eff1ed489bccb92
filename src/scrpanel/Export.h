// SPDX-License-Identifier: MIT
// The one export macro of the library. Everything is built with hidden
// visibility; only declarations that carry SCRPANEL_API reach a host.
#ifndef SCRPANEL_EXPORT_H
#define SCRPANEL_EXPORT_H

// Every public header includes this one, so the check stands here once.
#if __cplusplus < 201703L
#error "scrpanel needs C++17 or later"
#endif

#define SCRPANEL_API __attribute__((visibility("default")))

#endif
