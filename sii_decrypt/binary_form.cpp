/*
 * Turns a binary save into its text form in passes that share one BinaryLayout.
 * measure_binary_form runs BinaryRenderer once with a TextSkipper over the whole file; that pass
 * stores every structure definition and a checkpoint at a block start every 64 KiB or more of
 * input. It then measures the text of each stretch between checkpoints in parallel with
 * TextCounters and turns the sizes into text offsets. write_binary_form needs that measured
 * layout: it renders evenly spread groups of stretches in parallel, each TextWriter filling only
 * its own slice of the output. One renderer template serves all three sinks, and the sink's flags
 * decide whether it stores definitions or skips values.
 */
#include "binary_form.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "binary_value_types.hpp"
#include "byte_reader.hpp"
#include "limits.hpp"
#include "parallel/parallel_parts.hpp"
#include "sii_text_writer.hpp"
#include "structure_definitions.hpp"

// Passes a failed read on to the caller, or names its value.
#define SII_TRY(name, expression)                                           \
  auto name##_read = (expression);                                          \
  if (!name##_read) return std::unexpected(std::move(name##_read).error()); \
  const auto name = *name##_read

// Passes on the failure of a Decoded<void> expression and, unlike SII_TRY, names no value.
#define SII_CHECK(expression) \
  if (auto check_ = (expression); !check_) return std::unexpected(check_.error())

namespace sii {

// What the first pass learnt, for the others: every structure, and places where the text can
// be cut so that parts of it are measured and written in parallel (the text offsets are
// filled in once the parts are measured).
struct BinaryLayout {
  // A block start where rendering can begin on its own; its text offset is the total measured text
  // of all the stretches before it.
  struct Checkpoint {
    std::size_t input_offset;  // a block starts here
    std::size_t text_offset;   // its text starts here
  };
  std::uint32_t version = 0;
  StructureDefinitions definitions;
  std::vector<Checkpoint> checkpoints;
};

// Defined here, where BinaryLayout is complete, so that the owning pointer can be held where the
// type is only declared.
void BinaryLayoutDelete::operator()(BinaryLayout* layout) const { delete layout; }

namespace {

// Bytes of input between two places where the text can be cut: a save of tens of megabytes
// gives hundreds of stretches, which threads measure in turn.
constexpr std::size_t checkpoint_spacing = std::size_t{64} << 10;
// The text of a large save is measured and written in a few milliseconds per CPU: up to
// eight of them.
constexpr unsigned max_writer_threads = 8;
// The write pass cuts the text into up to this many parts per thread, so that threads taking parts
// in turn even out their load: 8 threads give at most 32 parts.
constexpr std::size_t parts_per_writer_thread = 4;

constexpr std::uint32_t u32_all_ones = 0xFFFF'FFFF;
constexpr std::uint16_t u16_all_ones = 0xFFFF;
constexpr std::uint64_t u64_all_ones = ~std::uint64_t{0};
// The id's first byte with this value means a single 64-bit value follows instead of token parts.
constexpr std::uint8_t nameless_id = 0xFF;
// write_placement takes each 12-bit sector coordinate, subtracts the bias and multiplies by this
// size to shift the position.
constexpr int sector_size = 512;
constexpr int sector_bias = 2048;

// The first pass (TextSkipper) fills the layout; measuring (TextCounter) and writing
// (TextWriter) only read it.
template <typename Sink>
class BinaryRenderer {
  // Only the skipping sink fills the layout; the other sinks get it const, so threads that share
  // it while measuring or writing cannot change it.
  static constexpr bool fills_layout = Sink::skips_values;
  using Layout = std::conditional_t<fills_layout, BinaryLayout, const BinaryLayout>;

 public:
  // The version comes from the layout, so a stretch that starts past the header still reads
  // placements by the file's version.
  BinaryRenderer(std::span<const std::byte> file, Sink& out, Layout& layout)
      : m_reader(file), m_out(out), m_layout(layout), m_version(layout.version) {}

  // Renders the blocks from input offset `start` (0: the file's start) up to the block
  // at `stop`, or to the end marker when there is no stop.
  Decoded<void> render(std::size_t start, std::optional<std::size_t> stop) {
    // Only a render from the file's start reads the header: four bytes that are not checked, then
    // a version that must be 1 to 3. Other starts only move the reader to `start`.
    if (start == 0) {
      SII_TRY(magic, m_reader.read_bytes(4));
      (void)magic;
      SII_TRY(version, m_reader.read_u32_le());
      if (version < 1 || version > 3) {
        return decode_failure(DecodeErrorKind::corrupt, "unknown binary version");
      }
      m_version = version;
      if constexpr (fills_layout) m_layout.version = version;
      m_out.append(std::string_view("SiiNunit\n{\n"));
    } else {
      SII_TRY(skipped, m_reader.read_bytes(start));
      (void)skipped;
    }
    // Checkpoints are taken before a block is read, so each lies on a block start at least 64 KiB
    // past the previous one: blocks at 0, 40000 and 70000 give one checkpoint at 70000.
    std::size_t last_checkpoint = 0;
    while (true) {
      // A stop is always a recorded checkpoint, that is a block start, so the reader lands on it
      // exactly; the block there belongs to the next stretch.
      if (stop && m_reader.offset() == *stop) return {};
      if constexpr (fills_layout) {
        if (m_reader.offset() - last_checkpoint >= checkpoint_spacing) {
          last_checkpoint = m_reader.offset();
          m_layout.checkpoints.push_back({last_checkpoint, 0});
        }
      }
      const std::size_t block_start = m_reader.offset();
      SII_TRY(block, m_reader.read_u32_le());
      // A nonzero number is a data block of a structure defined earlier in the file; zero is
      // followed by a marker byte: 0 ends the data, 1 starts a definition.
      if (block != 0) {
        const StructureDefinitions::Structure* structure = definitions().find(block);
        if (structure == nullptr) {
          return decode_failure(DecodeErrorKind::corrupt, "data block of an undefined structure");
        }
        SII_CHECK(render_unit(*structure));
        // Checked after every unit, so an overlong text fails while rendering rather than at the
        // end.
        SII_CHECK(check_text_limit());
        continue;
      }
      SII_TRY(marker, m_reader.read_u8());
      if (marker == 0) break;
      if (marker != 1) return decode_failure(DecodeErrorKind::corrupt, "unknown block marker");
      SII_CHECK(read_structure(block_start));
    }
    // Only the stretch without a stop reaches the end marker, so only that one checks for trailing
    // bytes.
    if (!m_reader.at_end()) {
      return decode_failure(DecodeErrorKind::corrupt, "bytes after the end of the data");
    }
    m_out.append(std::string_view("}\n"));
    return check_text_limit();
  }

 private:
  Decoded<void> check_text_limit() const {
    if (m_out.overflowed()) return decode_failure(DecodeErrorKind::too_large, "text too large");
    return {};
  }

  const StructureDefinitions& definitions() const { return m_layout.definitions; }

  // A definition block from its id on; `block_start` is where the block began. The first
  // pass stores it, the writing pass (which has every structure already) only reads past it.
  Decoded<void> read_structure(std::size_t block_start) {
    // The bytes read since the definition block began, handed to each definition call as it goes.
    const auto used = [&] { return m_reader.offset() - block_start; };
    SII_TRY(id, m_reader.read_u32_le());
    SII_TRY(class_name, m_reader.read_string(max_name_bytes));
    if constexpr (fills_layout) SII_CHECK(m_layout.definitions.begin_structure(class_name, used()));
    while (true) {
      SII_TRY(type_id, m_reader.read_u32_le());
      if (type_id == 0) break;
      const auto type = value_type(type_id);
      if (!type) return decode_failure(DecodeErrorKind::corrupt, "unknown value type");
      SII_TRY(name, m_reader.read_string(max_name_bytes));
      if constexpr (fills_layout) SII_CHECK(m_layout.definitions.add_field(*type, name, used()));
      // An ordinal field's table of keys and texts follows its name directly.
      if (type_id == ordinal_type_id) SII_CHECK(read_ordinal_table(used));
    }
    if constexpr (fills_layout) SII_CHECK(m_layout.definitions.end_structure(id, used()));
    return {};
  }

  template <typename Used>
  Decoded<void> read_ordinal_table(const Used& used) {
    SII_TRY(count, m_reader.read_u32_le());
    // Bounds the count by the bytes left before looping, so a corrupt huge count fails at once as
    // truncated instead of reading on.
    if (count > m_reader.remaining() / smallest_ordinal_entry) {
      return decode_failure(DecodeErrorKind::truncated, "ordinal table longer than the data");
    }
    if constexpr (fills_layout) SII_CHECK(m_layout.definitions.begin_ordinals(count, used()));
    for (std::uint32_t i = 0; i < count; ++i) {
      SII_TRY(key, m_reader.read_u32_le());
      SII_TRY(text, m_reader.read_string(max_name_bytes));
      if constexpr (fills_layout) SII_CHECK(m_layout.definitions.add_ordinal(key, text, used()));
    }
    if constexpr (fills_layout) SII_CHECK(m_layout.definitions.end_ordinals());
    return {};
  }

  // Writes the unit's header and id, then one line per plain field; an array field gets a line
  // with its count and then one indexed line per element.
  Decoded<void> render_unit(const StructureDefinitions::Structure& structure) {
    m_out.append(definitions().header_start(structure));
    SII_CHECK(write_id());
    m_out.append(std::string_view(" {\n"));
    for (const StructureDefinitions::Field& field : definitions().fields(structure)) {
      if (!field.type.array) {
        m_out.append(definitions().line_start(field));
        SII_CHECK(write_value(field));
        m_out.append('\n');
        continue;
      }
      SII_TRY(count, m_reader.read_u32_le());
      // The same bound as for ordinal tables: each element takes at least the smallest encoding of
      // its kind in this version.
      if (count > m_reader.remaining() / smallest_encoding(field.type.kind, m_version)) {
        return decode_failure(DecodeErrorKind::truncated, "array longer than the data");
      }
      m_out.append(definitions().line_start(field));
      write_integer(m_out, count);
      m_out.append('\n');
      for (std::uint32_t i = 0; i < count; ++i) {
        m_out.append(definitions().index_start(field));
        m_out.append('[');
        write_integer(m_out, i);
        m_out.append(std::string_view("]: "));
        SII_CHECK(write_value(field));
        m_out.append('\n');
        // An array can hold most of the file: stop counting as soon as its text is too long.
        if constexpr (Sink::measures_only) SII_CHECK(check_text_limit());
      }
    }
    m_out.append(std::string_view("}\n\n"));
    return {};
  }

  // Copies the bytes out with memcpy, so the input needs no float alignment.
  template <std::size_t count>
  Decoded<std::array<float, count>> read_floats() {
    SII_TRY(bytes, m_reader.read_bytes(count * sizeof(float)));
    std::array<float, count> values;
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
  }

  void write_float_list(std::span<const float> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i != 0) m_out.append(std::string_view(", "));
      write_float(m_out, values[i]);
    }
  }

  // "(w; x, y, z)"
  void write_rotation(std::span<const float, 4> wxyz) {
    m_out.append('(');
    write_float(m_out, wxyz[0]);
    m_out.append(std::string_view("; "));
    write_float_list(wxyz.subspan<1>());
    m_out.append(')');
  }

  // Version 1 stores the position and rotation as seven floats; later versions store eight, the
  // fourth packing a sector that is added to x and z.
  Decoded<void> write_placement() {
    std::array<float, 3> position;
    std::array<float, 4> rotation;
    if (m_version == 1) {
      SII_TRY(values, read_floats<7>());
      std::copy_n(values.begin(), 3, position.begin());
      std::copy_n(values.begin() + 3, 4, rotation.begin());
    } else {
      SII_TRY(values, read_floats<8>());
      // f3 packs the sector of the position: 12 bits each for x and z.
      if (!(values[3] >= -2147483648.0f && values[3] < 2147483648.0f)) {
        return decode_failure(DecodeErrorKind::corrupt, "placement sector out of range");
      }
      // The range check above keeps this conversion defined; x's sector is the low 12 bits and z's
      // the next 12.
      const auto sector = static_cast<std::int32_t>(values[3]);
      // For sector 0x801802: x gets (0x802 − 2048) × 512 = 1024 added and z gets (0x801 − 2048) ×
      // 512 = 512.
      position[0] = values[0] + static_cast<float>(((sector & 0xFFF) - sector_bias) * sector_size);
      position[1] = values[1];
      position[2] =
          values[2] + static_cast<float>((((sector >> 12) & 0xFFF) - sector_bias) * sector_size);
      std::copy_n(values.begin() + 4, 4, rotation.begin());
    }
    m_out.append('(');
    write_float_list(position);
    m_out.append(std::string_view(") "));
    write_rotation(rotation);
    return {};
  }

  Decoded<void> write_token(std::uint64_t value) {
    // The skipping pass does not decode tokens, so an invalid token fails only in the passes that
    // write text.
    if constexpr (Sink::skips_values) return {};
    char chars[max_token_length];
    const int length = decode_token(value, chars);
    // A negative length marks an invalid token; an empty one is written as a pair of quotes.
    if (length < 0) return decode_failure(DecodeErrorKind::corrupt, "invalid token");
    if (length == 0) {
      m_out.append(std::string_view("\"\""));
    } else {
      m_out.append(std::string_view(chars, static_cast<std::size_t>(length)));
    }
    return {};
  }

  Decoded<void> write_id() {
    SII_TRY(parts, m_reader.read_u8());
    // The first byte picks the form: 0xFF for one nameless 64-bit value, 0 for null, otherwise
    // that many 64-bit token parts joined by dots.
    if (parts == nameless_id) {
      SII_TRY(value, m_reader.read_u64_le());
      write_nameless_id(m_out, value);
      return {};
    }
    if (parts == 0) {
      m_out.append(std::string_view("null"));
      return {};
    }
    // The skipping pass steps over the parts without decoding them.
    if constexpr (Sink::skips_values) {
      SII_TRY(skipped, m_reader.read_bytes(std::size_t{parts} * sizeof(std::uint64_t)));
      (void)skipped;
      return {};
    }
    for (unsigned i = 0; i < parts; ++i) {
      SII_TRY(value, m_reader.read_u64_le());
      char chars[max_token_length];
      const int length = decode_token(value, chars);
      // Unlike a token value, an id part may not decode to empty text.
      if (length <= 0) return decode_failure(DecodeErrorKind::corrupt, "invalid id part");
      if (i != 0) m_out.append('.');
      m_out.append(std::string_view(chars, static_cast<std::size_t>(length)));
    }
    return {};
  }

  template <typename Integer>
  Decoded<void> write_integer_value(std::optional<Integer> nil_value = std::nullopt) {
    SII_TRY(value, m_reader.read_le<Integer>());
    // For unsigned kinds the all-ones value is written as nil: a u16 of 65535 prints "nil".
    if (nil_value && value == *nil_value) {
      m_out.append(std::string_view("nil"));
    } else if constexpr (std::is_signed_v<Integer>) {
      write_integer(m_out, value);
    } else {
      write_integer(m_out, value);
    }
    return {};
  }

  Decoded<void> write_value(const StructureDefinitions::Field& field) {
    switch (field.type.kind) {
      case ValueKind::string: {
        SII_TRY(text, m_reader.read_string());
        write_string(m_out, text);
        return {};
      }
      case ValueKind::token: {
        SII_TRY(value, m_reader.read_u64_le());
        return write_token(value);
      }
      case ValueKind::float1: {
        SII_TRY(value, m_reader.read_f32_le());
        write_float(m_out, value);
        return {};
      }
      case ValueKind::float2: {
        SII_TRY(values, read_floats<2>());
        m_out.append('(');
        write_float_list(values);
        m_out.append(')');
        return {};
      }
      case ValueKind::float3: {
        SII_TRY(values, read_floats<3>());
        m_out.append('(');
        write_float_list(values);
        m_out.append(')');
        return {};
      }
      case ValueKind::int3: {
        using Int3 = std::array<std::int32_t, 3>;
        SII_TRY(values, m_reader.read_le<Int3>());
        m_out.append('(');
        for (std::size_t i = 0; i < values.size(); ++i) {
          if (i != 0) m_out.append(std::string_view(", "));
          write_integer(m_out, values[i]);
        }
        m_out.append(')');
        return {};
      }
      case ValueKind::quaternion: {
        SII_TRY(values, read_floats<4>());
        write_rotation(values);
        return {};
      }
      case ValueKind::placement:
        return write_placement();
      case ValueKind::s32:
        return write_integer_value<std::int32_t>();
      case ValueKind::u32:
        return write_integer_value<std::uint32_t>(u32_all_ones);
      case ValueKind::s16:
        return write_integer_value<std::int16_t>();
      case ValueKind::u16:
        return write_integer_value<std::uint16_t>(u16_all_ones);
      case ValueKind::s64:
        return write_integer_value<std::int64_t>();
      case ValueKind::u64:
        return write_integer_value<std::uint64_t>(u64_all_ones);
      case ValueKind::boolean: {
        SII_TRY(value, m_reader.read_u8());
        m_out.append(value != 0 ? std::string_view("true") : std::string_view("false"));
        return {};
      }
      case ValueKind::ordinal: {
        SII_TRY(key, m_reader.read_u32_le());
        // The key must be in the table read with this field's definition; a key outside it marks
        // the file corrupt.
        const auto text = definitions().ordinal_text(field, key);
        if (!text) return decode_failure(DecodeErrorKind::corrupt, "ordinal key not in its table");
        m_out.append(*text);
        return {};
      }
      case ValueKind::id:
        return write_id();
    }
    // Reached only for a kind that no case above handles.
    return decode_failure(DecodeErrorKind::internal, "unhandled value kind");
  }

  ByteReader m_reader;
  Sink& m_out;
  Layout& m_layout;
  // Kept apart from the layout's copy, since the measuring and writing passes take the layout
  // const and a stretch past the header reads no version of its own.
  std::uint32_t m_version;
};

// Renders the blocks from input offset `start` to the block at `stop` (to the end marker
// when there is none) into `out`: their measure or their text.
template <typename Sink>
Decoded<void> render_stretch(std::span<const std::byte> file, const BinaryLayout& layout,
                             std::size_t start, std::optional<std::size_t> stop,
                             Sink& out) noexcept {
  // Stretches run on worker threads and this function is noexcept, so an allocation failure or any
  // other exception becomes a decode failure here.
  try {
    return BinaryRenderer(file, out, layout).render(start, stop);
  } catch (const std::bad_alloc&) {
    return decode_failure(DecodeErrorKind::out_of_memory, "out of memory while rendering");
  } catch (...) {
    return decode_failure(DecodeErrorKind::internal, "unexpected failure while rendering");
  }
}

// The stretches between the checkpoints, `parts` of them, taken in turn by `threads`
// threads; `stretch(part, start, stop)` renders one. The first failure in the file's order.
template <typename Stretch>
Decoded<void> render_in_parts(const std::vector<std::size_t>& starts, unsigned threads,
                              const Stretch& stretch) {
  // Results are kept per stretch, so the failure returned is that of the earliest stretch in the
  // file, whichever thread finished first.
  const std::size_t parts = starts.size();
  std::vector<Decoded<void>> results(parts);
  qh::run_parts_in_turn(threads, parts, [&](unsigned, std::size_t part) {
    // The last stretch has no stop: it runs to the end marker and checks for trailing bytes.
    const std::optional<std::size_t> stop =
        part + 1 == parts ? std::nullopt : std::optional(starts[part + 1]);
    results[part] = stretch(part, starts[part], stop);
  });
  for (const auto& result : results) {
    if (!result) return result;
  }
  return {};
}

// A single stretch is enough for a part; the thread count is capped by the stretch count, the
// usable CPUs and eight.
unsigned render_threads(std::size_t stretches) {
  return qh::parallel_part_count(stretches, 1, max_writer_threads);
}

}  // namespace

