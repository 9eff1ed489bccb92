// SPDX-License-Identifier: MIT
// XElement: what one tag of a panel description becomes. Its name is the
// tag's first word, its attributes the tag's name=value pairs, its text what
// follows the tag in the file; that text is also the element's current value.
//
// Hosts derive their element kinds from XElement or XCompoundElement and
// override the virtual operations. The 32 of them keep a fixed order in the
// virtual table (hosts built against it rely on that); the destructor is
// declared after them so that it takes no place among them: its two entries
// follow them, in slots 32 and 33.
//
// Ownership: an element owns its strings and attributes and the list of its
// windows, not the windows (erase deletes those), and never its variable map.
// The labels draw makes are the exception once they are left behind: an
// element deleted without erase leaves them on the canvas, which deletes
// them when it goes, and deletes them itself when the canvas went first.
#ifndef SCRPANEL_MODEL_XELEMENT_H
#define SCRPANEL_MODEL_XELEMENT_H

#include "scrpanel/Export.h"
#include "scrpanel/model/XAttribute.h"
#include "scrpanel/model/XVariable.h"
#include "scrpanel/platform/ISequence.h"
#include "scrpanel/platform/IString.h"

#include <cstddef>
#include <iosfwd>
#include <new>

class IWindow;
class IMultiCellCanvas;
class IMouseClickEvent;
class IKeyboardEvent;
class IControlEvent;
class ICommandEvent;
class IMouseHandler;
class IKeyboardHandler;
class ISelectHandler;
class XElement;

namespace scrpanel::detail {
struct ElementAccess;
}

using ElementSequence = ISequence<XElement*>;
using WindowSequence = ISequence<IWindow*>;

class SCRPANEL_API XElement {
public:
  // Empty collections, name and text; flags and cell 0; no variable map.
  XElement() = default;
  // The same, bound to a variable map that the element never deletes.
  explicit XElement(VariableMap* map) noexcept : variables(map) {}
  XElement(const XElement&) = delete;
  XElement& operator=(const XElement&) = delete;

  // --- The virtual operations, in their fixed slot order ---------------

  // Slot 0. The tag parser and copyElementInfo set names only through here.
  virtual void setName(IString name);
  // Slots 1 and 2: the element's windows (a compound counts its subtree).
  virtual unsigned long totalWindows();
  virtual int containsWindowId(unsigned long windowId);
  // Slots 3 and 4: 1 when the attribute is there, else 0. The name is used
  // exactly as given (attribute names are stored in lower case). A plain
  // element ignores windowId; a compound uses it to pick the owning child.
  // When the attribute is there its value is copied into *value, unless value
  // is null; when it is missing, *value is left as it was.
  virtual int attributeExists(IString name, IString* value, unsigned long windowId);
  virtual int attributeExists(IString name, unsigned long windowId);
  // Slots 5 to 9: the current value and its binding to the variable named by
  // the `name` attribute. Each returns 1 whatever happens.
  virtual int getCurrentValue(IString* value);
  virtual int setCurrentValue(IString value);
  virtual int resetCurrentValue();
  virtual int saveCurrentValue();
  virtual int restoreCurrentValue();
  // Slot 10. Records the cell and, when the text is not empty after symbol
  // substitution, places a label for it. The second number is not used here.
  virtual void draw(IMultiCellCanvas* canvas, unsigned long windowId, unsigned long reserved,
                    unsigned long column, unsigned long row, unsigned long columnSpan,
                    unsigned long rowSpan);
  // Slot 11. Clears the element's cell and deletes its windows that are still
  // valid, and the labels draw made also when they are not; the window list
  // is empty afterwards. A canvas deleted already, or a null one, is not
  // touched: the windows go all the same.
  virtual void erase(IMultiCellCanvas* canvas);
  // Slots 12 and 13. enable leaves windows whose enabled state is locked
  // alone; disable reaches every window.
  virtual void enable(int flag);
  virtual void disable();
  // The action codes of doAction: enableAction enables, disableAction or any
  // other code disables.
  static constexpr unsigned long enableAction = 0x501;
  static constexpr unsigned long disableAction = 0x502;
  // Slot 14. Enables (enableAction) or disables (any other action) the
  // element when its attribute `name` has exactly the value `value`.
  virtual void doAction(unsigned long action, IString name, IString value);
  // Slots 15 to 17: the stored flags, as set.
  virtual int needsSelectHandling();
  virtual int needsKeyboardHandling();
  virtual int needsMouseClickHandling();
  // Slots 18 to 23: nothing here; host element kinds register handlers.
  virtual void setupSelectHandler(ISelectHandler* handler);
  virtual void setupKeyboardHandler(IKeyboardHandler* handler);
  virtual void setupMouseClickHandler(IMouseHandler* handler);
  virtual void removeSelectHandler(ISelectHandler* handler);
  virtual void removeKeyboardHandler(IKeyboardHandler* handler);
  virtual void removeMouseClickHandler(IMouseHandler* handler);
  // Slots 24 to 27: non-zero when the event was handled; here 0.
  virtual int processCommandEvent(ICommandEvent& event);
  virtual int processKeyboardEvent(IKeyboardEvent& event);
  virtual int processMouseClickEvent(IMouseClickEvent& event);
  virtual int processSelectEvent(IControlEvent& event, int detail);
  // Slots 28 and 29: 0 here; for host kinds whose window takes the focus or
  // can be the default.
  virtual int setFocus();
  virtual int setDefault();
  // Slot 30. 1 when the element has a `required` attribute and an empty value.
  virtual int hasBlankRequiredFields();
  // Slot 31. Writes the element as tag-shaped text.
  virtual void writeDebugInfo(std::ofstream* output);

