// SPDX-License-Identifier: MIT
// `scrpanel run` without a terminal: --batch on fixture panels, the errors
// of the command line and of panel files, and what happens without a
// terminal. Each row runs the built program in a session of its own, so no
// row can reach the terminal the tests were started from.
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using scrpanel::test::contentOf;
using scrpanel::test::Ran;
using scrpanel::test::runProgram;

// Ends in a slash, so the rows add a bare file name. The messages they expect repeat the whole
// path, because the program names the file as it was given.
const std::string data = SCRPANEL_TEST_DATA "/tools/run/";
const std::string examples = SCRPANEL_SOURCE_DIR "/examples/";

// One run of the program and all that is expected of it. The arguments are those after "scrpanel
// run".
struct Row {
  const char* label;
  std::vector<std::string> arguments;
  // 0 when the values or the help were written, 1 when a value is refused or the panel cannot be
  // finished, and 2 for an error. runProgram also gives -1 when the program did not start and 1000
  // plus the signal number when a signal ended it, so neither can pass for one of these.
  int status;
  std::string out; // standard output and error: exact, or a prefix when
  std::string err; // ending in "..."
};

// The three dots are cut off before comparing, so an expectation of "..." alone accepts any text.
// An empty expectation is exact: the stream must hold nothing.
void expectText(const std::string& actual, const std::string& expected, const char* what) {
  // The size is tested first because size() - 3 would wrap around for a shorter text, such as the
  // many empty ones.
  const bool prefix = expected.size() >= 3 && expected.compare(expected.size() - 3, 3, "...") == 0;
  if (prefix)
    EXPECT_EQ(actual.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3))
        << what;
  else
    EXPECT_EQ(actual, expected) << what;
}

// Does not look at what was written to descriptor 3. A test that needs it calls runProgram itself.
void check(const Row& row) {
  SCOPED_TRACE(row.label);
  Ran ran = runProgram(row.arguments);
  EXPECT_EQ(ran.status, row.status);
  expectText(ran.out, row.out, "standard output");
  expectText(ran.err, row.err, "standard error");
}

// One acceptable value for each of the twelve fields of kinds.SCR. The blanks inside the password
// and around the free text show that values are written as given, without trimming.
const std::vector<std::string> allKindsValid{
    "--var", "alpha=Abc",     "--var", "alnum=a1B2",   "--var", "integer=500",
    "--var", "float=-2.5e0",  "--var", "hex=fF09",     "--var", "HEX=FF09",
    "--var", "hexlower=ff09", "--var", "binary=101",   "--var", "ip=10.0.0.1",
    "--var", "sna=@NODE1",    "--var", "password=p w", "--var", "free=  padded  "};

// The extra arguments come after the valid ones because a later --var of the same name wins. A row
// thus spoils one field and leaves the others valid: with "--var free=" added, free is empty and
// the other eleven keep their values.
std::vector<std::string> kindsWith(std::vector<std::string> extra) {
  std::vector<std::string> arguments{"--batch"};
  arguments.insert(arguments.end(), allKindsValid.begin(), allKindsValid.end());
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back(data + "kinds.SCR");
  return arguments;
}

// One NAME='value' line for each field, in the order of the panel and not of the command line. It
// serves for standard output and for descriptor 3 alike.
const char* allKindsOutput = "alpha='Abc'\nalnum='a1B2'\ninteger='500'\nfloat='-2.5e0'\n"
                             "hex='fF09'\nHEX='FF09'\nhexlower='ff09'\nbinary='101'\n"
                             "ip='10.0.0.1'\nsna='@NODE1'\npassword='p w'\nfree='  padded  '\n";

