// SPDX-License-Identifier: MIT
// The one export macro of the library. Everything is built with hidden
// visibility; only declarations that carry SCRPANEL_API reach a host.
#ifndef SCRPANEL_EXPORT_H
#define SCRPANEL_EXPORT_H

#define SCRPANEL_API __attribute__((visibility("default")))

#endif
