// SPDX-License-Identifier: MIT
#include "scrpanel/platform/IGMap.h"

// Out of line so that the exception's type information lives in the library
// once and a host can catch it.
ICursorInvalidException::~ICursorInvalidException() = default;