  virtual ~XElement();

  // Elements come from the library's block pools (platform/BlockPool.h),
  // slabs with a cache per thread: a panel file turns into millions of them,
  // and one heap block each costs both time and memory. Kinds too large for
  // the pools go to the ordinary heap. delete also takes an element made
  // with ::new. Safe on any thread.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
  // A kind aligned more strictly than ::new aligns by itself (alignas(128),
  // say) comes from the ordinary heap at its alignment.
  static void* operator new(std::size_t size, std::align_val_t alignment);
  static void operator delete(void* block, std::size_t size, std::align_val_t alignment) noexcept;

  // --- Name, text, flags and cell ----------------------------------------

  IString name() const { return elementName; }
  void setText(IString text) { elementText = std::move(text); }
  IString text() const { return elementText; }
  // Appends one blank (only when the text is not empty) and then the text.
  void addText(IString text);

  void setIsEndingElement(int ending) noexcept { endingFlag = ending; }
  int isEndingElement() const noexcept { return endingFlag; }
  void setNeedsSelectHandling(int needs) noexcept { selectFlag = needs; }
  void setNeedsKeyboardHandling(int needs) noexcept { keyboardFlag = needs; }
  void setNeedsMouseClickHandling(int needs) noexcept { mouseClickFlag = needs; }
  void setStartingRow(unsigned long row) noexcept { startRow = row; }
  unsigned long startingRow() const noexcept { return startRow; }
  void setStartingColumn(unsigned long column) noexcept { startColumn = column; }
  unsigned long startingColumn() const noexcept { return startColumn; }
  void setVariableMap(VariableMap* map) noexcept { variables = map; }
  VariableMap* variableMap() const noexcept { return variables; }

  // --- Attributes ---------------------------------------------------------

  // The element's own map, to walk or change directly. A pointer or reference
  // to an attribute in it (from find, elementAt or a walk) stays valid until
  // an attribute is next added to or removed from the element, by any of the
  // operations below or through the map, which may move all of them.
  AttributeMap* allAttributes() noexcept { return &attributes; }
  // Stores a copy, replacing an attribute of that name, then clears *attribute.
  // One of this element's own attributes, found and given back, stays as it
  // is. Returns 1.
  int addOrReplaceAttribute(XAttribute* attribute);
  // The same; the caller's object is not touched. Returns 1.
  int addOrReplaceAttribute(XAttribute attribute);
  // Only adds, never replaces, unlike the two forms above: adds name
  // (lower-cased) and value when no attribute of that name is there and
  // answers 1; otherwise answers 0 and the attribute there keeps its value.
  int addOrReplaceAttribute(IString name, IString value);
  // Non-zero when an attribute was removed, 0 when there was none.
  int removeAttribute(IString name);
  // Adds or replaces every attribute of source; source must not be our own map.
  void copyAttributes(AttributeMap* source);

  // --- Whole element --------------------------------------------------------

  // Name (through setName), text, ending flag, attributes (merged) and
  // variable map; windows, handling flags and cell stay.
  void copyElementInfo(XElement* source);
  // Attributes, name, text, ending flag and cell back to their initial
  // values; windows, handling flags and variable map stay.
  void clearAllData();

  // Appends a window that the host made for this element. The element deletes
  // it only in erase.
  void addWindow(IWindow* window);

protected:
  friend struct scrpanel::detail::ElementAccess;

  WindowSequence windows{100};
  VariableMap* variables = nullptr;
  IString elementName;
  AttributeMap attributes{100};
  IString elementText;
  int endingFlag = 0;
  int selectFlag = 0;
  int keyboardFlag = 0;
  int mouseClickFlag = 0;
  unsigned long startRow = 0;
  unsigned long startColumn = 0;
};

#endif
