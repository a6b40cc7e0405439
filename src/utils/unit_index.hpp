#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/probe_table.hpp"
#include "utils/unit_block.hpp"

namespace qh {

// The unit types that the vehicle scans look up by id. `accessory` stands for every type
// made of lower-case ASCII letters and "_" that ends in "_accessory".
enum class UnitKind { vehicle, trailer, trailer_def, accessory };

// Where a unit header stands in the save text.
struct UnitHeader {
  std::size_t offset = 0;      // byte offset of the header's first character (a line start)
  std::string_view unit_type;  // the header's unit type, a view into the save text

  bool operator==(const UnitHeader&) const = default;
};

// The pattern that finds a unit by id: its header at a line start, the id escaped.
[[nodiscard]] std::string unit_lookup_pattern(UnitKind kind, std::string_view id);

// The first match of `unit_lookup_pattern` in the text, searched from the start.
[[nodiscard]] std::optional<UnitHeader> find_unit_by_pattern(std::string_view text, UnitKind kind,
                                                             std::string_view id);

// Answers unit lookups by id over one save text.
class UnitLookup {
 public:
  virtual ~UnitLookup() = default;
  [[nodiscard]] virtual std::string_view text() const = 0;
  // Exactly the first match of `unit_lookup_pattern(kind, id)` in the text. Safe to call from
  // several threads at once.
  [[nodiscard]] virtual std::optional<UnitHeader> find(UnitKind kind,
                                                       std::string_view id) const = 0;
  // The unit block (as `extract_unit_block` reads it) that starts at the offset. It may add
  // to a record of blocks (`UnitBlocks`), which one thread at a time writes.
  [[nodiscard]] virtual std::optional<std::string_view> block_at(std::size_t offset) const = 0;
};

// The unit's block (the block at its header, a view into the save text), or nothing.
[[nodiscard]] std::optional<std::string_view> find_unit_block(const UnitLookup& save, UnitKind kind,
                                                              std::string_view id);

// The lookups of another unit lookup, with a record of blocks of its own: that record grows
// as blocks are extracted, so a second thread extracting blocks of the same save takes this
// one.
class LookupWithOwnBlocks final : public UnitLookup {
 public:
  explicit LookupWithOwnBlocks(const UnitLookup& save) : save_(save), blocks_(save.text()) {}

  [[nodiscard]] std::string_view text() const override { return save_.text(); }
  [[nodiscard]] std::optional<UnitHeader> find(UnitKind kind, std::string_view id) const override {
    return save_.find(kind, id);
  }
  [[nodiscard]] std::optional<std::string_view> block_at(std::size_t offset) const override {
    return blocks_.block_at(offset);
  }

 private:
  const UnitLookup& save_;
  UnitBlocks blocks_;
};

// The most workers that build a `UnitIndex` of a text of `text_size` bytes side by side: four,
// and for a text of more than 64 MiB one per 16 MiB of it, up to eight, since a long text
// streams from memory rather than from the cache and more workers keep more of it in flight.
// The index takes no more of them than the CPUs this process may use and the stretches it is
// built from.
[[nodiscard]] unsigned unit_index_worker_limit(std::size_t text_size);

// The first header at a line start for each (kind, id), found in one pass over the text when
// it is built. The text must outlive the index. Built per command; nothing is kept beyond it.
// Its tables are flat (12 bytes a slot), since a long-run save holds hundreds of thousands of
// vehicle and accessory units.
class UnitIndex final : public UnitLookup {
 public:
  // Each of the marked prefixes ends in " :"; the same pass finds every place where one
  // stands (see `prefix_offsets`). A text of 16 MiB or more is cut into stretches of about
  // 256 KiB; a shorter one, or any text on a single CPU, is indexed in one pass.
  explicit UnitIndex(std::string_view text, std::span<const std::string_view> marked_prefixes = {});
  // The same index, built from `parts` stretches of the text (at least one), which workers
  // side by side take in turn (see `unit_index_worker_limit`).
  UnitIndex(std::string_view text, std::span<const std::string_view> marked_prefixes,
            unsigned parts);

  [[nodiscard]] std::string_view text() const override { return text_; }
  [[nodiscard]] std::optional<UnitHeader> find(UnitKind kind, std::string_view id) const override;
  [[nodiscard]] std::optional<std::string_view> block_at(std::size_t offset) const override {
    return blocks_.block_at(offset);
  }
  // Every offset where the marked prefix with that position stands in the text, ascending.
  [[nodiscard]] std::span<const std::size_t> prefix_offsets(std::size_t prefix) const {
    return prefix_offsets_.at(prefix);
  }
  // The blocks' record of the work done, shared by every extraction over this index.
  [[nodiscard]] const UnitBlocks& blocks() const { return blocks_; }

 private:
  // One header: where its line starts, where its id ends, and its key's hash, which places it
  // in the table and spares most comparisons with the text. Free while `id_end` is 0.
  struct Slot {
    std::uint32_t hash_tag = 0;
    std::uint32_t line_start = 0;
    std::uint32_t id_end = 0;

    [[nodiscard]] bool is_free() const { return id_end == 0; }
    [[nodiscard]] std::uint32_t hash() const { return hash_tag; }
  };
  static constexpr std::size_t first_table_size = 1024;

  // How many headers are on their way into a table at once: a header's slot is fetched when
  // the scan meets it, and it goes in this many headers later, once the slot is at hand.
  static constexpr std::size_t prefetch_depth = 8;
  // A header on its way into a table; they go in in text order.
  struct PendingHeader {
    Slot slot;
    std::uint32_t id_start = 0;
    UnitKind kind = UnitKind::vehicle;
  };
  // Each worker fills one table: a table starts a cache line of its own, so that one worker's
  // writes never evict the lines another one reads.
  struct alignas(64) HeaderTable {
    ProbeTable<Slot> slots{first_table_size};
    std::array<PendingHeader, prefetch_depth> pending;
    std::size_t pending_count = 0;
  };
  using PrefixOffsets = std::vector<std::vector<std::size_t>>;

  // Indexes the headers whose line starts (after the "\n") in (begin, end], and `begin` when
  // it is 0, into `table`, and marks the prefixes whose " :" stands in [begin, end). A table's
  // stretches come in text order.
  void index_stretch(std::size_t begin, std::size_t end, HeaderTable& table,
                     PrefixOffsets& prefix_offsets) const;
  // Puts the headers still on their way into the table.
  void insert_pending(HeaderTable& table) const;
  void index_line(std::size_t line_start, HeaderTable& table) const;
  void mark_prefixes_ending_at(std::size_t end, PrefixOffsets& prefix_offsets) const;
  void add(HeaderTable& table, UnitKind kind, std::size_t line_start, std::size_t id_start,
           std::size_t id_end) const;
  void insert(HeaderTable& table, const PendingHeader& header) const;
  [[nodiscard]] static std::uint32_t key_tag(UnitKind kind, std::string_view id);
  [[nodiscard]] std::size_t type_length_at(std::size_t line_start) const;
  [[nodiscard]] bool holds(const Slot& slot, UnitKind kind, std::string_view id) const;

  std::string_view text_;
  UnitBlocks blocks_;
  std::vector<std::string_view> marked_prefixes_;
  PrefixOffsets prefix_offsets_;
  // One table per worker: each holds the first header of a key among the stretches that
  // worker took, and the earliest of the tables' headers is the first in the text.
  std::vector<HeaderTable> tables_;
  // Offsets past 32 bits do not fit the slots: such a text is searched with the pattern.
  bool indexed_ = false;
};

}  // namespace qh
