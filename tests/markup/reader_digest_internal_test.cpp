// SPDX-License-Identifier: MIT
// The reader gives the same elements as the reader these digests were taken
// from: every element's name, ending flag, attributes in map order and text,
// on generated files of several shapes and on the reader's fuzz corpus, with
// each of the line scans the processor runs. The
// files are rebuilt from the shape and seed in tests/data/reader/digests.txt,
// so a faster reader must agree byte for byte with the one before it.
//
// When the reading is changed on purpose, run with SCRPANEL_WRITE_DIGESTS set
// to a path: the table of what this reader gives is written there.
#include "scrpanel/markup/Reader.h"
#include "scrpanel/markup/TagScanInternal.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace scan = scrpanel::detail::scan;

// splitmix64: the same numbers on every machine.
class Random {
public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(unsigned percent) { return next() % 100 < percent; }
  template <std::size_t n> const char* pick(const char* const (&items)[n]) {
    return items[below(n)];
  }

private:
  std::uint64_t state_;
};

// --- The shapes -------------------------------------------------------------

const char* const words[] = {"panel", "Text",   "entry",  "button", "name", "TITLE",    "row",
                             "col",   "width",  "help",   "x",      "a-b",  "required", "ok",
                             "Value", "street", "/",      "//",     "=",    "\"",       "\"\"",
                             "a\"b",  ".*",     "%name%", "&amp;"};
const char* const blanks[] = {" ", " ", " ", "  ", "\t", " \t ", "\v", "\f"};
const char* const lineEnds[] = {"\n", "\n", "\n", "\r\n", "\r\r\n", "\n\n"};

std::string someBlank(Random& random) {
  return random.pick(blanks);
}

// Forms: tags with attributes in all the spellings the tag parser knows,
// quoted values over several words, tags and texts over several lines,
// comments, empty lines, indentation and mixed line ends.
std::string panelsShape(Random& random, std::size_t size) {
  std::string out;
  while (out.size() < size) {
    if (random.chance(8))
      out += std::string(random.below(4), ' ') + ".* a comment <not a tag>";
    if (random.chance(5))
      out += random.pick(lineEnds);
    out += std::string(random.below(5), random.chance(20) ? '\t' : ' ');
    out += '<';
    if (random.chance(25))
      out += random.chance(80) ? "/" : (random.chance(50) ? " /" : "//");
    out += random.pick(words);
    for (std::size_t n = random.below(12); n > 0; --n) {
      out += someBlank(random);
      if (random.chance(5))
        out += random.pick(lineEnds) + std::string(random.below(8), ' ');
      out += random.pick(words);
      switch (random.below(6)) {
      case 0:
        break;
      case 1:
        out += "=" + std::to_string(random.below(1000));
        break;
      case 2:
        out += " = " + std::string(random.pick(words));
        break;
      case 3:
        out +=
            "=\"" + std::string(random.pick(words)) + someBlank(random) + random.pick(words) + "\"";
        break;
      case 4:
        out += "=\"" + std::string(random.pick(words));
        break;
      default:
        out += "=" + std::string(random.pick(words)) + "=" + random.pick(words);
        break;
      }
    }
    out += random.chance(3) ? "" : ">";
    for (std::size_t n = random.below(4); n > 0; --n) {
      out += random.pick(words);
      out += random.chance(30) ? random.pick(lineEnds) : someBlank(random);
    }
    out += random.pick(lineEnds);
  }
  return out;
}

// Bytes from an alphabet of everything the reader and the tag parser treat
// specially, NUL and bytes above 0x7f included.
std::string hostileShape(Random& random, std::size_t size) {
  static const char alphabet[] = "<<<>>>===\"\"//.*  \t\t\r\n\n\n\v\fAZaz09-\x80\xff";
  std::string out;
  while (out.size() < size) {
    if (random.chance(1)) {
      out += random.chance(50) ? "</panel>" : "<PANEL";
      continue;
    }
    char c = alphabet[random.below(sizeof alphabet)]; // the terminator is a NUL byte
    out.append(random.chance(10) ? 1 + random.below(40) : 1, c);
  }
  return out;
}