// A single refused value holds back all output: the rows with status 1 expect an empty standard
// output and a line on standard error for each refused field. A value such as mtu=57, which could
// still grow into 576, is judged as finished text and refused.
TEST(RunBatch, JudgesEveryFieldAndWritesTheValues) {
  const Row rows[] = {
      {"every kind of field valid", kindsWith({}), 0, allKindsOutput, ""},
      {"the same as JSON", kindsWith({"--json"}), 0,
       R"({"alpha":"Abc","alnum":"a1B2","integer":"500","float":"-2.5e0","hex":"fF09",)"
       R"("HEX":"FF09","hexlower":"ff09","binary":"101","ip":"10.0.0.1","sna":"@NODE1",)"
       R"("password":"p w","free":"  padded  "})"
       "\n",
       ""},
      {"to descriptor 3", kindsWith({"--output-fd", "3"}), 0, "", ""},
      // Refused values: each field in panel order, nothing on standard output.
      {"a blank required field", kindsWith({"--var", "free="}), 1, "", "free: is required\n"},
      {"a required field of blanks alone", kindsWith({"--var", "free= \t "}), 1, "",
       "free: is required\n"},
      {"values each validator refuses under strict",
       kindsWith({"--var", "alpha=ab1", "--var", "integer=501", "--var", "HEX=ff", "--var",
                  "binary=110", "--var", "ip=10.0.0.", "--var", "sna=1AB"}),
       1, "",
       "alpha: must be letters only, at most 8 characters\n"
       "integer: must be a whole number from 0 to 500\n"
       "HEX: must be a hexadecimal number in capitals (0-9, A-F)\n"
       "binary: must be a binary number (0 and 1) from 0 to 5\n"
       "ip: must be an IP address such as 192.168.1.20\n"
       "sna: must be an SNA name (up to 8 letters, digits, @ # $, not starting with a digit)\n"},
      {"a value typed on the way into the range is judged finished",
       {"--batch", "--var", "mtu=57", examples + "network.SCR"},
       1,
       "",
       "mtu: must be a whole number from 576 to 9000\n"},
      {"an OK button that is disabled, which F10 does not press either",
       {"--batch", data + "disabled_ok.SCR"},
       1,
       "",
       "'Save' is disabled, so the panel cannot be finished yet\n"},
      {"the same with its group enabled",
       {"--batch", "--enable", "final", data + "disabled_ok.SCR"},
       0,
       "n='x'\n",
       ""},
      {"a length the entry's limits refuse",
       {"--batch", "--var", "mac=0A0B0C", examples + "network.SCR"},
       1,
       "",
       "mac: must be a hexadecimal number in capitals (0-9, A-F), exactly 12 characters\n"},
      {"empty optional fields pass whatever their type",
       {"--batch", "--var", "free=x", data + "kinds.SCR"},
       0,
       "alpha=''\nalnum=''\ninteger=''\nfloat=''\nhex=''\nHEX=''\nhexlower=''\nbinary=''\n"
       "ip=''\nsna=''\npassword=''\nfree='x'\n",
       ""},
  };
  for (const Row& row : rows)
    check(row);
  // The row above proves only that standard output stays empty. This second run looks at
  // descriptor 3, which must hold the same text that standard output would have had.
  Ran toFd = runProgram(kindsWith({"--output-fd", "3"}));
  EXPECT_EQ(toFd.fd3, allKindsOutput);
}

TEST(RunBatch, JsonRefusesBytesThatAreNotUtf8UnlessAskedToEscapeThem) {
  const Row rows[] = {
      {"valid UTF-8 as characters",
       {"--batch", "--json", "--var", "city=caf\xc3\xa9", data + "bound_panel.SCR"},
       0,
       R"({"city":"caf\u00e9","zip":""})"
       "\n",
       ""},
      {"a stray byte refused, naming the field",
       {"--batch", "--json", "--var", "city=caf\xe9", data + "bound_panel.SCR"},
       2,
       "",
       "scrpanel run: the value of city is not valid UTF-8 (byte 0xE9 at offset 3); --json-bytes "
       "writes such bytes as \\udcXX\n"},
      {"--json-bytes escapes it",
       {"--batch", "--json-bytes", "--var", "city=caf\xe9", data + "bound_panel.SCR"},
       0,
       R"({"city":"caf\udce9","zip":""})"
       "\n",
       ""},
      {"shell output keeps the bytes",
       {"--batch", "--var", "city=caf\xe9", data + "bound_panel.SCR"},
       0,
       "city='caf\xe9'\nzip=''\n",
       ""},
      {"a field name with a stray byte refused before the panel is shown",
       {"--batch", "--json", data + "name_bytes.SCR"},
       2,
       "",
       "scrpanel run: " + data +
           "name_bytes.SCR: the field name 'caf\\xe9' is not valid UTF-8 (byte 0xE9 at offset 3); "
           "--json-bytes writes such bytes as \\udcXX\n"},
      {"--json-bytes escapes it in the name too",
       {"--batch", "--json-bytes", data + "name_bytes.SCR"},
       0,
       R"({"caf\udce9":"x"})"
       "\n",
       ""},
  };
  for (const Row& row : rows)
    check(row);
}

