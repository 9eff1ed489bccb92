// SPDX-License-Identifier: MIT
// Helpers shared by the fuzz targets.
#ifndef SCRPANEL_FUZZ_FUZZINPUT_H
#define SCRPANEL_FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace scrpanel::fuzz {

// Fails the run loudly: libFuzzer records the input, the replay test fails.
#define SCRPANEL_FUZZ_CHECK(condition)                                                             \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);          \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

// The bytes as a file the reader can open by name, without touching the disk;
// also an empty file to write a dump into and read it back.
class MemoryFile {
public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("scrpanel-fuzz", 0)) {
    SCRPANEL_FUZZ_CHECK(fd_ >= 0);
    for (std::size_t written = 0; written < size;) {
      ssize_t n = write(fd_, data + written, size - written);
      SCRPANEL_FUZZ_CHECK(n > 0);
      written += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }
  // What the file holds now, also after others wrote to it through path().
  std::string contents() const {
    std::string bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
      ssize_t n = pread(fd_, buffer, sizeof buffer, at);
      SCRPANEL_FUZZ_CHECK(n >= 0);
      if (n == 0)
        return bytes;
      bytes.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

private:
  int fd_;
  std::string path_;
};

} // namespace scrpanel::fuzz

#endif
