#pragma once

#include <cstddef>

namespace sii_test {

// Bytes the process has asked of the global operator new since it started, on every thread.
// The test program replaces the operator, and the decoding library, loaded into the same
// process, takes the replacement too: the figure counts the library's work.
[[nodiscard]] std::size_t bytes_allocated();

// While alive, every allocation of at least `bytes` through the operator fails, as in a
// process that has run out of memory.
class RefusedAllocations {
 public:
  explicit RefusedAllocations(std::size_t bytes);
  ~RefusedAllocations();
  RefusedAllocations(const RefusedAllocations&) = delete;
  RefusedAllocations& operator=(const RefusedAllocations&) = delete;
};

}  // namespace sii_test