Decoded<MeasuredBinary> measure_binary_form(std::span<const std::byte> file,
                                            std::size_t text_limit) {
  // The first pass runs alone over the whole file, since every stretch needs the structures it
  // defines before rendering.
  BinaryLayoutPtr layout(new BinaryLayout);
  TextSkipper skipper;
  SII_CHECK(BinaryRenderer(file, skipper, *layout).render(0, std::nullopt));

  // Each stretch between two checkpoints measured on its own, in parallel.
  std::vector<std::size_t> starts = {0};
  // Stretch 0 starts at the file's start and stretch i + 1 at checkpoint i.
  for (const auto& checkpoint : layout->checkpoints) starts.push_back(checkpoint.input_offset);
  std::vector<std::size_t> sizes(starts.size());
  SII_CHECK(render_in_parts(
      starts, render_threads(starts.size()),
      [&](std::size_t part, std::size_t start, std::optional<std::size_t> stop) -> Decoded<void> {
        // Each stretch counts against the whole limit on its own, so a single oversized stretch
        // fails without waiting for the sum.
        TextCounter counter(text_limit);
        SII_CHECK(render_stretch(file, *layout, start, stop, counter));
        if (counter.overflowed()) {
          return decode_failure(DecodeErrorKind::too_large, "text too large");
        }
        sizes[part] = counter.size();
        return {};
      }));
  // The running sum after stretch i is where checkpoint i's text starts: sizes 100, 250 and 80
  // give checkpoint offsets 100 and 350 and a text of 430 bytes.
  std::size_t text_size = 0;
  for (std::size_t part = 0; part < sizes.size(); ++part) {
    text_size += sizes[part];
    if (text_size > text_limit) return decode_failure(DecodeErrorKind::too_large, "text too large");
    if (part < layout->checkpoints.size()) layout->checkpoints[part].text_offset = text_size;
  }
  return MeasuredBinary{text_size, std::move(layout)};
}

