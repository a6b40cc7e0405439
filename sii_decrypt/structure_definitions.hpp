#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "binary_value_types.hpp"
#include "decode_error.hpp"

namespace sii {

// The least an ordinal table's entry takes in the file: a u32 key and a string, at least its
// u32 length.
inline constexpr std::size_t smallest_ordinal_entry = 4 + 4;

// The structures a binary file defines, as the text needs them: every spelling in one block
// of characters, fields and ordinal values in flat arrays. A definition makes no text of its
// own, so the cap on the text does not bound it; instead the definition blocks of a file may
// take at most `max_definition_bytes` of it (limits.hpp), counted as they are read, and what
// is stored stays within a small multiple of that.
class StructureDefinitions {
 public:
  struct Ordinal {
    std::uint32_t key;
    std::uint32_t text_offset;
    std::uint32_t text_length;
  };
  struct Field {
    ValueType type;
    std::uint16_t name_length;
    std::uint32_t line_start_offset;  // " name: "
    std::uint32_t first_ordinal;
    std::uint32_t ordinal_count;
  };
  struct Structure {
    std::uint32_t header_offset;  // "class : "
    std::uint32_t header_length;
    std::uint32_t first_field;
    std::uint32_t field_count;
  };

  // A structure is added in steps: its class, then each field and the values of an ordinal
  // field's table, then its id. `definition_bytes` is how much of the file its definition
  // block has taken so far, checked against the budget before anything more is stored.
  [[nodiscard]] Decoded<void> begin_structure(std::string_view class_name,
                                              std::size_t definition_bytes);
  [[nodiscard]] Decoded<void> add_field(ValueType type, std::string_view name,
                                        std::size_t definition_bytes);
  // Room for the table of the last field, refused when the budget cannot hold `count` values.
  [[nodiscard]] Decoded<void> begin_ordinals(std::uint32_t count, std::size_t definition_bytes);
  [[nodiscard]] Decoded<void> add_ordinal(std::uint32_t key, std::string_view text,
                                          std::size_t definition_bytes);
  // Sorts the last field's table by key; a key listed twice is corrupt.
  [[nodiscard]] Decoded<void> end_ordinals();
  // `definition_bytes` is now the whole block's size; an id defined before is corrupt.
  [[nodiscard]] Decoded<void> end_structure(std::uint32_t id, std::size_t definition_bytes);

  // Looked up for every unit.
  [[nodiscard]] const Structure* find(std::uint32_t id) const {
    if (id < small_id_limit) {
      const std::uint32_t entry = id < m_small_ids.size() ? m_small_ids[id] : 0;
      return entry == 0 ? nullptr : &m_structures[entry - 1];
    }
    const auto found = m_large_ids.find(id);
    return found == m_large_ids.end() ? nullptr : &m_structures[found->second];
  }
  [[nodiscard]] std::span<const Field> fields(const Structure& structure) const {
    return std::span(m_fields).subspan(structure.first_field, structure.field_count);
  }
  [[nodiscard]] std::string_view header_start(const Structure& structure) const {
    return text(structure.header_offset, structure.header_length);
  }
  [[nodiscard]] std::string_view line_start(const Field& field) const {
    return text(field.line_start_offset, field.name_length + std::size_t{3});
  }
  // " name", which "[index]: " follows on the lines of an array.
  [[nodiscard]] std::string_view index_start(const Field& field) const {
    return text(field.line_start_offset, field.name_length + std::size_t{1});
  }
  // The text of `key` in an ordinal field's table, or nothing when the table lacks it.
  [[nodiscard]] std::optional<std::string_view> ordinal_text(const Field& field,
                                                             std::uint32_t key) const;

 private:
  [[nodiscard]] std::string_view text(std::uint32_t offset, std::size_t length) const {
    return std::string_view(m_text).substr(offset, length);
  }
  [[nodiscard]] Decoded<void> check_budget(std::size_t definition_bytes) const;
  // Appends the pieces to the text block; answers where they start.
  std::uint32_t store_text(std::string_view before, std::string_view name, std::string_view after);

  std::string m_text;
  std::vector<Field> m_fields;
  std::vector<Ordinal> m_ordinals;
  std::vector<Structure> m_structures;
  // Structure ids are small numbers in real files: those index a table directly (its entry
  // is one more than the m_structures index, 0 for none); others go through a map.
  static constexpr std::uint32_t small_id_limit = 4096;
  std::vector<std::uint32_t> m_small_ids;
  std::unordered_map<std::uint32_t, std::uint32_t> m_large_ids;
  std::size_t m_definition_bytes = 0;  // of the blocks completed
  Structure m_open{};                  // the structure being added
};

}  // namespace sii
