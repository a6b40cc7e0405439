#include "binary_form.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "byte_reader.hpp"
#include "limits.hpp"
#include "sii_text_writer.hpp"

// Passes a failed read on to the caller, or names its value.
#define SII_TRY(name, expression)                                           \
  auto name##_read = (expression);                                          \
  if (!name##_read) return std::unexpected(std::move(name##_read).error()); \
  const auto name = *name##_read

#define SII_CHECK(expression) \
  if (auto check_ = (expression); !check_) return std::unexpected(check_.error())

namespace sii {
namespace {

enum class ValueKind {
  string,
  token,
  float1,
  float2,
  float3,
  int3,
  quaternion,
  placement,
  s32,
  u32,
  s16,
  u16,
  s64,
  u64,
  boolean,
  ordinal,
  id,
};

struct ValueType {
  ValueKind kind;
  bool array;
};

constexpr std::uint32_t ordinal_type_id = 0x37;

// The value types of the binary form; ids seen in no file are refused, not guessed.
std::optional<ValueType> value_type(std::uint32_t id) {
  switch (id) {
    case 0x01:
      return ValueType{ValueKind::string, false};
    case 0x02:
      return ValueType{ValueKind::string, true};
    case 0x03:
      return ValueType{ValueKind::token, false};
    case 0x04:
      return ValueType{ValueKind::token, true};
    case 0x05:
      return ValueType{ValueKind::float1, false};
    case 0x06:
      return ValueType{ValueKind::float1, true};
    case 0x07:
      return ValueType{ValueKind::float2, false};
    case 0x08:
      return ValueType{ValueKind::float2, true};
    case 0x09:
      return ValueType{ValueKind::float3, false};
    case 0x0A:
      return ValueType{ValueKind::float3, true};
    case 0x11:
      return ValueType{ValueKind::int3, false};
    case 0x12:
      return ValueType{ValueKind::int3, true};
    case 0x17:
      return ValueType{ValueKind::quaternion, false};
    case 0x18:
      return ValueType{ValueKind::quaternion, true};
    case 0x19:
      return ValueType{ValueKind::placement, false};
    case 0x1A:
      return ValueType{ValueKind::placement, true};
    case 0x25:
      return ValueType{ValueKind::s32, false};
    case 0x26:
      return ValueType{ValueKind::s32, true};
    case 0x27:
      return ValueType{ValueKind::u32, false};
    case 0x28:
      return ValueType{ValueKind::u32, true};
    case 0x29:
      return ValueType{ValueKind::s16, false};
    case 0x2A:
      return ValueType{ValueKind::s16, true};
    case 0x2B:
      return ValueType{ValueKind::u16, false};
    case 0x2C:
      return ValueType{ValueKind::u16, true};
    case 0x2F:
      return ValueType{ValueKind::u32, false};
    case 0x31:
      return ValueType{ValueKind::s64, false};
    case 0x32:
      return ValueType{ValueKind::s64, true};
    case 0x33:
      return ValueType{ValueKind::u64, false};
    case 0x34:
      return ValueType{ValueKind::u64, true};
    case 0x35:
      return ValueType{ValueKind::boolean, false};
    case 0x36:
      return ValueType{ValueKind::boolean, true};
    case ordinal_type_id:
      return ValueType{ValueKind::ordinal, false};
    case 0x39:
      return ValueType{ValueKind::id, false};
    case 0x3A:
      return ValueType{ValueKind::id, true};
    case 0x3B:
      return ValueType{ValueKind::id, false};
    case 0x3C:
      return ValueType{ValueKind::id, true};
    case 0x3D:
      return ValueType{ValueKind::id, false};
    default:
      return std::nullopt;
  }
}

// The fewest bytes one element takes, to refuse array counts the data cannot hold.
std::size_t smallest_encoding(ValueKind kind, std::uint32_t version) {
  switch (kind) {
    case ValueKind::boolean:
    case ValueKind::id:
      return 1;
    case ValueKind::s16:
    case ValueKind::u16:
      return 2;
    case ValueKind::string:
    case ValueKind::float1:
    case ValueKind::s32:
    case ValueKind::u32:
    case ValueKind::ordinal:
      return 4;
    case ValueKind::token:
    case ValueKind::float2:
    case ValueKind::s64:
    case ValueKind::u64:
      return 8;
    case ValueKind::float3:
    case ValueKind::int3:
      return 12;
    case ValueKind::quaternion:
      return 16;
    case ValueKind::placement:
      return version == 1 ? 28 : 32;
  }
  return 1;
}

struct Field {
  ValueType type;
  std::string line_start;                                       // " name: "
  std::string index_start;                                      // " name["
  std::vector<std::pair<std::uint32_t, std::string>> ordinals;  // sorted by key
};

struct Structure {
  std::string header_start;  // "class : "
  std::vector<Field> fields;
};

}  // namespace

// What the counting pass learnt, for the writing pass: every structure, and places where
// the text can be cut so that parts of it are written in parallel.
struct BinaryLayout {
  struct Checkpoint {
    std::size_t input_offset;  // a block starts here
    std::size_t text_offset;   // its text starts here
  };
  std::uint32_t version = 0;
  std::unordered_map<std::uint32_t, Structure> structures;
  std::vector<Checkpoint> checkpoints;
};

void BinaryLayoutDelete::operator()(BinaryLayout* layout) const { delete layout; }

namespace {

constexpr std::size_t checkpoint_spacing = std::size_t{256} << 10;
constexpr unsigned max_writer_threads = 4;

constexpr std::uint32_t u32_all_ones = 0xFFFF'FFFF;
constexpr std::uint16_t u16_all_ones = 0xFFFF;
constexpr std::uint64_t u64_all_ones = ~std::uint64_t{0};
constexpr std::uint8_t nameless_id = 0xFF;
constexpr int sector_size = 512;
constexpr int sector_bias = 2048;

// Counting (TextCounter) fills the layout; writing (TextWriter) only reads it.
template <typename Sink>
class BinaryRenderer {
  static constexpr bool counting = Sink::measures_only;
  using Layout = std::conditional_t<counting, BinaryLayout, const BinaryLayout>;

 public:
  BinaryRenderer(std::span<const std::byte> file, Sink& out, Layout& layout,
                 const InflateProgress* progress = nullptr)
      : m_reader(file, progress), m_out(out), m_layout(layout), m_version(layout.version) {}

  // Renders the blocks from input offset `start` (0: the file's start) up to the block
  // at `stop`, or to the end marker when there is no stop.
  Decoded<void> render(std::size_t start, std::optional<std::size_t> stop) {
    if (start == 0) {
      SII_TRY(magic, m_reader.read_bytes(4));
      (void)magic;
      SII_TRY(version, m_reader.read_u32_le());
      if (version < 1 || version > 3) {
        return decode_failure(DecodeErrorKind::corrupt, "unknown binary version");
      }
      m_version = version;
      if constexpr (counting) m_layout.version = version;
      m_out.append(std::string_view("SiiNunit\n{\n"));
    } else {
      SII_TRY(skipped, m_reader.read_bytes(start));
      (void)skipped;
    }
    std::size_t last_checkpoint = 0;
    while (true) {
      if (stop && m_reader.offset() == *stop) return {};
      if constexpr (counting) {
        if (m_out.size() - last_checkpoint >= checkpoint_spacing) {
          last_checkpoint = m_out.size();
          m_layout.checkpoints.push_back({m_reader.offset(), last_checkpoint});
        }
      }
      SII_TRY(block, m_reader.read_u32_le());
      if (block != 0) {
        const auto found = m_layout.structures.find(block);
        if (found == m_layout.structures.end()) {
          return decode_failure(DecodeErrorKind::corrupt, "data block of an undefined structure");
        }
        SII_CHECK(render_unit(found->second));
        SII_CHECK(check_text_limit());
        continue;
      }
      SII_TRY(marker, m_reader.read_u8());
      if (marker == 0) break;
      if (marker != 1) return decode_failure(DecodeErrorKind::corrupt, "unknown block marker");
      SII_CHECK(read_structure());
    }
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

  Decoded<void> read_structure() {
    SII_TRY(id, m_reader.read_u32_le());
    SII_TRY(class_name, m_reader.read_string(max_name_bytes));
    Structure structure;
    structure.header_start.append(class_name).append(" : ");
    while (true) {
      SII_TRY(type_id, m_reader.read_u32_le());
      if (type_id == 0) break;
      const auto type = value_type(type_id);
      if (!type) return decode_failure(DecodeErrorKind::corrupt, "unknown value type");
      SII_TRY(name, m_reader.read_string(max_name_bytes));
      Field field{*type, {}, {}, {}};
      field.line_start.append(" ").append(name).append(": ");
      field.index_start.append(" ").append(name).append("[");
      if (type_id == ordinal_type_id) SII_CHECK(read_ordinal_table(field));
      structure.fields.push_back(std::move(field));
    }
    // The writing pass already has every structure from the counting pass.
    if constexpr (counting) {
      if (!m_layout.structures.emplace(id, std::move(structure)).second) {
        return decode_failure(DecodeErrorKind::corrupt, "structure defined twice");
      }
    }
    return {};
  }

  Decoded<void> read_ordinal_table(Field& field) {
    SII_TRY(count, m_reader.read_u32_le());
    if (count > m_reader.remaining() / 8) {
      return decode_failure(DecodeErrorKind::truncated, "ordinal table longer than the data");
    }
    field.ordinals.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      SII_TRY(key, m_reader.read_u32_le());
      SII_TRY(text, m_reader.read_string(max_name_bytes));
      field.ordinals.emplace_back(key, std::string(text));
    }
    std::ranges::sort(field.ordinals, {}, &std::pair<std::uint32_t, std::string>::first);
    const auto repeated = std::ranges::adjacent_find(field.ordinals, {},
                                                     &std::pair<std::uint32_t, std::string>::first);
    if (repeated != field.ordinals.end()) {
      return decode_failure(DecodeErrorKind::corrupt, "ordinal key listed twice");
    }
    return {};
  }

  Decoded<void> render_unit(const Structure& structure) {
    m_out.append(structure.header_start);
    SII_CHECK(write_id());
    m_out.append(std::string_view(" {\n"));
    for (const Field& field : structure.fields) {
      if (!field.type.array) {
        m_out.append(field.line_start);
        SII_CHECK(write_value(field));
        m_out.append('\n');
        continue;
      }
      SII_TRY(count, m_reader.read_u32_le());
      if (count > m_reader.remaining() / smallest_encoding(field.type.kind, m_version)) {
        return decode_failure(DecodeErrorKind::truncated, "array longer than the data");
      }
      m_out.append(field.line_start);
      write_integer(m_out, count);
      m_out.append('\n');
      for (std::uint32_t i = 0; i < count; ++i) {
        m_out.append(field.index_start);
        write_integer(m_out, i);
        m_out.append(std::string_view("]: "));
        SII_CHECK(write_value(field));
        m_out.append('\n');
        // An array can hold most of the file: stop counting as soon as its text is too long.
        if constexpr (counting) SII_CHECK(check_text_limit());
      }
    }
    m_out.append(std::string_view("}\n\n"));
    return {};
  }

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
      const auto sector = static_cast<std::int32_t>(values[3]);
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
    char chars[12];
    const int length = decode_token(value, chars);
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
    if (parts == nameless_id) {
      SII_TRY(value, m_reader.read_u64_le());
      write_nameless_id(m_out, value);
      return {};
    }
    if (parts == 0) {
      m_out.append(std::string_view("null"));
      return {};
    }
    for (unsigned i = 0; i < parts; ++i) {
      SII_TRY(value, m_reader.read_u64_le());
      char chars[12];
      const int length = decode_token(value, chars);
      if (length <= 0) return decode_failure(DecodeErrorKind::corrupt, "invalid id part");
      if (i != 0) m_out.append('.');
      m_out.append(std::string_view(chars, static_cast<std::size_t>(length)));
    }
    return {};
  }

  template <typename Integer>
  Decoded<void> write_integer_value(std::optional<Integer> nil_value = std::nullopt) {
    SII_TRY(value, m_reader.read_le<Integer>());
    if (nil_value && value == *nil_value) {
      m_out.append(std::string_view("nil"));
    } else if constexpr (std::is_signed_v<Integer>) {
      write_integer(m_out, value);
    } else {
      write_integer(m_out, value);
    }
    return {};
  }

  Decoded<void> write_value(const Field& field) {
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
        const auto found = std::ranges::lower_bound(field.ordinals, key, {},
                                                    &std::pair<std::uint32_t, std::string>::first);
        if (found == field.ordinals.end() || found->first != key) {
          return decode_failure(DecodeErrorKind::corrupt, "ordinal key not in its table");
        }
        m_out.append(found->second);
        return {};
      }
      case ValueKind::id:
        return write_id();
    }
    return decode_failure(DecodeErrorKind::internal, "unhandled value kind");
  }

  ByteReader m_reader;
  Sink& m_out;
  Layout& m_layout;
  std::uint32_t m_version;
};

