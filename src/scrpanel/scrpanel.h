// SPDX-License-Identifier: MIT
// The whole public interface of scrpanel.
#ifndef SCRPANEL_SCRPANEL_H
#define SCRPANEL_SCRPANEL_H

// First: it stops a compiler older than C++17 with one plain error.
#include "scrpanel/Export.h"

#include "scrpanel/version.h"

#include "scrpanel/platform/IEvents.h"
#include "scrpanel/platform/IGMap.h"
#include "scrpanel/platform/IMultiCellCanvas.h"
#include "scrpanel/platform/IRange.h"
#include "scrpanel/platform/ISequence.h"
#include "scrpanel/platform/IStaticText.h"
#include "scrpanel/platform/IString.h"
#include "scrpanel/platform/IWindow.h"

#include "scrpanel/model/PanelTree.h"
#include "scrpanel/model/XAttribute.h"
#include "scrpanel/model/XCompoundElement.h"
#include "scrpanel/model/XElement.h"
#include "scrpanel/model/XVariable.h"

#include "scrpanel/markup/Reader.h"
#include "scrpanel/markup/ReaderObserver.h"
#include "scrpanel/markup/RexxBridge.h"
#include "scrpanel/markup/Symbols.h"
#include "scrpanel/markup/TagParser.h"

#include "scrpanel/validate/CharsetValidators.h"
#include "scrpanel/validate/IDataValidator.h"
#include "scrpanel/validate/NetworkValidators.h"
#include "scrpanel/validate/NumericValidators.h"
#include "scrpanel/validate/ValidatorFactory.h"

#include "scrpanel/diag/DebugDump.h"
#include "scrpanel/diag/XElementDescriber.h"
#include "scrpanel/diag/XEventSem.h"

#endif
