// SPDX-License-Identifier: MIT
// scrpanel describe: picks one element, or an element and everything up to
// its closing element, out of a panel file and writes it as a debug dump.
//
// Two threads share the work as the describer expects: a feeding thread
// reads the file and hands each element to the describer the moment the
// reader appends it, while this thread waits on the describer's semaphore
// and writes what it collected as soon as it is complete, even while the
// feeding thread still reads the rest of the file.
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "TextUnits.h"

#include "scrpanel/diag/XElementDescriber.h"
#include "scrpanel/diag/XEventSem.h"
#include "scrpanel/markup/Reader.h"
#include "scrpanel/markup/ReaderObserver.h"

#include <exception>
#include <iostream>
#include <optional>
#include <thread>

namespace scrpanel::tools {

namespace {

constexpr const char* usageText =
    "usage: scrpanel describe [--key ATTR=VALUE] [--range] [--max-line-bytes N]\n"
    "                         [--max-file-bytes N] FILE NAME\n"
    "\n"
    "Reads the panel file FILE (or FILE.SCR when FILE does not open; - reads\n"
    "standard input) and writes the first element named NAME (letter case\n"
    "counts) as tag-shaped text.\n"
    "\n"
    "  --key ATTR=VALUE  only an element whose attribute ATTR has exactly VALUE;\n"
    "                    ATTR is compared in lower case, as attributes are stored\n"
    "  --range           also write every element after it up to and including\n"
    "                    the first closing element </NAME>\n"
    "%s"
    "  -h, --help        show this help\n"
    "\n"
    "The reading stops as soon as the answer is complete; the rest of the file\n"
    "is not read. Control bytes show as \\xNN when the output is a terminal.\n"
    "\n"
    "Exit status: 0 written, 1 no element matched (the whole file was read), 2\n"
    "anything failed: a wrong command line, a file that cannot be opened, a read\n"
    "that fails before the answer is complete (nothing is written), memory\n"
    "running out, output that cannot be written.\n";

struct DescribeOptions {
  std::string file;
  std::string name;
  std::optional<std::string> keyAttribute;
  std::string keyValue;
  bool range = false;
  bool help = false;
  ReadLimitOptions limits;
};

// "" when the key is taken, else what is wrong with it.
std::string takeKey(const std::string& key, DescribeOptions* options) {
  if (options->keyAttribute)
    return "option '--key' given twice";
  const std::size_t equals = key.find('=');
  if (equals == std::string::npos || equals == 0)
    return "option '--key' needs ATTR=VALUE, not '" + key + "'";
  options->keyAttribute = asciiLowerCased(std::string_view(key).substr(0, equals));
  options->keyValue = key.substr(equals + 1);
  return "";
}

// The options, or nothing after reporting what is wrong.
std::optional<DescribeOptions> parseOptions(const std::vector<std::string>& arguments) {
  DescribeOptions options;
  CommandLine line("describe");
  line.taker([&](const std::vector<std::string>& words, std::size_t* i, std::string* problem) {
        return options.limits.take(words, i, problem);
      })
      .flag("--range", &options.range)
      .value({"--key"}, "ATTR=VALUE",
             [&](const std::string& key) { return takeKey(key, &options); });
  std::vector<std::string> operands;
  if (!line.parse(arguments, &operands, &options.help))
    return std::nullopt;
  if (options.help)
    return options;
  if (operands.size() != 2) {
    reportError("describe", std::string(operands.size() < 2 ? "too few" : "too many") +
                                " arguments (usage: scrpanel describe [--key ATTR=VALUE] "
                                "[--range] FILE NAME)");
    return std::nullopt;
  }
  options.file = operands[0];
  options.name = operands[1];
  return options;
}

// Thrown to stop the reading once the description is complete.
struct DescriptionComplete {};

// Hands the describer each element as the reader appends it, and stops the
// reading as soon as the describer has its answer: the rest of the file is
// never read.
class DescriberFeed : public ReaderObserver {
public:
  explicit DescriberFeed(XElementDescriber* describer) : describer_(describer) {}
  void elementFinished(XElement* element, SourcePosition, SourcePosition, bool appended) override {
    if (!appended)
      return;
    describer_->processElement(element);
    if (!describer_->isActive())
      throw DescriptionComplete{};
  }

private:
  XElementDescriber* describer_;
};

} // namespace

int describeCommand(const std::vector<std::string>& arguments) {
  std::optional<DescribeOptions> options = parseOptions(arguments);
  if (!options)
    return exitUsage;
  if (options->help) {
    printHelp(usageText);
    return exitSuccess;
  }
  PanelInput input;
  if (std::string problem = input.openOperand(options->file); !problem.empty()) {
    reportError("describe", problem);
    return exitUsage;
  }

  VariableMap variables;
  ElementSequence elements; // everything read; only the feeding thread adds to it
  ElementSequence results;
  XEventSem done;
  XElementDescriber describer(IString(options->name), IString(options->keyAttribute.value_or("")),
                              IString(options->keyValue), &results, &done, options->range ? 1 : 0);
  DescriberFeed feed(&describer);
  ReadResult result;
  std::exception_ptr failure;

  std::thread feeder([&] {
    try {
      result = input.read(&elements, &variables, ReadExtent::wholeFile, &feed, options->limits);
    } catch (const DescriptionComplete&) {
      return; // the describer posted, and has let go of everything
    } catch (...) {
      failure = std::current_exception();
    }
    // The elements ran out before the description was complete.
    describer.postSem();
  });
  struct Cleanup {
    std::thread& feeder;
    ElementSequence& elements;
    ~Cleanup() {
      if (feeder.joinable())
        feeder.join();
      for (XElement* element : elements)
        delete element;
    }
  } cleanup{feeder, elements};

  done.wait();
  // From here the describer has let go of the results. Its answer is
  // complete unless the elements ran out first: then the reading is over,
  // and whether it got to the end decides.
  const bool complete = !describer.isActive();
  if (!complete) {
    feeder.join();
    if (failure)
      std::rethrow_exception(failure);
    if (std::string problem = input.problem(result, options->limits); !problem.empty()) {
      reportError("describe", problem);
      return exitUsage;
    }
  }
  const bool matched = results.numberOfElements() != 0;
  if (!matched) {
    std::string wanted = "no element " + options->name;
    if (options->keyAttribute)
      wanted += " with " + *options->keyAttribute + "=" + options->keyValue;
    reportError("describe", wanted + " in " + input.name());
    return exitFailure;
  }
  CommandOutput output;
  output.showControlBytesOnTerminal();
  for (XElement* element : results)
    element->writeDebugInfo(output.stream());
  if (std::string problem = output.finish(); !problem.empty()) {
    reportError("describe", "cannot write standard output: " + problem);
    return exitUsage;
  }
  if (!complete)
    reportError("describe",
                "no </" + options->name + "> after it: the range runs to the end of the file");
  return exitSuccess;
}

} // namespace scrpanel::tools
