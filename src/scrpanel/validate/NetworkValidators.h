// SPDX-License-Identifier: MIT
// Validators for fields that hold network names: TCP/IP addresses in
// dotted-decimal notation and SNA names. Their character sets can be
// replaced; their length and value ranges are fixed.
#ifndef SCRPANEL_VALIDATE_NETWORKVALIDATORS_H
#define SCRPANEL_VALIDATE_NETWORKVALIDATORS_H

#include "scrpanel/Export.h"
#include "scrpanel/validate/IDataValidator.h"

// Up to four decimal numbers from 0 to 255 separated by dots, 7 to 15
// characters. The count of numbers is not checked beyond the limit of three
// dots, so "10.20.30" passes under strict.
class SCRPANEL_API ITcpipDataValidator : public IDataValidator {
public:
  ITcpipDataValidator();

  // First slot. Besides length and characters: at most three dots, none first
  // and no two in a row, every number in 0 to 255 (read in base 10, so a
  // leading zero is no octal prefix). A text ending in a dot, or empty, is
  // refused under a nonzero strict only. An empty character set accepts
  // every text of valid length.
  int dataIsValid(IString* text, IKeyboardEvent& event, int strict, IRange selection) override;

private:
  int isDottedAddress(const IString& text, int strict) const;

  IDoubleRange validRange;
};

// One to eight letters (of either case, kept as typed), digits and @ # $,
// not starting with a digit.
class SCRPANEL_API ISnaDataValidator : public IDataValidator {
public:
  ISnaDataValidator();

  // First slot. An empty character set refuses every text but the empty one.
  int dataIsValid(IString* text, IKeyboardEvent& event, int strict, IRange selection) override;

private:
  IDoubleRange validRange; // both bounds 0; nothing reads it
};

#endif
