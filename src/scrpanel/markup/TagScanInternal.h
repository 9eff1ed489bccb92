// SPDX-License-Identifier: MIT
// The bytes of a tag's inside as bit masks: which are white space, "=",
// double quotes and capitals. The tag parser then finds a word's end, its
// first "=" and its first capital with a bit search per word instead of a
// test per byte. SSE2 builds the masks sixteen bytes at a time where the
// compiler may assume it; elsewhere a table does, a byte at a time. On x86,
// the reader's scans of a line, for the end of a tag and for a byte, also
// have wide forms, 32 bytes at a time with AVX2 and 64 with AVX-512, for
// the processors that have them.
#ifndef SCRPANEL_MARKUP_TAGSCANINTERNAL_H
#define SCRPANEL_MARKUP_TAGSCANINTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define SCRPANEL_WIDE_SCAN 1
// What the wide scans' functions are compiled for. They run only where
// wideScanAvailable() and widestScanAvailable() are true.
#define SCRPANEL_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2")))
#define SCRPANEL_WIDEST_TARGET __attribute__((target("avx512f,avx512bw,bmi,bmi2")))
#else
#define SCRPANEL_WIDE_SCAN 0
#endif

namespace scrpanel::detail {

// Bit i of block k tells of byte 64k + i. Every place from the end of the
// inside to the end of its last block counts as white space, so that the
// last word ends there.
struct ByteBlock {
  std::uint64_t white; // the C library's white-space class
  std::uint64_t equals;
  std::uint64_t quote;
  std::uint64_t capital; // A to Z
};

// The masks of one tag's inside, in blocks of 64 bytes. Only grown, so that
// a reader that scans tag after tag allocates them once.
struct TagMasks {
  std::vector<ByteBlock> blocks;
};

namespace scan {

// Masks of one step of bytes (sixteen, 32 or 64), and of the ">" among
// them, a bit per byte.
template <typename Mask> struct StepMasksOf { Mask white, equals, quote, capital, close; };
using StepMasks = StepMasksOf<unsigned>;

#if defined(__SSE2__)
inline StepMasks classify(const char* bytes) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // Tab, line feed, vertical tab, form feed and carriage return are 9 to 13.
  const __m128i control = _mm_sub_epi8(c, _mm_set1_epi8(9));
  const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control);
  const __m128i letter = _mm_sub_epi8(c, _mm_set1_epi8('A'));
  const __m128i isCapital = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(25)), letter);
  const __m128i isWhite = _mm_or_si128(isControl, _mm_cmpeq_epi8(c, _mm_set1_epi8(' ')));
  StepMasks masks;
  masks.white = static_cast<unsigned>(_mm_movemask_epi8(isWhite));
  masks.equals = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('='))));
  masks.quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('"'))));
  masks.capital = static_cast<unsigned>(_mm_movemask_epi8(isCapital));
  masks.close = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_set1_epi8('>'))));
  return masks;
}
#else
enum : unsigned char { whiteBit = 1, equalsBit = 2, quoteBit = 4, capitalBit = 8, closeBit = 16 };

struct ClassTable {
  constexpr ClassTable() : of() {
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
      of[c] = whiteBit;
    of[static_cast<unsigned char>('=')] = equalsBit;
    of[static_cast<unsigned char>('"')] = quoteBit;
    of[static_cast<unsigned char>('>')] = closeBit;
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
      of[c] = capitalBit;
  }
  unsigned char of[256];
};
inline constexpr ClassTable classTable;

inline StepMasks classify(const char* bytes) {
  StepMasks masks = {0, 0, 0, 0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    const unsigned kind = classTable.of[static_cast<unsigned char>(bytes[i])];
    masks.white |= unsigned(kind & whiteBit) << i;
    masks.equals |= unsigned((kind & equalsBit) >> 1) << i;
    masks.quote |= unsigned((kind & quoteBit) >> 2) << i;
    masks.capital |= unsigned((kind & capitalBit) >> 3) << i;
    masks.close |= unsigned((kind & closeBit) >> 4) << i;
  }
  return masks;
}
#endif

// The two ways to scan a line: for the end of a tag, `step` bytes at a
// time, and for one byte. Each finds the first `wanted` among `size` bytes,
// or answers null; the wide ones read up to readableBehind bytes behind
// them.
struct NarrowScan {
  static constexpr std::size_t step = 16;
  using Mask = unsigned;
  static StepMasks classify(const char* bytes) { return scan::classify(bytes); }
  static const char* find(const char* bytes, std::size_t size, char wanted) {
    return static_cast<const char*>(std::memchr(bytes, wanted, size));
  }
};