// Writes the text from input offset `start` to `stop` into `out`, which must end up full.
Decoded<void> write_part(std::span<const std::byte> file, const BinaryLayout& layout,
                         std::size_t start, std::optional<std::size_t> stop,
                         std::span<std::byte> out) noexcept {
  try {
    TextWriter writer(out);
    SII_CHECK(BinaryRenderer(file, writer, layout).render(start, stop));
    if (!writer.complete()) {
      return decode_failure(DecodeErrorKind::internal, "text length changed between passes");
    }
    return {};
  } catch (...) {
    return decode_failure(DecodeErrorKind::internal, "out of memory while writing");
  }
}

}  // namespace

Decoded<MeasuredBinary> measure_binary_form(std::span<const std::byte> file, std::size_t text_limit,
                                            const InflateProgress* progress) {
  BinaryLayoutPtr layout(new BinaryLayout);
  TextCounter counter(text_limit);
  SII_CHECK(BinaryRenderer(file, counter, *layout, progress).render(0, std::nullopt));
  return MeasuredBinary{counter.size(), std::move(layout)};
}

Decoded<void> write_binary_form(std::span<const std::byte> file, const BinaryLayout& layout,
                                std::span<std::byte> out) {
  // Cut the text at evenly spread checkpoints, one part per thread.
  const unsigned threads =
      std::min<std::size_t>({max_writer_threads, std::max(1u, std::thread::hardware_concurrency()),
                             layout.checkpoints.size() + 1});
  std::vector<BinaryLayout::Checkpoint> cuts;
  for (unsigned part = 1; part < threads; ++part) {
    cuts.push_back(layout.checkpoints[part * layout.checkpoints.size() / threads]);
  }
  std::vector<Decoded<void>> results(threads);
  {
    std::vector<std::jthread> workers;
    for (unsigned part = 0; part < threads; ++part) {
      const std::size_t start = part == 0 ? 0 : cuts[part - 1].input_offset;
      const std::size_t text_start = part == 0 ? 0 : cuts[part - 1].text_offset;
      const std::optional<std::size_t> stop =
          part + 1 < threads ? std::optional(cuts[part].input_offset) : std::nullopt;
      const std::size_t text_end = part + 1 < threads ? cuts[part].text_offset : out.size();
      const auto part_out = out.subspan(text_start, text_end - text_start);
      if (part + 1 == threads) {
        results[part] = write_part(file, layout, start, stop, part_out);
      } else {
        workers.emplace_back([&results, part, file, &layout, start, stop, part_out] {
          results[part] = write_part(file, layout, start, stop, part_out);
        });
      }
    }
  }
  for (const auto& result : results) {
    if (!result) return result;
  }
  return {};
}

}  // namespace sii