Decoded<void> write_binary_form(std::span<const std::byte> file, const BinaryLayout& layout,
                                std::span<std::byte> out,
                                const std::function<void(std::size_t, std::size_t)>& read) {
  // Cut the text at evenly spread checkpoints into a few parts per thread, which the threads
  // take one after another: a thread slowed by other work on its CPU writes fewer of them.
  const unsigned threads = render_threads(layout.checkpoints.size() + 1);
  // Never more parts than stretches, so every part has at least one stretch.
  const std::size_t parts =
      std::min<std::size_t>(threads * parts_per_writer_thread, layout.checkpoints.size() + 1);
  std::vector<BinaryLayout::Checkpoint> cuts = {{0, 0}};
  for (std::size_t part = 1; part < parts; ++part) {
    // Picks checkpoint index part × n / parts: with 10 checkpoints and 4 parts, the cuts lie at
    // checkpoints 2, 5 and 7.
    cuts.push_back(layout.checkpoints[part * layout.checkpoints.size() / parts]);
  }
  std::vector<std::size_t> starts;
  for (const auto& cut : cuts) starts.push_back(cut.input_offset);
  return render_in_parts(
      starts, threads,
      [&](std::size_t part, std::size_t start, std::optional<std::size_t> stop) -> Decoded<void> {
        // Each part writes into the slice between its cut's measured text offset and the next; the
        // last one runs to the end of `out`, which must hold exactly the measured size.
        const std::size_t text_start = cuts[part].text_offset;
        const std::size_t text_end = stop ? cuts[part + 1].text_offset : out.size();
        TextWriter writer(out.subspan(text_start, text_end - text_start));
        SII_CHECK(render_stretch(file, layout, start, stop, writer));
        // The text must fill its slice exactly; any other length means the two passes rendered the
        // stretch differently.
        if (!writer.complete()) {
          return decode_failure(DecodeErrorKind::internal, "text length changed between passes");
        }
        // Reports the input range whose text is now written; calls come from several threads and
        // not in the file's order.
        read(start, stop.value_or(file.size()));
        return {};
      });
}

}  // namespace sii