// Sets LC_ALL for the programs run while it lives.
class Locale {
public:
  // Changes the environment of the test process, which runProgram hands to the child. The test
  // process does not call setlocale here, so its own character handling stays as it was.
  explicit Locale(const char* name) {
    // The old value is copied before setenv runs, since the pointer from getenv may no longer hold
    // it afterwards.
    if (const char* was = std::getenv("LC_ALL"))
      before_ = was;
    ::setenv("LC_ALL", name, 1);
  }
  // Puts the old value back, or removes the variable when there was none, so that later tests run
  // in the locale they were started with.
  ~Locale() {
    if (before_.empty())
      ::unsetenv("LC_ALL");
    else
      ::setenv("LC_ALL", before_.c_str(), 1);
  }

private:
  // What LC_ALL held before. Empty leads the destructor to unset it.
  std::string before_;
};

// The short field takes five characters. In UTF-8 five accented letters fit although they are ten
// bytes, and in the C locale three of them are refused because they are six.
TEST(RunBatch, InAUtf8LocaleLengthsCountCharacters) {
  const std::string panel = data + "utf8.SCR";
  // Arguments that set a single variable and ask for JSON. The other fields keep the text the
  // panel gives them.
  const auto only = [&](const std::string& assignment) {
    return std::vector<std::string>{"--batch", "--json", "--var", assignment, panel};
  };
  const std::string empty = R"("short":"","secret":"","letters":"")";
  {
    // Lives only in this block, so LC_ALL is back to its former value before the C locale is set
    // below.
    Locale utf8("C.UTF-8");
    // The stray byte stands among four ASCII letters, which makes five characters and just fits.
    // Its literal is split because the c and d after it are hexadecimal digits and would otherwise
    // be read as part of the escape.
    const Row rows[] = {
        {"five two-byte characters fit maxlen=5",
         only("short=\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), 0,
         R"({"name":"Zo\u00eb \u00c5ngstr\u00f6m","kanji":"\u5c71\u7530\u592a\u90ce","short":"\u00e9\u00e9\u00e9\u00e9\u00e9","secret":"","letters":""})"
         "\n",
         ""},
        {"six do not", only("short=\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), 1, "",
         "short: must be at most 5 characters\n"},
        {"four-byte characters count once", only("short=\xf0\x9f\x99\x82\xf0\x9f\x91\x8d"), 0,
         "...", ""},
        {"a stray byte is one character",
         {"--batch", "--json-bytes", "--var",
          "short=ab\xe9"
          "cd",
          panel},
         0,
         "...",
         ""},
        {"an ASCII type refuses a letter beyond ASCII", only("letters=\xc3\xa9"), 1, "",
         "letters: must be letters only\n"},
    };
    for (const Row& row : rows)
      check(row);
  }
  // The same kind of value as in the first row above, now counted in bytes.
  Locale bytes("C");
  check({"in the C locale a byte is a character", only("short=\xc3\xa9\xc3\xa9\xc3\xa9"), 1, "",
         "short: must be at most 5 characters\n"});
}

TEST(RunBatch, ReadsThePanelOnceWithinItsLimits) {
  // mkdtemp replaces the X's in this array, so it must be writable and cannot be a string
  // constant.
  char folder[] = "/tmp/scrpanel-read-XXXXXX";
  const std::string work = ::mkdtemp(folder);
  {
    // The block closes the file, and so writes out its buffer, before the program reads it.
    std::ofstream many(work + "/many.SCR");
    many << "<panel>\n";
    // 140000 entries are more than twice the 65535 that are allowed. The panel is never closed
    // either, yet the expected message speaks only of the number of elements.
    for (int i = 0; i < 140000; ++i)
      many << "<entry>\n";
  }
  check(
      {"a panel of more elements than run routes stops the reading",
       {"--batch", work + "/many.SCR"},
       2,
       "",
       "scrpanel run: " + work + "/many.SCR:1:1: error: the panel has more than 65535 elements\n"});
  // On Linux this file opens, but reading it from address 0 fails. That separates a failed read
  // from a file that does not open, which has a message of its own.
  check({"a read error is an error, not half a panel",
         {"--batch", "/proc/self/mem"},
         2,
         "",
         "scrpanel run: cannot read /proc/self/mem: Input/output error\n"});
  // The first line of the panel is already longer than 10 bytes. The message names the line
  // without a column, and the option that would raise the limit.
  check({"a line past --max-line-bytes",
         {"--batch", "--max-line-bytes", "10", data + "bound_panel.SCR"},
         2,
         "",
         "scrpanel run: " + data +
             "bound_panel.SCR:1: the line is longer than 10 bytes (--max-line-bytes raises the "
             "limit)\n"});
  // A FIFO whose writer is gone by the time the reader would open it again.
  const std::string fifo = work + "/panel.SCR";
  // An assertion, because without the FIFO the stream below would create an ordinary file, which
  // can be read twice, and the rounds would prove nothing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // How far the writer has got when the program reads depends on timing, so a single round would
  // show little.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Opening a FIFO for writing waits for a reader, so this needs a thread beside the program.
    // The unnamed stream closes at the end of its statement, and that is the end of file the
    // reader needs.
    std::thread writer(
        [&] { std::ofstream(fifo) << "<panel>\n<entry name=city>Here\n</panel>\n"; });
    Ran ran = runProgram({"--batch", fifo});
    // Returns once the program has opened the FIFO, since until then the writer is still waiting
    // in its open.
    writer.join();
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "city='Here'\n");
  }
  // With an error code, remove_all does not throw, so trouble in cleaning up does not fail the
  // test.
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
}

