// SPDX-License-Identifier: MIT
// Inside the library: whether a window object still lives at an address,
// told without following the pointer, for callers that are handed a window
// which may have been deleted (a canvas that went before its elements).
#ifndef SCRPANEL_PLATFORM_WINDOWREGISTRYINTERNAL_H
#define SCRPANEL_PLATFORM_WINDOWREGISTRYINTERNAL_H

class IWindow;

namespace scrpanel::detail {

// The window object at `window` while it is alive (constructed and not yet
// deleted, whether or not its system window still exists); null otherwise.
// Only the address is compared.
IWindow* liveWindow(const IWindow* window) noexcept;

} // namespace scrpanel::detail

#endif
