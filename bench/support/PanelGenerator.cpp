// SPDX-License-Identifier: MIT
#include "support/PanelGenerator.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace scrpanel::bench {

namespace {

// splitmix64: small, fast and the same everywhere, unlike the standard
// library's distributions.
class Random {
public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state moves on by a fixed step and the mixing below works on a copy, so the sequence
    // depends on the seed alone.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // From low to high, both included.
  unsigned between(unsigned low, unsigned high) {
    // The remainder runs from 0 to high - low: between(2, 3) adds 0 or 1 to 2. It needs low <=
    // high.
    return low + static_cast<unsigned>(next() % (high - low + 1));
  }
  // chance(40) holds for the remainders 0 to 39. The call uses up a draw whatever the result, so
  // adding or removing one shifts the choices that follow.
  bool chance(unsigned percent) { return next() % 100 < percent; }
  // The array's length is deduced from the argument, so a table can grow without a count to
  // update, though the same seed then yields other panels.
  template <typename T, std::size_t n> const T& pick(const T (&items)[n]) {
    return items[next() % n];
  }

private:
  std::uint64_t state_;
};

struct Field {
  const char* label;
  const char* name;
  const char* validator; // null: any text
  unsigned width;
  const char* help;
};

const Field fields[] = {
    {"Street:", "street", nullptr, 30, "Street and house number"},
    {"City:", "city", "alphabetic", 24, "Town or city of the address"},
    {"Postal code:", "zip", "numeric", 10, "Postal code as printed on letters"},
    {"Country:", "country", "alphabetic", 20, "Country of residence"},
    {"Phone:", "phone", "numeric", 15, "Telephone number with area code"},
    {"Host name:", "hostname", "sna", 32, "Name of this machine on the network"},
    {"IP address:", "ipaddr", "tcpip", 15, "Address in dotted decimal form"},
    {"Subnet mask:", "netmask", "tcpip", 15, "Mask that selects the network part"},
    {"Gateway:", "gateway", "tcpip", 15, "Router for addresses outside the subnet"},
    {"Name server:", "dns", "tcpip", 15, "Server that resolves host names"},
    {"Port:", "port", "integer", 5, "TCP port of the service"},
    {"User ID:", "userid", "alphanumeric", 8, "Your logon name"},
    {"Password:", "password", "password", 8, "Not shown while you type"},
    {"Retries:", "retries", "integer", 3, "How often to try again"},
    {"Timeout (seconds):", "timeout", "float", 6, "Time to wait for an answer"},
    {"Interface key:", "ifkey", "hex", 16, "Hexadecimal key of the adapter"},
    {"Flags:", "flags", "binary", 8, "One bit per option"},
    {"Description:", "descr", nullptr, 40, "Free text shown in lists"},
};

struct PanelKind {
  const char* name;
  const char* title;
};

const PanelKind panelKinds[] = {
    {"address", "Change address"},        {"network", "Network settings"},
    {"login", "Log on to the host"},      {"printer", "Printer setup"},
    {"modem", "Modem and dial settings"}, {"account", "User account details"},
};

const char* const comments[] = {
    "Fields are checked as you type",
    "Keep the labels short",
    "Required fields come first",
    "TODO: add the second page",
    "Values are saved when the panel closes",
};

const char* const helpLines[] = {
    "Fill in the fields below and press OK to keep the changes.",
    "Fields marked as required must not be left empty.",
    "Ask your network administrator if you are not sure.",
    "The values take effect the next time you start the program.",
    "Press Cancel to leave the panel without saving anything.",
};

// Collects one panel's lines and their counts.
class PanelWriter {
public:
  PanelWriter(std::ostream& output, PanelFileFacts& facts) : output_(output), facts_(facts) {}