#if SCRPANEL_WIDE_SCAN
struct WideScan {
  static constexpr std::size_t step = 32;
  using Mask = unsigned;
  // The classes of scan::classify, for 32 bytes at once.
  SCRPANEL_WIDE_TARGET static StepMasks classify(const char* bytes) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i control = _mm256_sub_epi8(c, _mm256_set1_epi8(9));
    const __m256i isControl =
        _mm256_cmpeq_epi8(_mm256_min_epu8(control, _mm256_set1_epi8(4)), control);
    const __m256i letter = _mm256_sub_epi8(c, _mm256_set1_epi8('A'));
    const __m256i isCapital =
        _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(25)), letter);
    const __m256i isWhite = _mm256_or_si256(isControl, _mm256_cmpeq_epi8(c, _mm256_set1_epi8(' ')));
    StepMasks masks;
    masks.white = static_cast<unsigned>(_mm256_movemask_epi8(isWhite));
    masks.equals =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, _mm256_set1_epi8('='))));
    masks.quote =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, _mm256_set1_epi8('"'))));
    masks.capital = static_cast<unsigned>(_mm256_movemask_epi8(isCapital));
    masks.close =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, _mm256_set1_epi8('>'))));
    return masks;
  }
  // Inlined, where the C library's search would be a call: most lines and
  // texts are shorter than two steps.
  SCRPANEL_WIDE_TARGET static const char* find(const char* bytes, std::size_t size, char wanted) {
    const __m256i byte = _mm256_set1_epi8(wanted);
    for (std::size_t at = 0; at < size; at += step) {
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
      const unsigned found =
          static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, byte)));
      if (found != 0) {
        const std::size_t place = at + static_cast<unsigned>(__builtin_ctz(found));
        return place < size ? bytes + place : nullptr;
      }
    }
    return nullptr;
  }
};

// The same classes and search, 64 bytes at once: a block of the masks per
// step, and most lines and tags in one.
struct WidestScan {
  static constexpr std::size_t step = 64;
  using Mask = std::uint64_t;
  SCRPANEL_WIDEST_TARGET static StepMasksOf<Mask> classify(const char* bytes) {
    const __m512i c = _mm512_loadu_si512(bytes);
    const Mask control =
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(c, _mm512_set1_epi8(9)), _mm512_set1_epi8(4));
    StepMasksOf<Mask> masks;
    masks.white = control | _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8(' '));
    masks.equals = _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('='));
    masks.quote = _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('"'));
    masks.capital =
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(c, _mm512_set1_epi8('A')), _mm512_set1_epi8(25));
    masks.close = _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('>'));
    return masks;
  }
  SCRPANEL_WIDEST_TARGET static const char* find(const char* bytes, std::size_t size, char wanted) {
    const __m512i byte = _mm512_set1_epi8(wanted);
    for (std::size_t at = 0; at < size; at += step) {
      const Mask found = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(bytes + at), byte);
      if (found != 0) {
        const std::size_t place = at + static_cast<unsigned>(__builtin_ctzll(found));
        return place < size ? bytes + place : nullptr;
      }
    }
    return nullptr;
  }
};

// Whether the processor, and the system, let each wide scan run: asked
// once, also when a reading comes before the constructors that would have
// asked. The system's part is whether it saves the registers' upper halves,
// which the C runtime's answer includes.
inline bool wideScanAvailable() noexcept {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
  }();
  return available;
}
inline bool widestScanAvailable() noexcept {
  // wideScanAvailable() has read the processor's features first.
  static const bool available = wideScanAvailable() && __builtin_cpu_supports("avx512f") &&
                                __builtin_cpu_supports("avx512bw");
  return available;
}
#endif

// The scans, narrowest first.
enum class Width : unsigned char { narrow, wide, widest };

// The widest scan that readings use, of those the processor has: the
// widest, unless a test asks for a narrower one to try that on the machine.
void limitReaderScan(Width widest) noexcept;

// The bytes a scan may read behind the last it is given: one step of the
// widest.
constexpr std::size_t readableBehind = 64;

