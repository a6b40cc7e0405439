#include "first_touch.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "child_processes.hpp"
#include "timing.hpp"

namespace qh {

namespace {

// This process's anonymous memory in huge pages, in KiB.
std::size_t anonymous_huge_kib() {
  const std::string rollup = proc_file(::getpid(), "smaps_rollup");
  const std::size_t at = rollup.find("AnonHugePages:");
  return at == std::string::npos ? 0 : std::stoull(rollup.substr(at + 14));
}

// The first touch of a fresh anonymous mapping, one write per 4 KiB page.
struct FirstTouch {
  double ms_per_mib = 0;
  std::size_t huge_mib = 0;  // how much of the mapping the kernel gave in huge pages
};

constexpr std::size_t first_touch_size = 256u << 20;

// The best of three fresh mappings; with `huge_pages` they are advised for huge pages, else
// advised against them.
FirstTouch first_touch(bool huge_pages) {
  FirstTouch best{.ms_per_mib = 1e300, .huge_mib = 0};
  for (int run = 0; run < 3; ++run) {
    constexpr std::size_t size = first_touch_size;
    constexpr std::size_t huge_page = 2u << 20;
    void* mapping = ::mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) std::abort();
    // Aligned to a huge page, so that the hint can take effect from the first byte.
    const auto address = reinterpret_cast<std::uintptr_t>(mapping);
    char* block = reinterpret_cast<char*>((address + huge_page - 1) & ~(huge_page - 1));
    ::madvise(block, size, huge_pages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    const std::size_t huge_before = anonymous_huge_kib();
    const double ms = once_ms([&] {
      for (std::size_t at = 0; at < size; at += 4096) static_cast<volatile char*>(block)[at] = 1;
    });
    const std::size_t huge_kib = anonymous_huge_kib() - huge_before;
    ::munmap(mapping, size + huge_page);
    const double ms_per_mib = ms / static_cast<double>(size >> 20);
    if (ms_per_mib < best.ms_per_mib) best = {.ms_per_mib = ms_per_mib, .huge_mib = huge_kib >> 10};
  }
  return best;
}

}  // namespace

void report_first_touch() {
  const FirstTouch small_pages = first_touch(false);
  const FirstTouch huge_pages = first_touch(true);
  std::printf(
      "Fresh memory, first touch (best of 3 mappings of %zu MiB): %.3f ms per MiB in 4 KiB pages "
      "(%.2f us a page); %.3f ms per MiB with a huge-page hint (%zu MiB in huge pages)\n",
      first_touch_size >> 20, small_pages.ms_per_mib, small_pages.ms_per_mib * 1000 / 256,
      huge_pages.ms_per_mib, huge_pages.huge_mib);
}

}  // namespace qh
