#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace qh {

// The bytes of one text read or decoded in full, such as a save. A large text's memory is
// not handed back to the system when the text is dropped: the process keeps it for the next
// large text, so that a command after the first writes into pages that are already there
// instead of faulting in fresh ones (which, on some machines, costs more than the scan).
// What is kept is bounded: at most `kept_block_count` blocks, each the largest text asked
// for at most, rounded up to whole huge pages. Small texts come from the ordinary heap.
class TextBuffer {
 public:
  TextBuffer() noexcept = default;
  // `size` bytes whose content is not set; std::bad_alloc when there is no memory for them.
  explicit TextBuffer(std::size_t size);
  TextBuffer(TextBuffer&& other) noexcept;
  TextBuffer& operator=(TextBuffer&& other) noexcept;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer();

  [[nodiscard]] char* data() noexcept { return data_; }
  [[nodiscard]] const char* data() const noexcept { return data_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // Keeps only the first `size` bytes (no more than there are).
  void shrink_to(std::size_t size) noexcept;
  // False when the memory was used before, so that its pages are all there already:
  // faulting them in ahead is then wasted work.
  [[nodiscard]] bool fresh_memory() const noexcept { return fresh_; }

  // Makes this the one remembered text, in place of any other: once dropped, its block is
  // kept with its bytes, and `reclaim` hands it out again until the block is taken for
  // another text or given back. Only a text in a kept block can be remembered; the token to
  // reclaim it by, else nothing.
  [[nodiscard]] std::optional<std::uint64_t> remember() noexcept;
  // The remembered text of `token` as it was when dropped, itself and not a copy; nothing
  // when it is not kept any more or is still in use.
  [[nodiscard]] static std::optional<TextBuffer> reclaim(std::uint64_t token);
  // No text is remembered any more: the block of the one that was serves other texts.
  static void forget_remembered() noexcept;

  [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: a text is its view
  friend bool operator==(const TextBuffer& text, std::string_view other) noexcept {
    return text.view() == other;
  }

 private:
  void release() noexcept;

  char* data_ = nullptr;
  std::size_t size_ = 0;
  // The length of the kept-memory block that holds the bytes; 0 for heap memory.
  std::size_t block_length_ = 0;
  bool fresh_ = true;
  // The token this text is remembered by; 0 for none.
  std::uint64_t remembered_ = 0;
};

std::ostream& operator<<(std::ostream& out, const TextBuffer& text);

// Texts of at least this many bytes take kept blocks.
inline constexpr std::size_t smallest_kept_text = std::size_t{1} << 20;
// How many free blocks are kept at most: a save's text and the stored form it was decoded
// from, so that reading and decoding the same save again reuses both. A remembered text's
// block counts among them.
inline constexpr std::size_t kept_block_count = 2;

// The bytes of the free blocks kept for the next texts (their mapped length).
[[nodiscard]] std::size_t kept_text_memory_bytes();

// Gives every kept block back to the system.
void release_kept_text_memory();

}  // namespace qh
