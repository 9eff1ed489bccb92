// SPDX-License-Identifier: MIT
// XAttribute: one name=value pair of a tag. The name is always stored in
// lower case (A to Z only, nothing trimmed); the value is kept as given.
// AttributeMap: an element's attributes, at most one per name, walked in
// ascending byte order of the names. Like every IGMap it keeps them in one
// block: a pointer or reference to an attribute in it stays valid only until
// the next add or remove on that map.
#ifndef SCRPANEL_MODEL_XATTRIBUTE_H
#define SCRPANEL_MODEL_XATTRIBUTE_H

#include "scrpanel/Export.h"
#include "scrpanel/platform/IGMap.h"
#include "scrpanel/platform/IString.h"

#include <iosfwd>
#include <string_view>
#include <type_traits>
#include <utility>

namespace scrpanel::detail {
// A name known to be in lower case already, so that an attribute can be
// made from it without converting it again.
struct LowerCaseName {
  PaddedBytes bytes;
};
} // namespace scrpanel::detail

class SCRPANEL_API XAttribute {
public:
  XAttribute() = default;
  explicit XAttribute(IString name) : attributeName(std::move(name.lowerCase())) {}
  XAttribute(IString name, IString value)
      : attributeName(std::move(name.lowerCase())), attributeText(std::move(value)) {}
  // Name and value copied from the bytes given, the name as it is.
  XAttribute(scrpanel::detail::LowerCaseName name, scrpanel::detail::PaddedBytes value)
      : attributeName(name.bytes), attributeText(value) {}

  void setAttributeName(IString name);
  void setAttributeValue(IString value) { attributeText = std::move(value); }
  // Appends one blank and the text, the blank also when the value is empty.
  void addToAttributeValue(IString text);
  // Name and value become "".
  void clearValues() noexcept;
  IString attributeValue() const { return attributeText; }
  // The value as stored, without a copy; valid while the attribute is. An
  // attribute held in a map (an element's) may move when another is added to
  // or removed from that map: the reference, like a pointer to the attribute,
  // is then no longer valid. Copy the value to keep it.
  const IString& value() const noexcept { return attributeText; }
  // The name as stored, in lower case: the attribute's key in a map. The
  // same holds for it as for value().
  const IString& name() const noexcept { return attributeName; }

  // Starts a new line, then the attribute; leaves its own line open.
  void writeDebugInfo(std::ofstream* output);

private:
  template <typename Element, typename Key> friend class KeyOpsAttributeMap;

  IString attributeName;
  IString attributeText;
};

// Keys of an AttributeMap: an attribute's name, ordered byte by byte.
template <typename Element, typename Key> class KeyOpsAttributeMap {
public:
  static const Key& key(const Element& attribute) noexcept { return attribute.attributeName; }
  static int compareKeys(const Key& a, const Key& b) noexcept { return a.compare(b); }
};

// Two strings, each of which keeps no pointer to itself: an attribute may
// move as its bytes.
template <> struct scrpanel::detail::MovedAsBytes<XAttribute> : std::true_type {};

using AttributeMap = IGMap<XAttribute, IString, KeyOpsAttributeMap<XAttribute, IString>>;

#endif