// When descriptor 1 is closed, the next file a process opens may get that number, and values could
// end up in it. The program must therefore report the closed output with status 2, for the values
// as well as for the help.
TEST(RunBatch, AClosedStandardOutputIsAnErrorOfItsOwn) {
  const struct {
    const char* label;
    std::vector<std::string> arguments;
    std::string err;
  } rows[] = {
      {"values",
       {"--batch", data + "bound_panel.SCR"},
       "scrpanel run: standard output is closed\n"},
      {"help", {"--help"}, "scrpanel run: cannot write the help: Bad file descriptor\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The second argument makes runProgram close descriptor 1 in the child instead of opening a
    // file on it. There is then no output file to compare, only the message.
    Ran ran = runProgram(row.arguments, true);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, row.err);
  }
}

// An output that takes only part of the values (a full disk, here a file
// size limit of 1 KiB) is an error, and a file is left as it was before, so
// that no script reads the first lines as all of them. The limit falls right
// after the first line, which would leave a file that looks whole.
TEST(RunBatch, AnOutputThatTakesPartOfTheValuesKeepsNoneOfThem) {
  const struct {
    const char* label;
    // Shell commands that run before ulimit, so that what they print is already in the file and
    // counts towards its size.
    std::string prefix; // before the limit applies
    // Must be exactly what the prefix prints: it sets the length of the value below and is all
    // that may remain afterwards.
    std::string before; // what the output holds when the program starts
    bool toDescriptor3;
  } rows[] = {
      {"standard output", "", "", false},
      {"after what a script wrote", "printf 'kept\\n'", "kept\n", false},
      {"appended", "printf 'kept\\n'; exec >>/dev/stdout", "kept\n", false},
      {"--output-fd", "", "", true},
  };
  for (const auto& row : rows) {
    // A write past the limit raises SIGXFSZ, which by default ends the process. An ignored signal
    // stays ignored across exec, and the write then fails with an error. The program must end with
    // status 2 and the same message in both cases. The colon is the shell's command that does
    // nothing.
    for (const char* trap : {"trap '' XFSZ", ":"}) { // the signal ignored, or not
      SCOPED_TRACE(std::string(row.label) + ", " + trap);
      // Fills the first line up to the limit. city='' and its line feed take 8 bytes, so an empty
      // output needs 1016 letters. After "kept" and a line feed, 5 bytes, it needs 1011. Either
      // way the file reaches 1024 bytes and the zip line no longer fits.
      const std::string city(1024 - row.before.size() - std::string("city=''\n").size(), 'x');
      std::vector<std::string> arguments{"--batch", "--var", "city=" + city};
      if (row.toDescriptor3)
        arguments.insert(arguments.begin(), {"--output-fd", "3"});
      arguments.push_back(data + "bound_panel.SCR");
      // The prefix must come before ulimit, and the trap before the program, because bash replaces
      // itself with the program after these commands. The limit passes on to it.
      Ran ran = runProgram(arguments, false,
                           (row.prefix.empty() ? "" : row.prefix + "; ") + "ulimit -f 1; " + trap);
      EXPECT_EQ(ran.status, 2);
      EXPECT_EQ(ran.err, "scrpanel run: cannot write the values to descriptor " +
                             std::string(row.toDescriptor3 ? "3" : "1") + ": File too large\n");
      const std::string& output = row.toDescriptor3 ? ran.fd3 : ran.out;
      // Not EXPECT_EQ, which would print about a thousand letters on a failure. The length is
      // enough to tell what was left behind.
      EXPECT_TRUE(output == row.before) << "the output holds " << output.size() << " bytes";
    }
  }
}

