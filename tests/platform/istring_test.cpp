// SPDX-License-Identifier: MIT
#include "scrpanel/platform/IString.h"
#include "support/GermanLocale.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

using namespace std::string_literals;

// Checks IString by setting its results beside std::string and std::string_view values built from
// the same bytes. bytes() passes an explicit length, so NUL bytes inside the text survive where a
// plain character pointer would end at the first one. Larger tests loop over lengths or tables of
// rows, and SCOPED_TRACE names the row that failed. The tests share no state;
// expectFixedWhiteSpace() alone is run by two of them, once as the process stands and once while a
// GermanLocale object holds the locale switched.
IString bytes(const std::string& s) {
  return IString(s.data(), s.size());
}

TEST(IString, HoldsAnyByteAcrossTheInlineAndHeapForms) {
  // 15 characters is the inline capacity, so 15 and 16 stand on either side of the change to the
  // heap.
  for (std::size_t length : {0u,  1u,  2u,  3u,  4u,  5u,  6u,  7u,  8u,   9u,
                             10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 100u, 5000u}) {
    SCOPED_TRACE(length);
    std::string source(length, 'x');
    // 37 is odd, so 256 successive values of i give every byte once. i = 0 gives NUL, i = 4 gives
    // 148, and i = 7 gives 259, which wraps to 3.
    for (std::size_t i = 0; i < length; ++i)
      source[i] = static_cast<char>(i * 37); // NUL and bytes above 127 included
    IString text = bytes(source);
    EXPECT_EQ(text.length(), length);
    EXPECT_EQ(text.view(), source);
    // view() ends at the length, so the terminator needs a check of its own.
    EXPECT_EQ(text.c_str()[length], '\0');

    IString copy = text;
    EXPECT_EQ(copy, text);
    IString moved = std::move(copy);
    EXPECT_EQ(moved, text);
    EXPECT_EQ(copy.length(), 0u); // NOLINT: a moved-from string is empty

    // Doubling also crosses between the forms: 7 characters become 14 and stay inline, 8 become 16
    // and need the heap.
    IString grown = text;
    grown += text;
    EXPECT_EQ(grown.view(), source + source);
  }
}

// The reader's construction from bytes with room behind them reads that
// room too: nothing of it may end up in the string, which must be the very
// object the ordinary construction makes.
TEST(IString, MadeFromPaddedBytesKeepsNothingOfTheRoomBehind) {
  constexpr std::size_t room = scrpanel::detail::PaddedBytes::readable;
  for (std::size_t length = 0; length <= 20; ++length) {
    SCOPED_TRACE(length);
    // 0xff is neither a letter used below nor the terminator, so a byte kept from the room shows
    // up in the view, at the end or in the raw comparison.
    std::string buffer(length + room, '\xff');
    for (std::size_t i = 0; i < length; ++i)
      buffer[i] = static_cast<char>('a' + i);
    const IString padded(scrpanel::detail::PaddedBytes{buffer.data(), length});
    const IString plain(buffer.data(), length);
    EXPECT_EQ(padded.view(), buffer.substr(0, length));
    EXPECT_EQ(padded.c_str()[length], '\0');
    // Below this size the characters lie in the object itself, so the raw comparison covers its
    // unused bytes too. A longer string has its characters elsewhere, and two equal strings need
    // not have equal object bytes.
    if (length < sizeof(IString)) {
      EXPECT_EQ(std::memcmp(&padded, &plain, sizeof(IString)), 0);
    }
  }
  // With length 0 the pointer may be null, so nothing may be read through it. The result has to
  // match a default-made string in every byte of the object.
  const IString none(scrpanel::detail::PaddedBytes{nullptr, 0});
  const IString empty;
  EXPECT_EQ(std::memcmp(&none, &empty, sizeof(IString)), 0);
}

// Strings that grow side by side a byte at a time, through every slot size
// of the pools into the heap: a capacity taken too large would write into a
// neighbour's characters.
TEST(IString, NeighboursGrowingByteByByteKeepTheirOwnCharacters) {
  std::vector<IString> texts(24);
  std::vector<std::string> expected(texts.size());
  for (std::size_t round = 0; round < 600; ++round) {
    // Each round adds one byte to every string before any gets its next, so all 24 reach a new
    // slot size together and are likely to lie side by side.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Within a round the 24 strings get different letters, as 24 is below 26: in round 0 string
      // 0 gets 'a' and string 1 gets 'b'. A write into a neighbour therefore changes its text
      // visibly.
      const char c = static_cast<char>('a' + (round + i) % 26);
      texts[i] += c;
      expected[i] += c;
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(texts[i].view(), expected[i]) << i;
    // Shrinking and refilling reuse the room the string has.
    texts[i].remove(10, 550);
    texts[i] += IString(std::string(300, 'z'));
    // std::string counts from 0, so 9 here is position 10 of remove(). Of 600 characters 50 stay,
    // and 300 more make 350, still below the room already held.
    expected[i].erase(9, 550);
    expected[i] += std::string(300, 'z');
    ASSERT_EQ(texts[i].view(), expected[i]) << i;
    ASSERT_EQ(texts[i].c_str()[expected[i].size()], '\0');
  }
}