// Lines, tags and texts far longer than any buffer the reader may use, and a
// tag with thousands of attributes.
std::string longShape(Random& random, std::size_t size) {
  std::string out;
  while (out.size() < size) {
    switch (random.below(4)) {
    case 0: // one tag on one very long line
      out += "<entry";
      for (std::size_t n = 2000 + random.below(3000); n > 0; --n)
        out += " A" + std::to_string(random.below(100000)) + "=v" + std::to_string(n);
      out += ">text";
      break;
    case 1: // a text line without a "<"
      for (std::size_t n = 20000 + random.below(300000); n > 0; --n)
        out += random.chance(15) ? ' ' : static_cast<char>('a' + random.below(26));
      break;
    case 2: // a quoted value over many lines
      out += "<t help=\"";
      for (std::size_t n = 500 + random.below(500); n > 0; --n)
        out += std::string(random.pick(words)) + random.pick(lineEnds) + "   ";
      out += "end\" x>";
      break;
    default: // many short tags on one line
      for (std::size_t n = 5000 + random.below(5000); n > 0; --n)
        out += "<" + std::string(random.pick(words)) + ">" + random.pick(words);
      break;
    }
    out += random.pick(lineEnds);
  }
  return out;
}

// A short panel cut after `seed % length` bytes: every way a file can end.
std::string cutShape(Random& random, std::size_t) {
  static const std::string panel =
      ".* Address panel\n<panel name=address title=\"Change address\">\n"
      "  <text>Street:</text>  \r\n<entry name=street required\n      width=30>\n"
      "Text after\n\n.* c\n</panel>\n\n";
  return panel.substr(0, random.below(panel.size() + 1));
}

using Shape = std::function<std::string(Random&, std::size_t)>;

const std::map<std::string, Shape>& shapes() {
  static const std::map<std::string, Shape> all{
      {"panels", panelsShape}, {"hostile", hostileShape}, {"long", longShape}, {"cut", cutShape}};
  return all;
}

// --- The digest --------------------------------------------------------------

// FNV-1a over the elements, each field preceded by its length.
class Digest {
public:
  void add(std::string_view bytes) {
    addNumber(bytes.size());
    for (unsigned char c : bytes)
      mix(c);
  }
  void addNumber(std::uint64_t number) {
    for (int i = 0; i < 8; ++i)
      mix(static_cast<unsigned char>(number >> (8 * i)));
  }
  std::uint64_t value() const { return hash_; }

private:
  void mix(unsigned char c) { hash_ = (hash_ ^ c) * 0x100000001b3ULL; }
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

struct Reading {
  std::size_t elements = 0;
  std::uint64_t digest = 0;
};

bool operator==(const Reading& a, const Reading& b) {
  return a.elements == b.elements && a.digest == b.digest;
}

Reading read(const std::string& path, bool quick) {
  VariableMap variables;
  ElementSequence elements;
  if (quick)
    quickParse(IString(path), &elements, &variables);
  else
    parseSgmlFile(IString(path), &elements, &variables);
  Digest digest;
  for (XElement* element : elements) {
    digest.add(element->name().view());
    digest.addNumber(static_cast<std::uint64_t>(element->isEndingElement()));
    AttributeMap* attributes = element->allAttributes();
    digest.addNumber(attributes->numberOfElements());
    for (const XAttribute& attribute : *attributes) {
      digest.add(KeyOpsAttributeMap<XAttribute, IString>::key(attribute).view());
      digest.add(attribute.attributeValue().view());
    }
    digest.add(element->text().view());
  }
  Reading result{elements.numberOfElements(), digest.value()};
  for (XElement* element : elements)
    delete element;
  return result;
}

// One row of the table: where the file comes from, and both readings of it.
struct Case {
  std::string kind;   // a shape's name, or "corpus"
  std::string source; // "<seed> <size>" for a shape, the path below the sources for "corpus"
  Reading whole;
  Reading quick;
};

std::string format(const Case& c) {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%zu %016" PRIx64 " %zu %016" PRIx64, c.whole.elements,
                c.whole.digest, c.quick.elements, c.quick.digest);
  return c.kind + " " + c.source + " " + numbers;
}

