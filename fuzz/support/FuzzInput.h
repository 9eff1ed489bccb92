// Helpers shared by the fuzz targets.
#ifndef SCRPANEL_FUZZ_FUZZINPUT_H
#define SCRPANEL_FUZZ_FUZZINPUT_H

#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace scrpanel::fuzz {

// Fails the run loudly: libFuzzer records the input, the replay test fails.
#define SCRPANEL_FUZZ_CHECK(condition)                                                           \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);         \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

// The bytes as a file the reader can open by name, without touching the disk.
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

private:
  int fd_;
  std::string path_;
};

} // namespace scrpanel::fuzz

#endif
