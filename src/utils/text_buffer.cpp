#include "utils/text_buffer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <ostream>
#include <span>
#include <string_view>
#include <utility>

#include "parallel/huge_pages.hpp"

namespace qh {

namespace {

struct Block {
  char* address = nullptr;
  std::size_t length = 0;
  // The token of the remembered text it holds, and that text's size; 0 for none.
  std::uint64_t remembered = 0;
  std::size_t text_size = 0;
};

// A fresh block of `length` bytes for a text of `size` bytes; std::bad_alloc when there is
// none.
Block map_block(std::size_t length, std::size_t size) {
  char* const address = map_huge_page_block(length, size);
  if (address == nullptr) throw std::bad_alloc();
  return {.address = address, .length = length};
}

void unmap_block(Block block) { unmap_huge_page_block(block.address, block.length); }

// The free blocks kept for the next large texts, shared by every thread. One of them may
// hold the remembered text: that block is never taken for another text, only reclaimed.
class BlockKeeper {
 public:
  // The smallest free block that holds `length` bytes, else a fresh mapping for a text of
  // `size` bytes; `reused` tells which.
  Block take(std::size_t length, std::size_t size, bool& reused) {
    std::array<Block, kept_block_count + 1> dropped{};
    std::size_t dropped_count = 0;
    {
      const std::lock_guard lock(mutex_);
      if (Block* best = smallest_other_than_remembered(length); best != nullptr) {
        reused = true;
        return remove(*best);
      }
      // None holds the text: the largest text has grown, and the smaller blocks would only
      // be kept beside the new one.
      for (std::size_t i = 0; i < free_count_;) {
        if (free_[i].remembered == 0) {
          dropped[dropped_count++] = remove(free_[i]);
        } else {
          ++i;
        }
      }
    }
    for (std::size_t i = 0; i < dropped_count; ++i) unmap_block(dropped[i]);
    reused = false;
    return map_block(length, size);
  }

  // Keeps the block; when that makes one too many, the smallest that holds no remembered
  // text goes back to the system. A block of a text no longer remembered keeps nothing.
  void give_back(Block block) noexcept {
    Block dropped{};
    {
      const std::lock_guard lock(mutex_);
      if (block.remembered != remembered_) block.remembered = 0;
      free_[free_count_++] = block;
      if (free_count_ > kept_block_count) dropped = remove(*smallest_other_than_remembered(0));
    }
    if (dropped.address != nullptr) unmap_block(dropped);
  }

  // A token for a text that is now the one remembered (0: none); any text remembered before
  // is not.
  std::uint64_t remember(bool one_more) noexcept {
    const std::lock_guard lock(mutex_);
    remembered_ = one_more ? ++last_token_ : 0;
    for (Block& block : free()) block.remembered = 0;
    return remembered_;
  }

  // The free block of the remembered text of `token`, taken out; nothing when there is none.
  std::optional<Block> reclaim(std::uint64_t token) noexcept {
    const std::lock_guard lock(mutex_);
    if (token == 0 || token != remembered_) return std::nullopt;
    for (Block& block : free()) {
      if (block.remembered == token) return remove(block);
    }
    return std::nullopt;
  }

  void release_all() noexcept {
    std::array<Block, kept_block_count + 1> released{};
    std::size_t count = 0;
    {
      const std::lock_guard lock(mutex_);
      released = free_;
      count = std::exchange(free_count_, 0);
      remembered_ = 0;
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

  // The smallest free block of at least `length` bytes that holds no remembered text, or
  // null. At most one block is remembered, so of two or more free blocks one always serves.
  Block* smallest_other_than_remembered(std::size_t length) {
    Block* smallest = nullptr;
    for (Block& block : free()) {
      if (block.remembered == 0 && block.length >= length &&
          (smallest == nullptr || block.length < smallest->length)) {
        smallest = &block;
      }
    }
    return smallest;
  }

  // Takes `block`, one of the free ones, out of the list.
  Block remove(Block& block) {
    const Block taken = block;
    block = free_[--free_count_];
    return taken;
  }

  std::mutex mutex_;
  std::array<Block, kept_block_count + 1> free_{};
  std::size_t free_count_ = 0;
  std::uint64_t remembered_ = 0;
  std::uint64_t last_token_ = 0;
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
  const Block block = keeper().take(huge_page_block_length(size), size, reused);
  data_ = block.address;
  block_length_ = block.length;
  fresh_ = !reused;
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      block_length_(std::exchange(other.block_length_, 0)),
      fresh_(std::exchange(other.fresh_, true)),
      remembered_(std::exchange(other.remembered_, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    block_length_ = std::exchange(other.block_length_, 0);
    fresh_ = std::exchange(other.fresh_, true);
    remembered_ = std::exchange(other.remembered_, 0);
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
    keeper().give_back(
        {.address = data_, .length = block_length_, .remembered = remembered_, .text_size = size_});
  }
  data_ = nullptr;
  size_ = 0;
  block_length_ = 0;
  remembered_ = 0;
}

std::optional<std::uint64_t> TextBuffer::remember() noexcept {
  if (block_length_ == 0) return std::nullopt;
  remembered_ = keeper().remember(true);
  return remembered_;
}

void TextBuffer::forget_remembered() noexcept { (void)keeper().remember(false); }

std::optional<TextBuffer> TextBuffer::reclaim(std::uint64_t token) {
  const std::optional<Block> block = keeper().reclaim(token);
  if (!block) return std::nullopt;
  TextBuffer text;
  text.data_ = block->address;
  text.size_ = block->text_size;
  text.block_length_ = block->length;
  text.fresh_ = false;
  text.remembered_ = token;
  return text;
}

std::ostream& operator<<(std::ostream& out, const TextBuffer& text) { return out << text.view(); }

std::size_t kept_text_memory_bytes() { return keeper().kept_bytes(); }

void release_kept_text_memory() { keeper().release_all(); }

}  // namespace qh
