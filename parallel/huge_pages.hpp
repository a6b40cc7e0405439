#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace qh {

// Large blocks of fresh memory, asked for in huge pages where a fresh page's first touch is
// dear. Shared by the program's text blocks and the decoding library's buffers: on a
// machine where a fault costs tens of microseconds (a virtual machine that shadows page
// tables), faulting in a save's buffers 4 KiB at a time costs more than decoding it.

// Blocks are whole, aligned huge pages, so that the kernel can back all of a block with them.
inline constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

[[nodiscard]] constexpr std::size_t huge_page_block_length(std::size_t size) {
  return (size + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
}

namespace huge_page_detail {

// A fresh page's first touch from this cost on (microseconds) makes huge pages pay: one
// fault then brings in 2 MiB instead of 4 KiB. Where a fault costs tens of microseconds they
// save most of a fresh read's time. Where it costs about one, they save a few milliseconds
// of a 60 MB read, while the first touch of a whole 2 MiB page now and then stalls for tens
// of milliseconds more than that.
inline constexpr double dear_first_touch_us = 5;
inline constexpr std::size_t first_touch_probe_pages = 64;

// The cost of a fresh page's first touch in this process, in microseconds: the better of two
// small fresh mappings touched page by page. A mapping refused reads as dear.
inline double first_touch_us_per_page() {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = first_touch_probe_pages * page;
  double best = std::numeric_limits<double>::infinity();
  for (int probe = 0; probe < 2; ++probe) {
    void* mapping =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) break;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < length; at += page) static_cast<volatile char*>(mapping)[at] = 1;
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    ::munmap(mapping, length);
    best = std::min(best, spent.count() / static_cast<double>(first_touch_probe_pages));
  }
  return best;
}

}  // namespace huge_page_detail

// Whether large blocks are asked for in huge pages: where a fresh page's first touch is dear,
// measured once per process (and once more by the decoding library, which keeps its own
// copy of this function). QH_TEXT_HUGE_PAGES "1" or "0" asks for them or not whatever the
// cost, to measure both.
[[nodiscard]] inline bool huge_pages_wanted() {
  static const bool wanted = [] {
    const char* setting = std::getenv("QH_TEXT_HUGE_PAGES");
    if (setting != nullptr && std::string_view(setting) == "0") return false;
    if (setting != nullptr && std::string_view(setting) == "1") return true;
    return huge_page_detail::first_touch_us_per_page() >= huge_page_detail::dear_first_touch_us;
  }();
  return wanted;
}

// A fresh mapping of `length` bytes (whole huge pages) aligned to a huge page, for `size`
// bytes of content; nullptr when there is none. Only where huge pages are wanted does it
// carry their hint, and only up to the last huge page that `size` fills: the page it ends in
// would be resident whole, while room left for more later costs nothing until it is used.
[[nodiscard]] inline char* map_huge_page_block(std::size_t length, std::size_t size) noexcept {
  const std::size_t mapped = length + huge_page_bytes;
  void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return nullptr;
  auto* const first = static_cast<char*>(start);
  const auto misalignment = reinterpret_cast<std::uintptr_t>(first) % huge_page_bytes;
  char* const aligned = misalignment == 0 ? first : first + (huge_page_bytes - misalignment);
  if (aligned > first) ::munmap(first, static_cast<std::size_t>(aligned - first));
  char* const end = aligned + length;
  if (end < first + mapped) ::munmap(end, static_cast<std::size_t>(first + mapped - end));
  // Only a hint: a kernel without transparent huge pages refuses it, and 4 KiB pages serve.
  const std::size_t whole_pages = std::min(size, length) / huge_page_bytes * huge_page_bytes;
  if (whole_pages > 0 && huge_pages_wanted()) ::madvise(aligned, whole_pages, MADV_HUGEPAGE);
  return aligned;
}

inline void unmap_huge_page_block(char* block, std::size_t length) noexcept {
  ::munmap(block, length);
}

}  // namespace qh