// Runs two tables. The first uses numbers.SCR and covers signs, ranges and bases, the second uses
// kinds.SCR and covers the spelling of a number. A number at the start of the text is not enough:
// 12a and 1e5x are refused.
TEST(RunBatch, ANumberFieldsWholeTextMustBeANumberOfItsType) {
  const struct {
    const char* field;
    const char* value;
    bool taken;
  } rows[] = {
      {"float", "1.2.3", false}, {"float", "1e", false},    {"float", "-", false},
      {"float", "5-", false},    {"float", "1..2", false},  {"float", "1e5x", false},
      {"float", ".5", true},     {"float", "1.", true},     {"float", "-2.5e-1", true},
      {"float", "+1E1", true},   {"integer", "12a", false}, {"integer", "500", true},
      {"hex", "fF09", true},     {"binary", "101", true},
  };
  // Only the two types that the rows above refuse. A refused row of another type needs its reason
  // added here, or at() throws.
  const std::map<std::string, std::string> reasons{
      {"float", "float: must be a number from -10 to 10\n"},
      {"integer", "integer: must be a whole number from 0 to 500\n"},
  };
  // Limits are compared in the field's own base but reported in decimal: hexto=100 is 256 and
  // exceeds 255, hexfrom=f is 15 and falls short of 16, bits=100 is 4 and exceeds 3. bits=-1 is
  // refused although -1 lies between -4 and 3. The 32 digits of anyhex fit no 64-bit integer and
  // are still taken, as that field has no limits.
  const struct {
    const char* assignment;
    const char* err; // "" when taken
  } signedRows[] = {
      {"count=-5", ""},
      {"temperature=-50", ""},
      {"temperature=-51", "temperature: must be a whole number from -50 to 50\n"},
      {"count=5-", "count: must be a whole number\n"},
      {"count=--5", "count: must be a whole number\n"},
      {"count=+5", "count: must be a whole number\n"}, // a minus only, as the field is typed
      {"ratio=0.75", ""},
      {"ratio=0.4", "ratio: must be a number from 0.5 to 99.5\n"},
      {"anyhex=ffffffffffffffffffffffffffffffff", ""},
      {"anyhex=-1", "anyhex: must be a hexadecimal number (0-9, A-F, a-f)\n"},
      {"hexfrom=f", "hexfrom: must be a hexadecimal number (0-9, A-F, a-f) of at least 16\n"},
      {"hexfrom=ffffffff", ""},
      {"hexto=100", "hexto: must be a hexadecimal number (0-9, A-F, a-f) of at most 255\n"},
      {"hexto=ff", ""},
      {"bits=11", ""},
      {"bits=100", "bits: must be a binary number (0 and 1) from -4 to 3\n"},
      {"bits=-1", "bits: must be a binary number (0 and 1) from -4 to 3\n"},
      {"five=5", ""},
      {"five=7", "five: must be a whole number equal to 5\n"},
      {"zero=0.0", ""},
      {"zero=-3", "zero: must be a number equal to 0\n"},
  };
  for (const auto& row : signedRows) {
    SCOPED_TRACE(row.assignment);
    Ran ran = runProgram({"--batch", "--var", row.assignment, data + "numbers.SCR"});
    // A first character other than the terminating zero means that a refusal is expected.
    EXPECT_EQ(ran.status, *row.err ? 1 : 0);
    EXPECT_EQ(ran.err, row.err);
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.field) + "=" + row.value);
    // kinds.SCR requires free, so each run fills it. Otherwise the refusal of free would mix with
    // the result for the field under test.
    Ran ran = runProgram({"--batch", "--var", "free=x", "--var",
                          std::string(row.field) + "=" + row.value, data + "kinds.SCR"});
    EXPECT_EQ(ran.status, row.taken ? 0 : 1);
    // The reason is looked up only for a refused row, so the hex and binary rows need no entry in
    // the map.
    EXPECT_EQ(ran.err, row.taken ? "" : reasons.at(row.field));
    if (row.taken) {
      // The value is written as it was typed, not as a computed number: +1E1 stays +1E1 and does
      // not become 10.
      EXPECT_NE(ran.out.find(std::string(row.field) + "='" + row.value + "'\n"), std::string::npos);
    }
  }
}

