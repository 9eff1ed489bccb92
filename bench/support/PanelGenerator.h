// SPDX-License-Identifier: MIT
// Generated panel description files for the benchmarks: forms of labels and
// entry fields as a host would ship them, with comments, indentation, quoted
// multi-word values and tags over several lines. The same size and seed give
// the same bytes on every machine.
#ifndef SCRPANEL_BENCH_PANELGENERATOR_H
#define SCRPANEL_BENCH_PANELGENERATOR_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace scrpanel::bench {

struct PanelFileFacts {
  std::size_t bytes = 0;
  std::size_t lines = 0;
  std::size_t panels = 0;
  std::size_t tags = 0; // closing tags included: each becomes an element
};

// Writes whole panels until at least `targetBytes` bytes are out.
PanelFileFacts generatePanels(std::ostream& output, std::size_t targetBytes,
                              std::uint64_t seed = 1);

// The same into a file; throws std::runtime_error when it cannot be written.
PanelFileFacts writePanelFile(const std::string& path, std::size_t targetBytes,
                              std::uint64_t seed = 1);

} // namespace scrpanel::bench

#endif