// Sixteen bytes from `bytes`, of which only `count` (1 to 15) may be read;
// `before` bytes in front of them may be read too.
inline StepMasks classifyTail(const char* bytes, std::size_t count, std::size_t before) {
  if (before >= 16 - count) {
    // The sixteen bytes that end with the last, moved down into place.
    const unsigned shift = static_cast<unsigned>(16 - count);
    StepMasks masks = classify(bytes + count - 16);
    masks.white >>= shift;
    masks.equals >>= shift;
    masks.quote >>= shift;
    masks.capital >>= shift;
    masks.close >>= shift;
    return masks;
  }
  char copy[16] = {};
  std::memcpy(copy, bytes, count);
  return classify(copy);
}

inline void place(ByteBlock& block, const StepMasks& masks, unsigned shift) {
  block.white |= std::uint64_t(masks.white) << shift;
  block.equals |= std::uint64_t(masks.equals) << shift;
  block.quote |= std::uint64_t(masks.quote) << shift;
  block.capital |= std::uint64_t(masks.capital) << shift;
}

// Marks the places from `size` to the end of the last block as white space.
inline void closeOff(std::vector<ByteBlock>& blocks, std::size_t size) {
  if (size % 64 != 0)
    blocks[size / 64].white |= ~std::uint64_t(0) << (size % 64);
}

} // namespace scan

// The masks of `size` bytes from `bytes`, none read beyond them.
inline void maskInside(const char* bytes, std::size_t size, TagMasks& masks) {
  std::vector<ByteBlock>& blocks = masks.blocks;
  const std::size_t count = (size + 63) / 64;
  if (blocks.size() < count)
    blocks.resize(count);
  for (std::size_t at = 0; at < size; at += 16) {
    ByteBlock& block = blocks[at / 64];
    if (at % 64 == 0)
      block = ByteBlock{0, 0, 0, 0};
    const std::size_t left = size - at;
    scan::place(block,
                left >= 16 ? scan::classify(bytes + at) : scan::classifyTail(bytes + at, left, at),
                static_cast<unsigned>(at % 64));
  }
  scan::closeOff(blocks, size);
}

// Finds the first ">" among the `size` bytes from `bytes` and answers its
// place, or `size` when there is none. When it finds one, `masked` tells
// whether `masks` now hold the bytes in front of it. The readableBehind
// bytes after the last may be read too, whatever their values: every line
// the reader hands over has room behind it.
//
// The search and the masks are one pass, for the tag that closes on the line
// it opens on. A long line without a ">" is searched further without masks.
// The wide scan pays when its steps are inlined, into a function compiled
// for them, as the reader's line loop is.
template <typename Scan = scan::NarrowScan>
inline std::size_t findTagEnd(const char* bytes, std::size_t size, TagMasks& masks, bool& masked) {
  static_assert(Scan::step <= scan::readableBehind && 64 % Scan::step == 0,
                "a step reads no further than the room behind, and fills blocks evenly");
  constexpr std::size_t maskedBytes = 256;
  std::vector<ByteBlock>& blocks = masks.blocks;
  if (blocks.size() < maskedBytes / 64)
    blocks.resize(maskedBytes / 64);
  std::size_t at = 0;
  std::uint64_t white = 0, equals = 0, quote = 0, capital = 0;
  while (at < size && at < maskedBytes) {
    const std::size_t left = size - at;
    const auto step = Scan::classify(bytes + at);
    auto close = step.close;
    if (left < Scan::step)
      close &= (typename Scan::Mask(1) << left) - 1;
    const unsigned shift = static_cast<unsigned>(at % 64);
    white |= std::uint64_t(step.white) << shift;
    equals |= std::uint64_t(step.equals) << shift;
    quote |= std::uint64_t(step.quote) << shift;
    capital |= std::uint64_t(step.capital) << shift;
    if (close != 0) {
      const unsigned end = shift + static_cast<unsigned>(__builtin_ctzll(close));
      // The places from the ">" on count as white space.
      if (end < 64)
        white |= ~std::uint64_t(0) << end;
      blocks[at / 64] = ByteBlock{white, equals, quote, capital};
      masked = true;
      return at - shift + end;
    }
    at += Scan::step;
    if (at % 64 == 0) {
      blocks[at / 64 - 1] = ByteBlock{white, equals, quote, capital};
      white = equals = quote = capital = 0;
    }
  }
  masked = false;
  if (at >= size)
    return size;
  const char* found = Scan::find(bytes + at, size - at, '>');
  return found ? static_cast<std::size_t>(found - bytes) : size;
}

} // namespace scrpanel::detail

#endif
