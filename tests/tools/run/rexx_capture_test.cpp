// SPDX-License-Identifier: MIT
// A procedure in a child process: its output as it comes, stopping it with
// whatever it started, and this process's signal handlers left alone.
#include "run/RexxCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using scrpanel::tools::run::CapturedCall;
using scrpanel::tools::run::ProcedureCall;

const std::string data = SCRPANEL_TEST_DATA "/tools/run/";

// Reads until the text holds `wanted` or ten seconds pass.
std::string readUntil(ProcedureCall& call, const std::string& wanted) {
  std::string written;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (written.find(wanted) == std::string::npos && call.running() &&
         std::chrono::steady_clock::now() < until)
    written += call.poll(100);
  return written;
}

// Whether the process exists and has not ended (a zombie has).
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string number, name, state;
  return stat >> number >> name >> state && state != "Z" && state != "X";
}

TEST(ProcedureCall, OutputComesWhileItRunsAndStopEndsIt) {
  VariableMap variables;
  ProcedureCall call(IString(data + "slow.rexx"), IString(""), variables, false);
  ASSERT_EQ(call.problem(), "");
  EXPECT_EQ(readUntil(call, "started\n"), "started\n");
  ASSERT_TRUE(call.running());
  call.stop("stopped");
  EXPECT_FALSE(call.running());
  EXPECT_EQ(call.descriptor(), -1);
  IString result("old");
  CapturedCall ended = call.finish(&result, &variables);
  EXPECT_EQ(ended.problem, "stopped");
  EXPECT_EQ(result.toStdString(), "");
}

// Connections that a procedure makes to a port of this machine while it
// runs: a queue on another machine is one such.
int connectionsDuring(bool restricted) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "no listening socket: " << std::strerror(errno);
    return -1;
  }
  const std::string queue = "q@127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  VariableMap variables;
  int connections = 0;
  {
    ProcedureCall call(IString(data + "remote_queue.rexx"), IString(queue), variables, restricted);
    EXPECT_EQ(call.problem(), "");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each connection is taken and closed at once, so that the interpreter,
    // which waits for a queue server's answer, goes on.
    while (call.running() && std::chrono::steady_clock::now() < until) {
      pollfd ready{listener, POLLIN, 0};
      if (::poll(&ready, 1, 50) > 0) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection >= 0)
          ++connections, ::close(connection);
      }
      call.poll(0);
    }
  }
  ::close(listener);
  return connections;
}

// A restricted procedure may read files, and must not be able to send them
// away; a trusted one may.
TEST(ProcedureCall, ARestrictedProcedureMakesNoConnection) {
  EXPECT_GT(connectionsDuring(false), 0) << "the procedure does not reach its queue at all";
  EXPECT_EQ(connectionsDuring(true), 0);
}

TEST(ProcedureCall, StoppingItStopsTheCommandsItStarted) {
  VariableMap variables;
  pid_t started = 0;
  {
    ProcedureCall call(IString(data + "spawner.rexx"), IString(""), variables, false);
    const std::string written = readUntil(call, "\n");
    started = static_cast<pid_t>(std::stol(written));
    ASSERT_GT(started, 0) << written;
    EXPECT_TRUE(alive(started));
  } // the object ends the call
  for (int i = 0; i < 100 && alive(started); ++i)
    ::usleep(20000);
  EXPECT_FALSE(alive(started));
}

TEST(ProcedureCall, TheCallerKeepsItsSignalHandlers) {
  struct sigaction mine {};
  mine.sa_handler = [](int) {};
  sigemptyset(&mine.sa_mask);
  const int numbers[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE};
  struct sigaction before[6];
  for (int i = 0; i < 6; ++i)
    sigaction(numbers[i], &mine, &before[i]);
  VariableMap variables;
  IString result;
  ProcedureCall running(IString(data + "lookup.rexx"), IString("12345"), variables, false);
  const std::string written = readUntil(running, "\x01"); // no such byte: to its end
  CapturedCall call = running.finish(&result, &variables);
  EXPECT_EQ(written, "Looking up 12345\nlookup: one line on standard error\n");
  EXPECT_EQ(call.problem, "");
  EXPECT_EQ(call.returned, 0);
  EXPECT_EQ(result.toStdString(), "12345 Springfield Central Hello");
  for (int i = 0; i < 6; ++i) {
    struct sigaction now {};
    sigaction(numbers[i], &before[i], &now);
    EXPECT_EQ(now.sa_handler, mine.sa_handler) << strsignal(numbers[i]);
  }
}

} // namespace
