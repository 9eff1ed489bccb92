// SPDX-License-Identifier: MIT
// What the scrpanel commands share: exit statuses, one-line messages on
// standard error, opening and reading a panel file once, and a file
// stream that writes to standard output for the library's dump.
#ifndef SCRPANEL_TOOLS_COMMANDSUPPORT_H
#define SCRPANEL_TOOLS_COMMANDSUPPORT_H

#include "scrpanel/markup/Reader.h"

#include <cstddef>
#include <fstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace scrpanel::tools {

enum ExitStatus : int {
  exitSuccess = 0,
  exitFailure = 1, // the command's "no": lint found errors, describe no match
  exitUsage = 2,   // anything failed: the command line, a file, the output, memory
};

// How much a command reads of a panel file at most: far above any real
// panel, so that /dev/zero or a runaway file ends with a message instead of
// exhausting memory. --max-line-bytes and --max-file-bytes raise them.
struct ReadLimitOptions {
  std::size_t lineBytes = std::size_t(64) << 20; // 64 MiB
  unsigned long long fileBytes = 1ULL << 30;     // 1 GiB
  // Takes arguments[*index] when it is one of the two options (also written
  // --max-line-bytes=N) together with its operand, leaving *index on the
  // last word taken; N is a whole number, with K, M or G for KiB, MiB, GiB.
  // False when the word is none of them; else *problem is "" or what is
  // wrong with it.
  bool take(const std::vector<std::string>& arguments, std::size_t* index, std::string* problem);
  ReadLimits limits() const;
};

// The help text's lines for the two limit options.
extern const char* const readLimitHelp;
// Writes a command's help text to standard output, with readLimitHelp in
// place of its "%s".
void printHelp(const char* text);

// A panel file, opened once and read from that descriptor, so that what is
// read is what was checked (a FIFO, a file that is replaced meanwhile).
class PanelInput {
public:
  PanelInput() = default;
  PanelInput(const PanelInput&) = delete;
  PanelInput& operator=(const PanelInput&) = delete;
  ~PanelInput();

  // Opens the name as the reader would: as given, else with ".SCR"
  // appended. "" when one opened, else "cannot open NAME: REASON".
  std::string open(const std::string& name);
  // Reads standard input instead (a copy of descriptor 0), named
  // "(standard input)". "" when it is open for reading, else why not.
  std::string openStandardInput();
  // A command's FILE operand: "-" is standard input, anything else a name
  // opened as open() does.
  std::string openOperand(const std::string& operand);
  // The name that opened.
  const std::string& name() const noexcept { return name_; }
  // What a panel's procedure names are resolved against: the file that
  // opened, or for standard input a name in the current folder.
  std::string procedureBase() const { return fromStandardInput_ ? "./" + name_ : name_; }
  int descriptor() const noexcept { return fd_; }
  // True when `other` names the file that is open.
  bool isFile(const std::string& other) const;

  ReadResult read(ElementSequence* elements, VariableMap* variables, ReadExtent extent,
                  ReaderObserver* observer, const ReadLimitOptions& limits);
  // "" when the read got the whole input, else what to report: "cannot
  // read NAME: REASON", "out of memory reading NAME (N bytes read)", ...
  std::string problem(const ReadResult& result, const ReadLimitOptions& limits) const;

private:
  int fd_ = -1;
  std::string name_;
  bool fromStandardInput_ = false;
};

// Writes "scrpanel <command>: <message>" and a line end on standard error;
// an empty command leaves the word out. Control bytes in the message are
// shown as visibleText shows them, so that a file cannot drive the terminal.
void reportError(std::string_view command, std::string_view message);

// The text with every control byte written out visibly: C0 bytes and DEL as
// \xNN, the C1 controls (U+0080 to U+009F in UTF-8) as \u00NN, and every
// byte that is not part of a well-formed UTF-8 sequence as \xNN. Everything
// else stays, so UTF-8 text reads as it is. With keepLayout, line feeds and
// tabs stay too (for whole documents such as a dump).
std::string visibleText(std::string_view text, bool keepLayout = false);
// The same appended to *out.
void appendVisibleText(std::string* out, std::string_view text, bool keepLayout = false);

// True when both names exist and are the same file.
bool sameFile(const std::string& first, const std::string& second);

// Where a command writes its output: standard output, or a file whose
// content it replaces. Standard output is not reopened, so when it is
// appended to a file it keeps appending. The library ends every line of a
// dump with a flush; here those flushes only collect, and finish() writes
// everything out, so a large dump costs few system calls.
//
// A regular file (or one that does not exist yet) is written to a new file
// beside it, which replaces it only once everything got written and synced:
// a full disk or a failed read leaves the old content as it was. The new
// file keeps the old one's permission bits (else 0666 less the umask); a
// symbolic link is followed, so its target is replaced. Anything else (a
// device, a FIFO) is written directly.
class CommandOutput {
public:
  CommandOutput();
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;
  ~CommandOutput();

  // Sends the output to the file, replacing its content. "" when it opened,
  // else the reason it did not.
  std::string openFile(const std::string& fileName);
  // The stream to hand to writeDebugInfo.
  std::ofstream* stream() noexcept { return &stream_; }
  // Writes out what is collected and, for a file, puts it in place. "" when
  // everything got written, else the reason it did not.
  std::string finish();
  // Drops what was written to a file: the file keeps its old content.
  void abandon() noexcept;
  // When the output is a terminal, standard output or one named, shows the
  // control bytes of what is written as visibleText does (line feeds and
  // tabs kept), so that a file cannot drive the terminal. Files and pipes
  // get the exact bytes.
  void showControlBytesOnTerminal();

private:
  class Collector : public std::streambuf {
  public:
    explicit Collector(std::streambuf* target) : target_(target) {
      setp(buffer_, buffer_ + sizeof buffer_);
    }
    void retarget(std::streambuf* target) noexcept { target_ = target; }
    void showControlBytes() noexcept { visible_ = true; }
    // Hands what is collected to the target: false when it took less. Unless
    // it is the last, a drain that shows control bytes keeps back the start
    // of a UTF-8 sequence that the next part completes.
    bool drain(bool last = false);
    // The errno value of the first write that failed, else 0.
    int error() const noexcept { return error_; }
    void noteError(int error) noexcept {
      if (error_ == 0)
        error_ = error;
    }

  protected:
    int_type overflow(int_type character) override;
    int sync() override { return 0; } // line ends flush nothing on their own

  private:
    std::streambuf* target_;
    int error_ = 0;
    bool visible_ = false;
    std::string held_; // kept back for the next drain
    char buffer_[1 << 16];
  };

  std::filebuf file_;
  std::string temporary_;      // the new file while it is being written, else ""
  std::string target_;         // what it replaces
  bool namedTerminal_ = false; // the file opened is a terminal
  Collector collector_;
  std::ofstream stream_;
};

} // namespace scrpanel::tools

#endif
