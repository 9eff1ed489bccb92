// SPDX-License-Identifier: MIT
// Where XElement's own operator new and delete get their memory: blocks of
// exactly sizeof(XElement) come from slabs, through a cache of free slots per
// thread; any other size (a host kind with members of its own) from the
// ordinary heap. Deleting looks at the address, not the size, so that an
// element made with ::new may be deleted with delete. Safe on any thread.
// Under AddressSanitizer or valgrind every element is a heap block of its
// own, so that leak and double-delete reports stay exact.
#ifndef SCRPANEL_MODEL_ELEMENTSLABSINTERNAL_H
#define SCRPANEL_MODEL_ELEMENTSLABSINTERNAL_H

#include <cstddef>

namespace scrpanel::detail {

void* allocateElement(std::size_t size);
void releaseElement(void* block, std::size_t size) noexcept;

} // namespace scrpanel::detail

#endif
