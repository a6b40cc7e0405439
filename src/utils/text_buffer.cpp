#include "utils/text_buffer.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <ostream>
#include <span>
#include <string_view>
#include <utility>

namespace qh {

namespace {

// Blocks are whole, aligned huge pages, so that the kernel can back all of a block with them.
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

std::size_t block_length_for(std::size_t size) {
  return (size + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
}

// A fresh page's first touch from this cost on (microseconds) makes huge pages pay: one
// fault then brings in 2 MiB instead of 4 KiB. Where a fault costs tens of microseconds (a
// virtual machine that shadows page tables) they save most of a fresh read's time. Where it
// costs about one, they save a few milliseconds of a 60 MB read, while the first touch of a
// whole 2 MiB page now and then stalls for tens of milliseconds more than that.
constexpr double dear_first_touch_us = 5;
constexpr std::size_t first_touch_probe_pages = 64;

// The cost of a fresh page's first touch in this process, in microseconds: the better of two
// small fresh mappings touched page by page. A mapping refused reads as dear.
double first_touch_us_per_page() {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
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

// Whether text blocks are asked for in huge pages: where a fresh page's first touch is dear,
// measured once per process. QH_TEXT_HUGE_PAGES "1" or "0" asks for them or not whatever the
// cost, to measure both.
bool huge_pages_wanted() {
  static const bool wanted = [] {
    const char* setting = std::getenv("QH_TEXT_HUGE_PAGES");
    if (setting != nullptr && std::string_view(setting) == "0") return false;
    if (setting != nullptr && std::string_view(setting) == "1") return true;
    return first_touch_us_per_page() >= dear_first_touch_us;
  }();
  return wanted;
}

struct Block {
  char* address = nullptr;
  std::size_t length = 0;
};

// A fresh mapping of `length` bytes aligned to a huge page, for a text of `size` bytes;
// std::bad_alloc when there is none.
Block map_block(std::size_t length, std::size_t size) {
  const std::size_t mapped = length + huge_page_bytes;
  void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  auto* const first = static_cast<char*>(start);
  const auto misalignment = reinterpret_cast<std::uintptr_t>(first) % huge_page_bytes;
  char* const aligned = misalignment == 0 ? first : first + (huge_page_bytes - misalignment);
  if (aligned > first) ::munmap(first, static_cast<std::size_t>(aligned - first));
  char* const end = aligned + length;
  if (end < first + mapped) ::munmap(end, static_cast<std::size_t>(first + mapped - end));
  // Only a hint: a kernel without transparent huge pages refuses it, and 4 KiB pages serve.
  // The huge page the text ends in would be resident whole, so the hint stops before it: the
  // room left for a larger text later costs nothing until it is used.
  const std::size_t whole_pages = size / huge_page_bytes * huge_page_bytes;
  if (huge_pages_wanted() && whole_pages > 0) ::madvise(aligned, whole_pages, MADV_HUGEPAGE);
  return {aligned, length};
}

void unmap_block(Block block) { ::munmap(block.address, block.length); }

// The free blocks kept for the next large texts, shared by every thread.
class BlockKeeper {
 public:
  // The smallest free block that holds `length` bytes, else a fresh mapping for a text of
  // `size` bytes; `reused` tells which.
  Block take(std::size_t length, std::size_t size, bool& reused) {
    {
      const std::lock_guard lock(mutex_);
      Block* best = nullptr;
      for (Block& block : free()) {
        if (block.length >= length && (best == nullptr || block.length < best->length)) {
          best = &block;
        }
      }
      if (best != nullptr) {
        const Block taken = *best;
        *best = free_[--free_count_];
        reused = true;
        return taken;
      }
    }
    reused = false;
    return map_block(length, size);
  }

  // Keeps the block; when that makes one too many, the smallest goes back to the system.
  void give_back(Block block) noexcept {
    Block dropped{};
    {
      const std::lock_guard lock(mutex_);
      free_[free_count_++] = block;
      if (free_count_ > kept_block_count) {
        const auto smallest = std::ranges::min_element(free(), {}, &Block::length);
        dropped = *smallest;
        *smallest = free_[--free_count_];
      }
    }
    if (dropped.address != nullptr) unmap_block(dropped);
  }

  void release_all() noexcept {
    std::array<Block, kept_block_count + 1> released{};
    std::size_t count = 0;
    {
      const std::lock_guard lock(mutex_);
      released = free_;
      count = std::exchange(free_count_, 0);
    }
    for (std::size_t i = 0; i < count; ++i) unmap_block(released[i]);
  }

  std::size_t kept_bytes() {
    const std::lock_guard lock(mutex_);
    std::size_t bytes = 0;
    for (const Block& block : free()) bytes += block.length;
    return bytes;
  }

 private:
  std::span<Block> free() { return std::span(free_).first(free_count_); }

  std::mutex mutex_;
  std::array<Block, kept_block_count + 1> free_{};
  std::size_t free_count_ = 0;
};

BlockKeeper& keeper() {
  // Never destroyed: texts may still be dropped while the program ends.
  static auto* const instance = new BlockKeeper();
  return *instance;
}

}  // namespace

TextBuffer::TextBuffer(std::size_t size) : size_(size) {
  if (size < smallest_kept_text) {
    // malloc(0) may answer null; one byte keeps data() valid.
    data_ = static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1)));
    if (data_ == nullptr) throw std::bad_alloc();
    return;
  }
  bool reused = false;
  const Block block = keeper().take(block_length_for(size), size, reused);
  data_ = block.address;
  block_length_ = block.length;
  fresh_ = !reused;
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      block_length_(std::exchange(other.block_length_, 0)),
      fresh_(std::exchange(other.fresh_, true)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    block_length_ = std::exchange(other.block_length_, 0);
    fresh_ = std::exchange(other.fresh_, true);
  }
  return *this;
}

TextBuffer::~TextBuffer() { release(); }

void TextBuffer::shrink_to(std::size_t size) noexcept { size_ = std::min(size_, size); }

void TextBuffer::release() noexcept {
  if (data_ == nullptr) return;
  if (block_length_ == 0) {
    std::free(data_);
  } else {
    keeper().give_back({data_, block_length_});
  }
  data_ = nullptr;
  size_ = 0;
  block_length_ = 0;
}

std::ostream& operator<<(std::ostream& out, const TextBuffer& text) { return out << text.view(); }

std::size_t kept_text_memory_bytes() { return keeper().kept_bytes(); }

void release_kept_text_memory() { keeper().release_all(); }

}  // namespace qh