// Without a terminal, the values are judged as F10 would finish: through
// the default OK button, whose variable a --var can still choose, though
// only as one of its buttons' values.
TEST(RunBatch, FinishesAsTheDefaultButtonWould) {
  // With no --var, choice gets the value of its first OK button, while mode stays empty although
  // it has a button too. A refusal lists the values that would be taken and shows control bytes as
  // \x1b, \x07 and \x0a, so that the message stays on one line.
  const Row rows[] = {
      {"the first OK button gives its value",
       {"--batch", data + "buttons.SCR"},
       0,
       "host=''\nchoice='save'\nmode=''\n",
       ""},
      {"a --var chooses another",
       {"--batch", "--var", "choice=discard", data + "buttons.SCR"},
       0,
       "host=''\nchoice='discard'\nmode=''\n",
       ""},
      {"a value that no button of the variable has",
       {"--batch", "--var", "choice=$(reboot)", "--var", "mode=static", data + "buttons.SCR"},
       1,
       "",
       "choice: '$(reboot)' is not the value of any of its buttons (save, discard)\n"
       "mode: 'static' is not the value of any of its buttons (dhcp)\n"},
      // A value from elsewhere cannot drive the terminal nor break the lines.
      {"a value with control bytes is shown, not obeyed",
       {"--batch", "--var", "choice=\x1b]0;x\x07\ny", data + "buttons.SCR"},
       1,
       "",
       "choice: '\\x1b]0;x\\x07\\x0ay' is not the value of any of its buttons (save, discard)\n"},
  };
  for (const Row& row : rows)
    check(row);
}

TEST(RunBatch, FillsVariablesBeforeTheFieldsAreRestored) {
  char vars[] = "/tmp/scrpanel-vars-XXXXXX";
  // mkstemp creates the file and puts its real name into the array, which the --vars row then
  // passes on.
  const int fd = ::mkstemp(vars);
  // The first line sets nothing, and a value may contain a blank without quotes.
  const std::string lines = "# comment\ncity=From file\nzip=7\n";
  // A short write would make the --vars row fail for a reason that its message does not show.
  EXPECT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ::close(fd);
  const Row rows[] = {
      {"a field's text is its default",
       {"--batch", data + "bound_panel.SCR"},
       0,
       "city='Default'\nzip=''\n",
       ""},
      // The panel is named "form", and the map lacks that name: restoring the
      // panel as a plain compound would save the fields' defaults first.
      {"a panel's name does not save the fields over --var values",
       {"--batch", "--var", "city=Given", "--var", "zip=12", data + "bound_panel.SCR"},
       0,
       "city='Given'\nzip='12'\n",
       ""},
      {"--vars, and a later --var wins",
       {"--batch", "--vars", vars, "--var", "zip=8", data + "bound_panel.SCR"},
       0,
       "city='From file'\nzip='8'\n",
       ""},
      {"an empty value stays distinguishable",
       {"--batch", "--var", "city=", data + "bound_panel.SCR"},
       0,
       "city=''\nzip=''\n",
       ""},
      {"two fields of one name are written once",
       {"--batch", "--json", data + "names.SCR"},
       0,
       R"({"user-id":"","shared":"first"})"
       "\n",
       ""},
  };
  // All rows run before the file is removed, since one of them reads it.
  for (const Row& row : rows)
    check(row);
  ::unlink(vars);
}

