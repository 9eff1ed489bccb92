// SPDX-License-Identifier: MIT
// IDoubleRange: a closed range of doubles, the value range of the numeric
// and TCP/IP validators.
//
// IDataValidator: the base of the keystroke validators. For each key in an
// entry field the host asks dataIsValid; the validator forms the text the
// field would hold after the key, judges it against a character set and a
// length range, and writes it into the host's string only when it accepts.
// Results are 1 (accept) or 0 (refuse, the host's string unchanged).
//
// Selections are 0-based character offsets into the text, compared as
// unsigned numbers. The two offsets may come in either order: the selection
// is the range between them. The first offset may lie up to
// selectionOvershoot characters beyond the end of the text; the gap is then
// filled with blanks. A selection that starts further out is refused by
// dataIsValid (the password validator, which refuses nothing, types at the
// end instead), and findSubStrings and updatedData treat it as the cursor
// at the end of the text, so that no key costs memory in proportion to it.
// The second offset may lie anywhere beyond the end: it means "to the end".
//
// Virtual slots, hosts rely on their order: dataIsValid is the first; the
// numeric validators add dataIsInRange and updateValidRange as the second
// and third. No destructor is virtual, since one would take the second
// slot: destroy a validator through its own class, never through a pointer
// to one of its bases.
#ifndef SCRPANEL_VALIDATE_IDATAVALIDATOR_H
#define SCRPANEL_VALIDATE_IDATAVALIDATOR_H

#include "scrpanel/Export.h"
#include "scrpanel/platform/IEvents.h"
#include "scrpanel/platform/IRange.h"
#include "scrpanel/platform/IString.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class SCRPANEL_API IDoubleRange {
public:
  // No check of the order: a lower bound above the upper one includes nothing.
  IDoubleRange(double lower, double upper) noexcept : lowerBound(lower), upperBound(upper) {}
  IDoubleRange(IRange range) noexcept
      : lowerBound(range.lowerBound()), upperBound(range.upperBound()) {}

  // 1 when lowerBound <= value <= upperBound, else 0; a NaN is never included.
  int includes(double value) const noexcept {
    return lowerBound <= value && value <= upperBound ? 1 : 0;
  }
  void setLowerBound(double value) noexcept { lowerBound = value; }
  void setUpperBound(double value) noexcept { upperBound = value; }
  double lower() const noexcept { return lowerBound; }
  double upper() const noexcept { return upperBound; }

private:
  double lowerBound;
  double upperBound;
};

class SCRPANEL_API IDataValidator {
public:
  // How far beyond the end of the text the first offset of a selection may
  // lie; a field's text handed over without its trailing blanks stays
  // editable, while an absurd offset is refused without padding to it.
  static constexpr std::uint32_t selectionOvershoot = 256;

  // An empty character set lets every character pass. sizeRange holds the
  // minimum and maximum length, compared with a text's length as unsigned
  // 32-bit numbers (a maximum of -1 means no limit).
  IDataValidator(IString validCharacters, IRange sizeRange);

  // First slot. Judges one key: 1 accepts it and writes the new text into
  // *text; 0 refuses it and leaves *text exactly as it was. A nonzero strict
  // judges a finished entry, so the minimum length applies too.
  virtual int dataIsValid(IString* text, IKeyboardEvent& event, int strict, IRange selection);

  IString validCharacters() const { return validChars; }
  // Takes effect at the next key.
  void setValidCharacters(IString characters) { validChars = std::move(characters); }

  // 1 when the text is no longer than the maximum and, under a nonzero
  // strict, no shorter than the minimum; else 0.
  int sizeIsValid(IString text, int strict) const { return lengthIsValid(text.length(), strict); }

  // Splits *text at the selection into the characters before it (*left,
  // padded with blanks when the selection starts beyond the end) and after
  // it (*right); without a selection, Backspace shortens *left and Delete
  // *right by one character. *text is only read.
  void findSubStrings(IString* text, IString* left, IString* right, IKeyboardEvent& event,
                      IRange selection) const;
  // The text the field would hold after the key: a typed character replaces
  // the selection, an editing or navigation key (a keypad one too, with or
  // without its virtual key) removes it, and any other event with neither a
  // character nor a virtual key gives the empty text. *text is only read.
  IString updatedData(IString* text, IKeyboardEvent& event, IRange selection) const;

protected:
  // The steps that open every judgement: the new text of the key goes into
  // *newText, and the answer is 1 when the selection lies within reach and
  // the new text's length is valid. Otherwise it is 0, and *newText is only
  // filled when the selection was within reach.
  int newTextHasValidSize(IString* text, IKeyboardEvent& event, int strict, IRange selection,
                          IString* newText) const;
  // 1 when every character of text occurs in the character set. An empty
  // text passes; with an empty set nothing else does.
  int holdsOnlyValidCharacters(const IString& text) const;
  // 1 when the character set is empty, so that every character passes.
  int acceptsAnyCharacter() const noexcept { return validChars.length() == 0 ? 1 : 0; }
  // The length check on a length alone.
  int lengthIsValid(std::size_t length, int strict) const noexcept;
  std::uint32_t maximumLength() const noexcept {
    return static_cast<std::uint32_t>(sizeRange.upperBound());
  }

private:
  IString validChars;
  IRange sizeRange;
};

#endif
