#include "utils/unit_block.hpp"

#include <algorithm>
#include <vector>

#include "utils/text_byte_classes.hpp"

namespace qh {

std::optional<std::string_view> UnitBlocks::block_at(std::size_t start) const {
  if (start >= text_.size()) return std::nullopt;
  // A "}" before the first "{" takes the depth below zero; the block then ends where the
  // depth first climbs back to zero.
  std::size_t closes_before = 0;
  std::size_t opening = start;
  for (;; ++opening) {
    opening = first_brace_from(opening);
    if (opening == never) return std::nullopt;
    if (text_[opening] == '{') break;
    ++closes_before;
  }
  std::size_t end = opening;
  if (closes_before == 0) {
    end = level_step(opening, fall);
  } else {
    for (std::size_t level = 1; level < closes_before && end != never; ++level) {
      end = level_step(end, rise);
    }
  }
  if (end == never) return std::nullopt;
  return text_.substr(start, end + 1 - start);
}

std::size_t UnitBlocks::first_brace_from(std::size_t offset) const {
  // Most of a block is attribute lines without a brace, looked at sixteen bytes at a time.
  const std::size_t found = find_in_blocks<UnitBrace>(text_, offset);
  if (offset < text_.size()) visited_ += std::min(found + 1, text_.size()) - offset;
  return found < text_.size() ? found : never;
}

std::size_t UnitBlocks::level_step(std::size_t from, Direction direction) const {
  auto& steps = steps_[direction];
  if (const auto known = steps.find(from); known != steps.end()) return known->second;
  const char toward = direction == fall ? '}' : '{';
  // The braces whose step is still to be found, innermost last. A brace away from the
  // target opens a level of its own whose step comes first; a known step jumps over it.
  std::vector<std::size_t> open{from};
  std::size_t at = from + 1;
  while (!open.empty()) {
    const std::size_t brace = first_brace_from(at);
    if (brace == never) break;
    if (text_[brace] == toward) {
      steps[open.back()] = brace;
      open.pop_back();
      at = brace + 1;
    } else if (const auto known = steps.find(brace); known != steps.end()) {
      // A level that never comes back keeps every level around it from coming back.
      if (known->second == never) break;
      at = known->second + 1;
    } else {
      open.push_back(brace);
      at = brace + 1;
    }
  }
  for (const std::size_t brace : open) steps[brace] = never;
  return steps.at(from);
}

std::optional<std::string> extract_unit_block(std::string_view text, std::size_t start) {
  const auto block = UnitBlocks(text).block_at(start);
  if (!block) return std::nullopt;
  return std::string(*block);
}

}  // namespace qh
