#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qh {

// The unit blocks of one save text. A block starts at a byte offset and runs through the "}"
// that brings the brace depth back to zero after the first "{". Braces count wherever they
// stand.
//
// Every brace step it works out (where the depth after a brace first moves one level back)
// is kept, so that many extractions from one text walk each stretch of it once at most:
// a save whose units never close costs one walk to its end, not one per unit.
class UnitBlocks {
 public:
  // The text must outlive the blocks.
  explicit UnitBlocks(std::string_view text) : text_(text) {}

  // The block that starts at `start`; nothing when `start` is the text's end or the text
  // ends before the block closes. Const, though it adds to the record of brace steps: see
  // `steps_`.
  [[nodiscard]] std::optional<std::string_view> block_at(std::size_t start) const;

  // The characters of the text looked at so far, counted once per look.
  [[nodiscard]] std::size_t visited_characters() const { return visited_; }

 private:
  enum Direction : std::size_t { fall, rise };
  static constexpr std::size_t never = std::string_view::npos;

  std::size_t first_brace_from(std::size_t offset) const;
  // The first brace after `from` (a brace) where the depth is one below (fall) or one above
  // (rise) the depth after `from`; `never` when the text ends first.
  std::size_t level_step(std::size_t from, Direction direction) const;

  std::string_view text_;
  // The brace steps worked out so far, and the characters looked at for them: what
  // `block_at` learns, shared by every extraction over these blocks. Any state of the record
  // gives the same blocks, so a lookup stays const; but it is written unguarded, so one thread
  // at a time extracts blocks, and a second thread takes blocks of its own.
  mutable std::array<std::unordered_map<std::size_t, std::size_t>, 2> steps_;
  mutable std::size_t visited_ = 0;
};

// `UnitBlocks(text).block_at(start)`, copied.
[[nodiscard]] std::optional<std::string> extract_unit_block(std::string_view text,
                                                            std::size_t start);

}  // namespace qh
