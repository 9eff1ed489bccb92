// SPDX-License-Identifier: MIT
#include "run/RexxCapture.h"

#include "scrpanel/markup/RexxBridge.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <seccomp.h>
#include <set>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scrpanel::tools::run {

namespace {

const std::vector<std::string>* procedureEnvironment = nullptr;

// A file with no name (gone once closed).
int scratchFile() {
  const char* folder = std::getenv("TMPDIR");
  std::string where = folder && *folder ? folder : "/tmp";
  int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT))
    return fd;
  std::string name = where + "/scrpanel-rexx-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0)
    ::unlink(name.c_str());
  return fd;
}

void closeFd(int* fd) {
  if (*fd >= 0)
    ::close(*fd);
  *fd = -1;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The results file: the answer, the result, then name and value of each
// variable the call added, each string as its length and its bytes.
void putNumber(std::string* out, std::uint64_t number) {
  out->append(reinterpret_cast<const char*>(&number), sizeof number);
}
void putString(std::string* out, const std::string& text) {
  putNumber(out, text.size());
  out->append(text);
}

class ResultReader {
public:
  explicit ResultReader(std::string_view data) : data_(data) {}
  bool number(std::uint64_t* value) {
    if (data_.size() - at_ < sizeof *value)
      return false;
    std::memcpy(value, data_.data() + at_, sizeof *value);
    at_ += sizeof *value;
    return true;
  }
  bool string(std::string* text) {
    std::uint64_t length = 0;
    if (!number(&length) || data_.size() - at_ < length)
      return false;
    text->assign(data_, at_, length);
    at_ += length;
    return true;
  }

private:
  std::string_view data_;
  std::size_t at_ = 0;
};

std::string readFile(int fd) {
  std::string text;
  char buffer[1 << 14];
  off_t at = 0;
  while (true) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return text;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

// The exit status of a child that could not be kept off the network.
constexpr int networkNotDenied = 124;

// A restricted procedure may read files, so it must have no way to send
// them anywhere: the interpreter's restricted mode stops host commands and
// file output, but not a queue on another machine (RXQUEUE of
// "name@host:port"), nor a name looked up on its way there. No socket can
// be made in this process from here on. False when the system takes no
// such filter.
bool denyNetwork() noexcept {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter)
    return false;
  const bool denied = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 0) == 0 &&
                      seccomp_load(filter) == 0;
  seccomp_release(filter);
  return denied;
}

// In the child: the call, its results into the file, and the end.
[[noreturn]] void runInChild(const IString& procedure, const IString& argumentSpecification,
                             VariableMap variables, bool restricted, int output, int results) {
  // Every signal as it is by default and none blocked, whatever the parent
  // set up for its terminal.
  for (int number = 1; number < NSIG; ++number)
    if (number != SIGKILL && number != SIGSTOP)
      std::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (procedureEnvironment) {
    ::clearenv();
    for (const std::string& assignment : *procedureEnvironment)
      ::putenv(const_cast<char*>(assignment.c_str())); // lives as long as this process
  }
  const int nothing = ::open("/dev/null", O_RDONLY);
  if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
    ::_exit(126);
  if (restricted && !denyNetwork())
    ::_exit(networkNotDenied);
  std::set<std::string> before;
  for (const XVariable& variable : variables)
    before.insert(KeyOpsVariableMap<XVariable, IString>::key(variable).toStdString());

  IString result;
  const std::int32_t returned =
      restricted ? callRexxRestricted(procedure, argumentSpecification, &result, &variables)
                 : callRexx(procedure, argumentSpecification, &result, &variables);
  std::fflush(nullptr);
  std::string out;
  putNumber(&out, static_cast<std::uint32_t>(returned));
  putString(&out, result.toStdString());
  for (const XVariable& variable : variables) {
    std::string name = KeyOpsVariableMap<XVariable, IString>::key(variable).toStdString();
    if (before.count(name) == 0) {
      putString(&out, name);
      putString(&out, variable.value().toStdString());
    }
  }
  ::_exit(writeAll(results, out.data(), out.size()) ? 0 : 125);
}

} // namespace

void setProcedureEnvironment(const std::vector<std::string>* environment) noexcept {
  procedureEnvironment = environment;
}

