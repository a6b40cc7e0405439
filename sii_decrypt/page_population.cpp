/*
 * Asks the kernel to populate the whole pages inside a span, leaving partial pages at either end
 * alone.
 */
#include "page_population.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sii {

void populate_pages(std::span<std::byte> bytes) noexcept {
  static const auto page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  // With 4096-byte pages, start 0x1010 and size 0x3000, only the pages from 0x2000 to 0x4000 are
  // populated.
  const std::uintptr_t first_page = (start + page_size - 1) / page_size * page_size;
  const std::uintptr_t end_page = (start + bytes.size()) / page_size * page_size;
  if (end_page > first_page) {
    ::madvise(reinterpret_cast<void*>(first_page), end_page - first_page, MADV_POPULATE_WRITE);
  }
}

}  // namespace sii