// A disabled field is not judged but still written: proxyhost is required and empty, yet the first
// row ends with 0. The options apply in the order given, so --disable after --enable leaves the
// group disabled.
TEST(RunBatch, DisabledElementsAreNotJudged) {
  const Row rows[] = {
      {"a group disabled in the file",
       {"--batch", data + "group.SCR"},
       0,
       "proxyhost=''\nproxyport='8080'\nuser=''\n",
       ""},
      {"the group enabled on the command line",
       {"--batch", "--enable", "proxy", data + "group.SCR"},
       1,
       "",
       "proxyhost: is required\n"},
      {"enabled, then disabled again",
       {"--batch", "--enable", "proxy", "--disable=proxy", data + "group.SCR"},
       0,
       "proxyhost=''\nproxyport='8080'\nuser=''\n",
       ""},
      {"an example's group disabled",
       {"--batch", "--disable", "static", "--var", "ipaddress=", examples + "network.SCR"},
       0,
       "hostname='workstation'\nnode=''\naddressing=''\nipaddress=''\n"
       "netmask='255.255.255.0'\ngateway=''\nmtu='1500'\nmac=''\n",
       ""},
  };
  for (const Row& row : rows)
    check(row);
}

// Also holds a few rows with status 0 or 1 that mark the border: names the shell form refuses are
// fine in JSON, and a required field left empty gives 1, not 2.
TEST(RunBatch, ErrorsHaveStatusTwoAndOneLine) {
  // Rows with x as the FILE expect only the mistake in the option, so the option is reported
  // before the file is opened. Descriptor 0 is /dev/null, opened for reading by runProgram, hence
  // not writable. The child has a session of its own and so no controlling terminal, which is why
  // /dev/tty cannot be opened even when the tests are started from one.
  const Row rows[] = {
      {"no FILE",
       {"--batch"},
       2,
       "",
       "scrpanel run: no FILE given (usage: scrpanel run [OPTIONS] FILE)\n"},
      {"two FILEs",
       {"a.SCR", "b.SCR"},
       2,
       "",
       "scrpanel run: more than one FILE given: 'a.SCR' and 'b.SCR'\n"},
      {"unknown option",
       {"--bogus", "x"},
       2,
       "",
       "scrpanel run: unknown option '--bogus' (see 'scrpanel run --help')\n"},
      {"an option without its value",
       {"x", "--output-fd"},
       2,
       "",
       "scrpanel run: option '--output-fd' needs a value\n"},
      {"--var without =",
       {"--var", "oops", "x"},
       2,
       "",
       "scrpanel run: option '--var': 'oops' is not NAME=VALUE\n"},
      {"a descriptor that is no number",
       {"--output-fd", "x1", "x"},
       2,
       "",
       "scrpanel run: --output-fd needs a descriptor number, not 'x1'\n"},
      {"a descriptor that is not open",
       {"--batch", "--output-fd", "250", data + "kinds.SCR"},
       2,
       "",
       "scrpanel run: --output-fd: descriptor 250 is not open\n"},
      {"a descriptor open for reading only",
       {"--batch", "--output-fd", "0", data + "kinds.SCR"},
       2,
       "",
       "scrpanel run: --output-fd: descriptor 0 is not open for writing\n"},
      {"a file that does not open",
       {"--batch", data + "no_such_panel"},
       2,
       "",
       "scrpanel run: cannot open " + data + "no_such_panel: No such file or directory\n"},
      {"a --vars file that does not open",
       {"--vars", data + "none.vars", "x"},
       2,
       "",
       "scrpanel run: cannot open " + data + "none.vars: No such file or directory\n"},
      {"a file without a panel",
       {"--batch", data + "no_panel.SCR"},
       2,
       "",
       "scrpanel run: " + data + "no_panel.SCR:1:1: error: the file holds no panel\n"},
      {"a '</panel>' before the first panel, which ends its reading",
       {"--batch", data + "stray_end.SCR"},
       2,
       "",
       "scrpanel run: " + data +
           "stray_end.SCR:2:1: error: '</panel>' closes no panel, and the first panel is read "
           "only up to the first '</panel>': remove it\n"},
      {"an entry of an unknown type",
       {"--batch", data + "bad_type"},
       2,
       "",
       "scrpanel run: " + data +
           "bad_type.SCR:2:1: error: entry 'amount': type 'numeric' is not one of alpha, alnum, "
           "integer, "
           "float, hex, HEX, hexlower, binary, ip, sna, password\n"},
      {"a field name no shell variable can have",
       {"--batch", data + "names.SCR"},
       2,
       "",
       "scrpanel run: " + data +
           "names.SCR:3:1: error: entry 'user-id': the field name 'user-id' cannot be a shell "
           "variable's name (use --json)\n"},
      {"field names the shell acts on, which --json may use",
       {"--batch", data + "shell_names.SCR"},
       2,
       "",
       "scrpanel run: " + data +
           "shell_names.SCR:3:1: error: entry 'PATH': the field name 'PATH' would change how the "
           "shell runs the rest of a script that evals the values (use another name, or --json)\n"
           "scrpanel run: " +
           data +
           "shell_names.SCR:4:1: error: entry 'LD_PRELOAD': the field name 'LD_PRELOAD' would "
           "change how the shell runs the rest of a script that evals the values (use another "
           "name, or --json)\n"
           "scrpanel run: " +
           data +
           "shell_names.SCR:5:1: error: entry 'HOME': the field name 'HOME' would change how the "
           "shell runs the rest of a script that evals the values (use another name, or --json)\n"
           "scrpanel run: " +
           data +
           "shell_names.SCR:6:1: error: entry 'LC_ALL': the field name 'LC_ALL' would change how "
           "the shell runs the rest of a script that evals the values (use another name, or "
           "--json)\n"},
      {"the same names in JSON",
       {"--batch", "--json", data + "shell_names.SCR"},
       0,
       "{\"PATH\":\"/tmp/"
       "elsewhere\",\"LD_PRELOAD\":\"\",\"HOME\":\"\",\"LC_ALL\":\"\",\"path\":\"\"}\n",
       ""},
      {"every mistake at once, each with its position",
       {"--batch", data + "mistakes.SCR"},
       2,
       "",
       "scrpanel run: " + data +
           "mistakes.SCR:3:1: error: entry 'when': type 'date' is not one of alpha, alnum, "
           "integer, float, hex, HEX, hexlower, binary, ip, sna, password\n"
           "scrpanel run: " +
           data +
           "mistakes.SCR:4:1: error: entry 'far': row '0' is not a whole number from 1 to 10000 "
           "(rows and columns count from 1)\n"
           "scrpanel run: " +
           data +
           "mistakes.SCR:5:1: error: entry 'wide': width 'wide' is not a whole number from 1 to "
           "1000\n"},
      {"a field's name in a refusal shows its control bytes",
       {"--batch", "--json", data + "control_name.SCR"},
       1,
       "",
       "a\\x1b]0;x\\x07b: is required\n"},
      {"a group the panel lacks",
       {"--batch", "--enable", "nosuch", data + "group.SCR"},
       2,
       "",
       "scrpanel run: --enable nosuch: " + data + "group.SCR has no element with group=nosuch\n"},
      // No terminal is an error of its own, never Esc's 255 or Cancel's 1.
      {"no terminal",
       {data + "kinds.SCR"},
       2,
       "",
       "scrpanel run: cannot open the terminal /dev/tty: No such device or address\n"},
      {"help", {"--help"}, 0, "usage: scrpanel run [OPTIONS] FILE\n...", ""},
  };
  // The comparison is exact except for the help, so rows with several mistakes also fix their
  // order and that nothing else is printed.
  for (const Row& row : rows)
    check(row);
}

} // namespace