TEST(IString, AppendingItsOwnCharactersWorksWhileItGrows) {
  IString text("abcdefghijklmno"); // exactly the inline capacity
  // The source "cde" lies inside the string itself. 15 + 3 = 18 characters no longer fit inline,
  // so the source must still be readable when the characters have moved to their new place.
  text.append(text.data() + 2, 3);
  EXPECT_EQ(text, "abcdefghijklmnocde");
  // The right side is made from the string it then replaces: four characters from position 2 of
  // "abcdefg..." are "bcde".
  text = text.subString(2, 4);
  EXPECT_EQ(text, "bcde");
  text = text; // self-assignment keeps the text
  EXPECT_EQ(text, "bcde");
}

TEST(IString, ConstructsFromTheThingsHostsPass) {
  // The cast selects the character pointer constructor; a null pointer counts as empty text.
  EXPECT_EQ(IString(static_cast<const char*>(nullptr)).length(), 0u);
  EXPECT_EQ(IString('x'), "x");
  EXPECT_EQ(IString("a\0b"s), bytes("a\0b"s));
  EXPECT_EQ(IString("abc").length(), 3u);
  EXPECT_EQ(IString("ab") + "cd" + IString('e'), "abcde");
  EXPECT_EQ("ab" + IString("cd"), "abcd");
}

TEST(IString, SubStringsCountFromOneAndPad) {
  IString text("abcdef");
  EXPECT_EQ(text.subString(3), "cdef");
  EXPECT_EQ(text.subString(7), "");
  EXPECT_EQ(text.subString(3, 2), "cd");
  // With a length given, the result has exactly that length: "ef" is all there is from position 5,
  // and two blanks fill it to 4. A start beyond the end gives padding alone, as the next line
  // shows.
  EXPECT_EQ(text.subString(5, 4), "ef  ");
  EXPECT_EQ(text.subString(9, 3, '*'), "***");
  EXPECT_EQ(text.subString(1, 0), "");
}

// start and the three expected answers count from 1, with 0 for not found. indexOf() takes needle
// as one piece of text, the other two take it as a set of characters.
struct SearchRow {
  const char* label;
  const char* text;
  const char* needle;
  std::size_t start;
  std::size_t indexOf, anyOf, anyBut;
};

TEST(IString, SearchesAnswerPositionsFromOneAndZeroForNotFound) {
  // In the second row the search starts at 2: "ab" is next found whole at 4, 'b' is in the set at
  // 2, and 'c' at 3 is the first character outside it. An empty needle is found nowhere, yet every
  // character lies outside the empty set, so anyBut is 1.
  const SearchRow rows[] = {
      {"found at start", "abcabc", "ab", 1, 1, 1, 3},
      {"found after start", "abcabc", "ab", 2, 4, 2, 3},
      {"not found", "abcabc", "x", 1, 0, 0, 1},
      {"start beyond end", "abc", "a", 9, 0, 0, 0},
      {"empty needle", "abc", "", 1, 0, 0, 1},
      {"empty text", "", "a", 1, 0, 0, 0},
  };
  for (const SearchRow& row : rows) {
    SCOPED_TRACE(row.label);
    IString text(row.text);
    EXPECT_EQ(text.indexOf(row.needle, row.start), row.indexOf);
    EXPECT_EQ(text.indexOfAnyOf(row.needle, row.start), row.anyOf);
    EXPECT_EQ(text.indexOfAnyBut(row.needle, row.start), row.anyBut);
  }
  EXPECT_EQ(IString("abcabc").lastIndexOf("bc"), 5u);
  EXPECT_EQ(IString("abcabc").lastIndexOf("x"), 0u);
  EXPECT_EQ(IString("a>b>").indexOf('>'), 2u);
  EXPECT_EQ(IString("a>b>").indexOf('>', 3), 4u);
  // The search goes on behind each match: "aa" is found at 1 and 3, not at 2.
  EXPECT_EQ(IString("aaaa").occurrencesOf("aa"), 2u); // without overlap
  EXPECT_EQ(IString("abc").occurrencesOf(""), 0u);
}

