#pragma once

#include "utils/unit_index.hpp"

namespace qh {

// The reference the unit index is measured against: every lookup is one search of the
// literal lookup pattern over the whole save text, and every block is walked from its start.
class LiteralPatternLookup final : public UnitLookup {
 public:
  explicit LiteralPatternLookup(std::string_view text) : text_(text) {}
  [[nodiscard]] std::string_view text() const override { return text_; }
  [[nodiscard]] std::optional<UnitHeader> find(UnitKind kind, std::string_view id) const override {
    return find_unit_by_pattern(text_, kind, id);
  }
  // Each block walked afresh from its start.
  [[nodiscard]] std::optional<std::string_view> block_at(std::size_t offset) const override {
    return UnitBlocks(text_).block_at(offset);
  }

 private:
  std::string_view text_;
};

}  // namespace qh
