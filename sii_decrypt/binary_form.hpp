#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

#include "decode_error.hpp"
#include "text_sinks.hpp"

namespace sii {

// The binary form ("BSII", versions 1 to 3) as SII text. Measuring checks the whole block
// stream to its end marker (bytes after it are an error) in one pass that spells nothing,
// then counts the text of its stretches in parallel; writing then produces exactly that
// many bytes, in parallel parts too.

struct BinaryLayout;
struct BinaryLayoutDelete {
  void operator()(BinaryLayout* layout) const;
};
using BinaryLayoutPtr = std::unique_ptr<BinaryLayout, BinaryLayoutDelete>;

struct MeasuredBinary {
  std::size_t text_size;
  BinaryLayoutPtr layout;
};

// Fails with too_large once the text passes `text_limit`.
[[nodiscard]] Decoded<MeasuredBinary> measure_binary_form(std::span<const std::byte> file,
                                                          std::size_t text_limit);

// `file` has the content that was measured; `out` holds exactly its text size. Once a
// stretch of the file has been written, `read(begin, end)` is told its offsets, from any
// thread.
[[nodiscard]] Decoded<void> write_binary_form(
    std::span<const std::byte> file, const BinaryLayout& layout, std::span<std::byte> out,
    const std::function<void(std::size_t begin, std::size_t end)>& read);

}  // namespace sii