ProcedureCall::ProcedureCall(const IString& procedure, const IString& argumentSpecification,
                             const VariableMap& variables, bool restricted) {
  int outputPipe[2] = {-1, -1}, donePipe[2] = {-1, -1};
  results_ = scratchFile();
  if (results_ < 0 || ::pipe2(outputPipe, O_CLOEXEC) != 0 || ::pipe2(donePipe, O_CLOEXEC) != 0) {
    problem_ = std::string("cannot set up the procedure's output: ") + std::strerror(errno);
    for (int fd : {outputPipe[0], outputPipe[1]})
      if (fd >= 0)
        ::close(fd);
    closeFd(&results_);
    return;
  }
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  child_ = ::fork();
  if (child_ == 0) {
    ::setpgid(0, 0);
    if (::getppid() != parent) // the parent died before the death signal was asked for
      ::_exit(124);
    ::close(outputPipe[0]);
    ::close(donePipe[0]);
    // The write end of donePipe stays open, close-on-exec, until the child
    // ends: commands it starts do not hold it.
    runInChild(procedure, argumentSpecification, variables, restricted, outputPipe[1], results_);
  }
  ::close(outputPipe[1]);
  ::close(donePipe[1]);
  output_ = outputPipe[0];
  done_ = donePipe[0];
  if (child_ < 0) {
    problem_ = std::string("cannot start the procedure: ") + std::strerror(errno);
    closeFd(&output_);
    closeFd(&done_);
    return;
  }
  ::setpgid(child_, child_); // the child does the same; whichever comes first
  ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
}

ProcedureCall::~ProcedureCall() {
  if (running())
    stop("");
  closeFd(&output_);
  closeFd(&done_);
  closeFd(&results_);
}

std::string ProcedureCall::poll(int timeoutMs) {
  std::string written;
  if (!running())
    return written;
  struct pollfd waits[2] = {{output_, POLLIN, 0}, {done_, POLLIN, 0}};
  int ready = ::poll(waits, 2, timeoutMs);
  if (ready < 0 && errno != EINTR)
    ready = 0;
  char buffer[1 << 14];
  while (true) {
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n > 0) {
      written.append(buffer, static_cast<std::size_t>(n));
      if (written.size() >= sizeof buffer * 4)
        break; // the rest on the next call
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    break;
  }
  if (ready > 0 && (waits[1].revents & (POLLIN | POLLHUP | POLLERR))) {
    ended_ = true;
    reap(); // the child has ended: commands it left behind go with it
    while (true) {
      const ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n > 0 && written.size() < (1u << 20))
        written.append(buffer, static_cast<std::size_t>(n));
      else if (!(n < 0 && errno == EINTR) && n <= 0)
        break;
    }
    closeFd(&output_);
    closeFd(&done_);
  }
  return written;
}

void ProcedureCall::stop(const std::string& why) {
  if (!running())
    return;
  problem_ = why;
  reap();
  closeFd(&output_);
  closeFd(&done_);
}

void ProcedureCall::reap() {
  // The group is killed while the child is still a zombie, so that its
  // number cannot have been given to another process meanwhile.
  ::kill(-child_, SIGKILL);
  ::kill(child_, SIGKILL);
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  if (problem_.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    // A clean end after the results were written counts; the kill above
    // comes after the child has closed its end of the pipe.
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && ended_))
      problem_ =
          WIFSIGNALED(status)
              ? std::string("the procedure ended with signal ") + strsignal(WTERMSIG(status))
          : WEXITSTATUS(status) == networkNotDenied
              ? "the procedure was not run: this system cannot keep it off the network"
              : "the procedure could not run (status " + std::to_string(WEXITSTATUS(status)) + ")";
  }
  child_ = -1;
}

CapturedCall ProcedureCall::finish(IString* result, VariableMap* variables) {
  CapturedCall call;
  call.problem = problem_;
  *result = IString();
  if (!problem_.empty() || results_ < 0)
    return call;
  const std::string results = readFile(results_);
  ResultReader reader(results);
  std::uint64_t returned = 0;
  std::string text;
  if (!reader.number(&returned) || !reader.string(&text)) {
    call.problem = "the procedure gave no result";
    return call;
  }
  call.returned = static_cast<std::int32_t>(static_cast<std::uint32_t>(returned));
  *result = IString(text);
  std::string name, value;
  while (reader.string(&name) && reader.string(&value)) {
    if (!variables->containsElementWithKey(IString(name)))
      variables->add(XVariable(IString(name), IString(value)));
  }
  return call;
}

} // namespace scrpanel::tools::run