TEST(IString, WordsAreRunsOutsideWhiteSpace) {
  IString text("  one\ttwo \n three  ");
  EXPECT_EQ(text.numWords(), 3u);
  EXPECT_EQ(text.word(1), "one");
  EXPECT_EQ(text.word(2), "two");
  EXPECT_EQ(text.word(3), "three");
  // Words count from 1. A number past the last word, or 0, gives an empty string and no error.
  EXPECT_EQ(text.word(4), "");
  EXPECT_EQ(text.word(0), "");
  EXPECT_EQ(IString("   ").numWords(), 0u);
}

// White space is the same fixed class in every locale: blank, \t to \r.
// Bytes that some locales class as space (the no-break space 0xa0 of
// Latin-1, NEL 0x85, a lone byte of UTF-8) stay inside words.
void expectFixedWhiteSpace() {
  // Some literals are split because a hexadecimal escape takes in every hex digit that follows:
  // written in one piece, the b after \xa0 would become part of the escape.
  const struct {
    const char* label;
    std::string text;
    std::vector<std::string> words;
  } rows[] = {
      {"each of the six separates", "a b\tc\nd\ve\ff\rg", {"a", "b", "c", "d", "e", "f", "g"}},
      {"no-break space is no white space",
       "a\xa0"
       "b",
       {"a\xa0"
        "b"}},
      {"NEL is no white space",
       "a\x85"
       "b \x85",
       {"a\x85"
        "b",
        "\x85"}},
      {"UTF-8 no-break space stays",
       "Stra\xc3\x9f"
       "e\xc2\xa0"
       "1",
       {"Stra\xc3\x9f"
        "e\xc2\xa0"
        "1"}},
      {"NUL, 0x1c to 0x1f and DEL are no white space", "a\0b\x1c\x1f\x7f"s, {"a\0b\x1c\x1f\x7f"s}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    IString text = bytes(row.text);
    // A wrong count leaves only this helper; the test that called it goes on with its next
    // statement.
    ASSERT_EQ(text.numWords(), row.words.size());
    for (std::size_t i = 0; i < row.words.size(); ++i)
      EXPECT_EQ(text.word(i + 1).toStdString(), row.words[i]);
  }
}

TEST(IString, WhiteSpaceIsAFixedClass) {
  expectFixedWhiteSpace();
}

TEST(IString, WhiteSpaceIsAFixedClassUnderAGermanLocale) {
  // The object must live until the last check, since its destructor brings the previous locale
  // back. That happens on the skip as well, which returns from the test.
  scrpanel::test::GermanLocale german;
  if (!german.active())
    GTEST_SKIP() << german.whyNot();
  expectFixedWhiteSpace();
  IString text("  eins\tzwei  ");
  text.strip(); // blanks only, as ever
  EXPECT_EQ(text, "eins\tzwei");
}

TEST(IString, EditsInPlace) {
  EXPECT_EQ(IString("abcdef").remove(2, 3), "aef");
  // A count that reaches past the end is cut to what is there, and a start past the end removes
  // nothing.
  EXPECT_EQ(IString("abcdef").remove(5, 99), "abcd");
  EXPECT_EQ(IString("abc").remove(9, 1), "abc");

  EXPECT_EQ(IString("a.b.c").change(".", "--"), "a--b--c");
  // The third argument is where the search starts, the fourth how many changes are made at most.
  // From 3 on, the dot at 2 is passed over and the one at 4 goes; with 1 and 2 the third dot
  // stays.
  EXPECT_EQ(IString("a.b.c").change(".", "", 3), "a.bc");
  EXPECT_EQ(IString("a.b.c.d").change(".", "+", 1, 2), "a+b+c.d");
  EXPECT_EQ(IString("&amp;amp;").change("&amp;", "&"), "&amp;"); // no rescan
  EXPECT_EQ(IString("abc").change("", "x"), "abc");
  // The largest count means no limit in practice, and it must not overflow when the new length is
  // worked out: 3 characters become 6.
  EXPECT_EQ(IString("aaa").change("a", "aa", 1, UINT_MAX), "aaaaaa");

  // Without an argument only blanks go, so stripping at the end stops at the tab. Passing isspace,
  // as further down, takes tabs and line ends too.
  EXPECT_EQ(IString("  a b \t ").strip(), "a b \t");
  EXPECT_EQ(IString("  a  ").stripLeading(), "a  ");
  EXPECT_EQ(IString("  a  ").stripTrailing(), "  a");
  EXPECT_EQ(IString("xxaxx").strip("x"), "a");
  EXPECT_EQ(IString("xyaxy").stripTrailing("xy"), "xya");
  EXPECT_EQ(IString("\t a\r\n").stripTrailing(isspace), "\t a");
  EXPECT_EQ(IString("\t a\r\n").strip(isspace), "a");
  EXPECT_EQ(IString("   ").strip(), "");

  EXPECT_EQ(IString("Required ÄZ_9").lowerCase(), "required Äz_9");
}

// Every byte value at every place of a short and of a long text.
TEST(IString, LowerCasesExactlyAToZ) {
  for (std::size_t length : {1u, 7u, 8u, 15u, 16u, 40u}) {
    for (int value = 0; value < 256; ++value) {
      for (std::size_t at = 0; at < length; ++at) {
        // The neighbours are capitals that must all change, so a byte that disturbs the conversion
        // of those beside it is noticed.
        std::string source(length, 'Q');
        source[at] = static_cast<char>(value);
        std::string expected(length, 'q');
        // 'A' is 65 and becomes 97; 64 and 91, just outside the range, stay, as do all bytes above
        // 127.
        expected[at] =
            value >= 'A' && value <= 'Z' ? static_cast<char>(value + 32) : static_cast<char>(value);
        IString text = bytes(source);
        text.lowerCase();
        ASSERT_EQ(text.view(), expected)
            << "length " << length << ", byte " << value << " at " << at;
        ASSERT_EQ(text.c_str()[length], '\0');
      }
    }
  }
}

// Both results are decimal text: hexadecimal is what x2d() makes of text, binary what b2d() makes
// of the same text.
struct ConversionRow {
  const char* text;
  const char* hexadecimal;
  const char* binary;
};

TEST(IString, ConvertsHexadecimalAndBinaryDigitsToDecimal) {
  // "101" is 256 + 1 in base 16 and 4 + 1 in base 2. A digit outside the base makes the whole
  // result "0", as does empty text, so "0" alone does not tell an error from a zero. The 32 F's
  // are 2 to the power 128 less 1, more than a 64-bit integer holds.
  const ConversionRow rows[] = {
      {"0", "0", "0"},
      {"101", "257", "5"},
      {"FF", "255", "0"},
      {"ff", "255", "0"},
      {"00010", "16", "2"},
      {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "340282366920938463463374607431768211455", "0"},
      {"", "0", "0"},
      {"1g", "0", "0"},
  };
  for (const ConversionRow& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(IString(row.text).x2d(), row.hexadecimal);
    EXPECT_EQ(IString(row.text).b2d(), row.binary);
  }
}

TEST(IString, ComparesByteByByte) {
  EXPECT_EQ(IString("abc").compare("abc"), 0);
  EXPECT_EQ(IString("abd").compare("abc"), 1);
  EXPECT_EQ(IString("ab").compare("abc"), -1);
  EXPECT_EQ(IString("B").compare("a"), -1);   // case counts
  EXPECT_EQ(IString("\xe9").compare("z"), 1); // bytes are unsigned
  // The difference sits in the 15th character, the last one the inline form can hold.
  EXPECT_EQ(IString("abcdefghijklmn\xe9").compare("abcdefghijklmnz"), 1);
  EXPECT_EQ(IString("abcdefghijklmnopq\xe9").compare("abcdefghijklmnopqz"), 1); // on the heap
  EXPECT_EQ(IString("abcdefghijklmnopq").compare("abcdefghijklmnopqr"), -1);
  EXPECT_EQ(IString("abcdefghijklmnopq").compare("abcdefghijklmnop"), 1);
  EXPECT_TRUE(IString("a") < IString("b"));
  EXPECT_TRUE(IString("a") != IString("A"));
  EXPECT_FALSE(bytes("a\0b"s) == "a");
}

// Every length up to and past the inline form, a difference at every place,
// in both directions and with bytes of either sign: compare() orders as the
// unsigned bytes do, then by length.
TEST(IString, CompareAgreesWithUnsignedByteOrderAtEveryLengthAndPlace) {
  // std::string_view promises only the sign of its answer, while compare() is held to exactly -1,
  // 0 or 1.
  auto sign = [](int value) { return (value > 0) - (value < 0); };
  for (std::size_t length = 0; length <= 20; ++length) {
    std::string base(length, 'm');
    for (std::size_t i = 0; i < length; ++i)
      base[i] = static_cast<char>('a' + i);
    for (std::size_t at = 0; at <= length; ++at) {
      // base runs from 'a' to at most 't', so none of these equals the letter it replaces and the
      // expected order is never 0.
      for (char changed : {'\0', 'A', 'z', '\x80', '\xff'}) {
        std::string other = base;
        if (at < length)
          other[at] = changed;
        else
          other += changed; // one longer
        SCOPED_TRACE(std::to_string(length) + " at " + std::to_string(at));
        int expected = sign(std::string_view(base).compare(other));
        EXPECT_EQ(bytes(base).compare(bytes(other)), expected);
        EXPECT_EQ(bytes(other).compare(bytes(base)), -expected);
      }
    }
  }
}

// A string_view compares like another IString: every byte, unsigned, and
// the length counts, so embedded NUL bytes are not an end.
TEST(IString, ComparesWithStringViews) {
  using namespace std::string_view_literals;
  const struct {
    const char* label;
    IString text;
    std::string_view view;
    int order; // as compare() gives it
  } rows[] = {
      {"equal, inline", "abc", "abc"sv, 0},
      {"equal, on the heap", "abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu"sv, 0},
      {"shorter is less", "ab", "abc"sv, -1},
      {"case counts", "B", "a"sv, -1},
      {"bytes are unsigned", "\xe9", "z"sv, 1},
      {"a NUL byte is no end", bytes("a\0b"s), "a"sv, 1},
      {"a NUL byte inside the view", "a", "a\0"sv, -1},
      {"both empty", "", ""sv, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.text.compare(IString(row.view)), row.order); // the rows agree with compare
    EXPECT_EQ(row.text == row.view, row.order == 0);
    EXPECT_EQ(row.view == row.text, row.order == 0);
    EXPECT_EQ(row.text != row.view, row.order != 0);
    EXPECT_EQ(row.view != row.text, row.order != 0);
    EXPECT_EQ(row.text < row.view, row.order < 0);
    // With the view on the left the order is mirrored: in the row "shorter is less" it is -1, so
    // view < text must be false and view > text true.
    EXPECT_EQ(row.view<row.text, row.order> 0);
    EXPECT_EQ(row.text > row.view, row.order > 0);
    EXPECT_EQ(row.view > row.text, row.order < 0);
    EXPECT_EQ(row.text <= row.view, row.order <= 0);
    EXPECT_EQ(row.view <= row.text, row.order >= 0);
    EXPECT_EQ(row.text >= row.view, row.order >= 0);
    EXPECT_EQ(row.view >= row.text, row.order <= 0);
  }
  // Other texts still convert to IString, without ambiguity.
  EXPECT_TRUE(IString("x") == std::string("x"));
  EXPECT_TRUE(IString("x") == "x");
}

TEST(IString, HashesItsBytesLikeAStringView) {
  std::hash<IString> hash;
  const IString texts[] = {"", "a", "abcdefghijklmno", "abcdefghijklmnopqrstuvwxyz",
                           bytes("a\0b"s)};
  for (const IString& text : texts)
    EXPECT_EQ(hash(text), std::hash<std::string_view>()(text.view())) << text.view();
  // Two heap strings made separately must hash alike, so the hash has to come from the characters
  // and not from their address.
  EXPECT_EQ(hash(IString("abcdefghijklmnopqrstu")), hash(IString("abcdefghijklmnopqrstu")));
  std::unordered_set<IString> set{"one", "two", "one"};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(set.count(IString("two")), 1u);
  // The trailing NUL makes this a key of four bytes, different from "two".
  EXPECT_EQ(set.count(bytes("two\0"s)), 0u);
}

TEST(IString, ReadsLinesAndFailsTheStreamAtTheEnd) {
  std::istringstream input("first\nsecond;third");
  EXPECT_EQ(IString::lineFrom(input), "first");
  EXPECT_EQ(IString::lineFrom(input, ';'), "second");
  // No delimiter follows "third": the read meets the end, sets eof and still returns the text. The
  // read after it gets an empty string, and fail() is what tells that from an empty line.
  EXPECT_EQ(IString::lineFrom(input), "third");
  EXPECT_TRUE(input.eof());
  EXPECT_EQ(IString::lineFrom(input), "");
  EXPECT_TRUE(input.fail());
}

TEST(IString, WritesEveryByte) {
  std::ostringstream output;
  // Output goes by length; stopping at the NUL would write one byte instead of three.
  output << bytes("a\0b"s);
  EXPECT_EQ(output.str(), "a\0b"s);
}

} // namespace