  // The extra byte is the newline. The text must contain none itself, or the line count falls
  // short.
  void line(const std::string& text) {
    output_ << text << '\n';
    facts_.bytes += text.size() + 1;
    ++facts_.lines;
  }
  // Tags are not found by scanning the text: whoever writes a line reports its tags here, start
  // and end tags separately. The total is compared with the number of elements the reader returns,
  // so markup and count must change together.
  void tags(std::size_t count) { facts_.tags += count; }

private:
  std::ostream& output_;
  PanelFileFacts& facts_;
};

// Nothing is escaped, so the titles and help texts in the tables must not contain a double quote.
std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

void writePanel(PanelWriter& out, Random& random, std::size_t number) {
  const PanelKind& kind = random.pick(panelKinds);
  std::string id = std::to_string(number);
  out.line(".* " + std::string(kind.title) + " (panel " + id + ")");
  // The number follows the kind, as in "login7", which keeps panel names distinct within a file.
  out.line("<panel name=" + std::string(kind.name) + id + " title=" + quoted(kind.title) +
           " width=" + std::to_string(random.between(40, 80)) +
           " height=" + std::to_string(random.between(12, 25)) + ">");
  out.tags(1);

  if (random.chance(40)) {
    // A paragraph of help text over a few lines.
    out.line("  <text row=0 col=2>");
    // The number of lines is drawn once, when the loop starts, giving two or three.
    for (unsigned i = random.between(2, 3); i > 0; --i)
      out.line("    " + std::string(random.pick(helpLines)));
    out.line("  </text>");
    out.tags(2);
  }

  // Row 0 belongs to the help paragraph, so fields start at 1 even when there is none.
  unsigned row = 1;
  for (unsigned count = random.between(4, 14); count > 0; --count, ++row) {
    // Fields are drawn with replacement, so one panel can hold the same field, and so the same
    // entry name, more than once.
    const Field& field = random.pick(fields);
    if (random.chance(12))
      out.line("  .* " + std::string(random.pick(comments)));
    if (random.chance(6))
      out.line("");

    std::string position = " row=" + std::to_string(row) + " col=2";
    out.line("  <text" + position + ">" + field.label + "</text>");
    out.tags(2);

    // name, then one to five of the others, in a fixed order.
    std::vector<std::string> attributes{std::string("name=") + field.name + id};
    std::vector<std::string> optional{"width=" + std::to_string(field.width),
                                      "row=" + std::to_string(row), "col=24"};
    if (field.validator)
      optional.push_back(std::string("validator=") + field.validator);
    if (random.chance(35))
      optional.push_back("required");
    if (random.chance(30))
      optional.push_back("help=" + quoted(field.help));
    // A Fisher-Yates shuffle: each step swaps the last unsettled item with one at or before it. It
    // decides both which attributes survive the cut below and their order; the name stays outside
    // it and comes first.
    for (std::size_t i = optional.size(); i > 1; --i)
      std::swap(optional[i - 1], optional[random.next() % i]);
    unsigned extra = random.between(1, 5);
    // The name already counts as one, so with extra = 1 the loop adds one attribute and stops at
    // size 2. With three optional ones and extra = 5, the index check ends it after three.
    for (std::size_t i = 0; i < optional.size() && attributes.size() <= extra; ++i)
      attributes.push_back(optional[i]);

    std::string tag = "  <entry";
    // The chance is drawn only for tags of more than three attributes, so a split always leaves at
    // least one for the second line.
    bool split = attributes.size() > 3 && random.chance(25);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (split && i == 3) {
        out.line(tag);
        // The padding puts the fourth attribute under the first and also separates it, so no
        // further space is added.
        tag = "         ";
      } else {
        tag += ' ';
      }
      tag += attributes[i];
    }
    out.line(tag + ">");
    // An entry has no end tag, hence one where the text before it counts two.
    out.tags(1);
  }

  if (random.chance(50)) {
    // After the loop, row is already one past the last field, and the increment leaves a row
    // empty: four fields fill rows 1 to 4, the check goes to 6 and the buttons to 7, or to 6
    // without a check.
    out.line("  <check name=keep" + id + " row=" + std::to_string(++row) +
             " col=2>Keep these settings</check>");
    out.tags(2);
  }
  out.line("  <button name=ok row=" + std::to_string(++row) + " col=2 default>OK</button>");
  out.line("  <button name=cancel row=" + std::to_string(row) + " col=12>Cancel</button>");
  // Two buttons, each with a start and an end tag.
  out.tags(4);
  out.line("</panel>");
  out.tags(1);
  if (random.chance(50))
    out.line("");
}

} // namespace

// Whole panels are written until the target is reached, so the text can exceed it by part of a
// panel, and a target of 0 gives none. The writer holds a reference to facts, which is how the
// loop sees the bytes grow. They count what was handed to the stream, so checking that it was
// accepted is left to the caller.
PanelFileFacts generatePanels(std::ostream& output, std::size_t targetBytes, std::uint64_t seed) {
  PanelFileFacts facts;
  PanelWriter writer(output, facts);
  Random random(seed);
  while (facts.bytes < targetBytes) {
    writePanel(writer, random, facts.panels + 1);
    ++facts.panels;
  }
  return facts;
}

PanelFileFacts writePanelFile(const std::string& path, std::size_t targetBytes,
                              std::uint64_t seed) {
  // Binary mode keeps each newline a single byte, as the byte count assumes.
  std::ofstream output(path, std::ios::binary | std::ios::trunc);
  if (!output)
    throw std::runtime_error("cannot write " + path);
  PanelFileFacts facts = generatePanels(output, targetBytes, seed);
  // Closing flushes what is still buffered, so a late failure such as a full disk shows in the
  // test that follows.
  output.close();
  if (!output)
    throw std::runtime_error("cannot write " + path);
  return facts;
}

} // namespace scrpanel::bench