std::vector<Case> loadTable(const std::string& path) {
  std::vector<Case> table;
  std::ifstream input(path);
  std::string line;
  while (std::getline(input, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream fields(line);
    Case c;
    fields >> c.kind;
    if (c.kind == "corpus") {
      fields >> c.source;
    } else {
      std::string seed, size;
      fields >> seed >> size;
      c.source = seed + " " + size;
    }
    fields >> c.whole.elements >> std::hex >> c.whole.digest >> std::dec >> c.quick.elements >>
        std::hex >> c.quick.digest;
    if (fields)
      table.push_back(c);
    else
      ADD_FAILURE() << "unreadable line in " << path << ": " << line;
  }
  return table;
}

// The file a row names, written to `scratch` when it is generated.
std::string fileOf(const Case& c, const fs::path& scratch) {
  if (c.kind == "corpus")
    return (fs::path(SCRPANEL_SOURCE_DIR) / c.source).string();
  std::istringstream fields(c.source);
  std::uint64_t seed = 0;
  std::size_t size = 0;
  fields >> seed >> size;
  Random random(seed);
  std::string bytes = shapes().at(c.kind)(random, size);
  std::string path = (scratch / (c.kind + "-" + std::to_string(seed) + ".SCR")).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The scans of the reader that this processor runs, each tried in turn.
struct ScanWidth {
  scan::Width width;
  const char* name;
};
std::vector<ScanWidth> scansHere() {
  std::vector<ScanWidth> scans = {{scan::Width::narrow, "narrow"}};
#if SCRPANEL_WIDE_SCAN
  if (scan::wideScanAvailable())
    scans.push_back({scan::Width::wide, "wide"});
  if (scan::widestScanAvailable())
    scans.push_back({scan::Width::widest, "widest"});
#endif
  return scans;
}

TEST(ReaderDigest, EveryElementAsTheReaderBefore) {
  std::vector<Case> table = loadTable(SCRPANEL_TEST_DATA "/reader/digests.txt");
  ASSERT_GE(table.size(), 20u) << "the table of digests is missing or cut short";

  fs::path scratch = fs::temp_directory_path() / ("scrpanel-digest-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  std::vector<std::string> actual;
  for (const Case& expected : table) {
    ASSERT_TRUE(expected.kind == "corpus" || shapes().count(expected.kind)) << expected.kind;
    std::string path = fileOf(expected, scratch);
    ASSERT_TRUE(fs::exists(path)) << path;
    Case got;
    for (const ScanWidth& scan : scansHere()) {
      scan::limitReaderScan(scan.width);
      got = Case{expected.kind, expected.source, read(path, false), read(path, true)};
      EXPECT_TRUE(got.whole == expected.whole)
          << "parseSgmlFile, " << scan.name << " scan, on " << expected.kind << " "
          << expected.source << ": " << format(got);
      EXPECT_TRUE(got.quick == expected.quick)
          << "quickParse, " << scan.name << " scan, on " << expected.kind << " " << expected.source
          << ": " << format(got);
    }
    scan::limitReaderScan(scan::Width::widest);
    actual.push_back(format(got));
    if (expected.kind != "corpus")
      fs::remove(path);
  }
  fs::remove_all(scratch);

  if (const char* out = std::getenv("SCRPANEL_WRITE_DIGESTS")) {
    std::ofstream table(out);
    for (const std::string& line : actual)
      table << line << '\n';
  }
}

} // namespace
