#include "binary_from_text.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sii_test {
namespace {

constexpr std::string_view nameless_prefix = "_nameless.";
constexpr std::size_t max_name_bytes = 256;  // the decoder refuses longer names
constexpr std::size_t max_token_length = 12;
constexpr std::size_t max_id_parts = 254;  // a count of 255 marks a nameless id

[[noreturn]] void fail(std::size_t line, std::string_view what) {
  throw std::invalid_argument("line " + std::to_string(line) + ": " + std::string(what));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_token_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_bare_char(char c) { return is_token_char(c) || (c >= 'A' && c <= 'Z'); }

bool is_token(std::string_view text) {
  return !text.empty() && text.size() <= max_token_length &&
         std::ranges::all_of(text, is_token_char);
}
// What the decoder writes unquoted as a string.
bool is_bare(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, is_bare_char);
}
bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, is_digit);
}
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// '&' and the eight hex digits of a float's bits, as the decoder writes non-integral floats.
bool is_float_bits(std::string_view text) {
  return text.size() == 9 && text[0] == '&' && std::ranges::all_of(text.substr(1), is_hex_digit);
}

enum class Decimal { none, integer, fraction };

// An optional '-', digits, and for a fraction a '.' and digits.
Decimal decimal_kind(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  if (!is_digits(text.substr(0, point))) return Decimal::none;
  if (point == std::string_view::npos) return Decimal::integer;
  return is_digits(text.substr(point + 1)) ? Decimal::fraction : Decimal::none;
}

// A number where a float is stored: a decimal, or a float's bits after '&'.
std::optional<float> float_value(std::string_view text) {
  const char* const end = text.data() + text.size();
  if (is_float_bits(text)) {
    std::uint32_t bits = 0;
    std::from_chars(text.data() + 1, end, bits, 16);
    return std::bit_cast<float>(bits);
  }
  float number = 0;
  if (decimal_kind(text) == Decimal::none ||
      std::from_chars(text.data(), end, number).ec != std::errc{}) {
    return std::nullopt;
  }
  return number;
}

// The value of the groups after "_nameless." when the decoder writes exactly these groups
// back: the first one without leading zeros, each further one as four hex digits, at most
// 64 bits in all.
std::optional<std::uint64_t> nameless_value(std::string_view groups) {
  std::uint64_t value = 0;
  for (std::size_t index = 0, start = 0;; ++index) {
    const std::size_t dot = groups.find('.', start);
    const bool last = dot == std::string_view::npos;
    const std::string_view group = groups.substr(start, dot - start);
    const bool spelled_back = index == 0 ? !group.empty() && group.size() <= 4 &&
                                               (group[0] != '0' || (group.size() == 1 && last))
                                         : group.size() == 4;
    if (!spelled_back || !std::ranges::all_of(group, is_hex_digit) || (index == 3 && !last)) {
      return std::nullopt;
    }
    std::uint32_t bits = 0;
    std::from_chars(group.data(), group.data() + group.size(), bits, 16);
    value = (value << 16) | bits;
    if (last) return value;
    start = dot + 1;
  }
}

// Calls `visit` with each '.'-separated part of `text`.
template <typename Visit>
void for_each_part(std::string_view text, Visit&& visit) {
  for (std::size_t start = 0;;) {
    const std::size_t dot = text.find('.', start);
    visit(text.substr(start, dot - start));
    if (dot == std::string_view::npos) return;
    start = dot + 1;
  }
}

// An id written as tokens: each '.'-separated part a token.
bool is_token_id(std::string_view text) {
  std::size_t parts = 0;
  bool tokens = true;
  for_each_part(text, [&](std::string_view part) {
    ++parts;
    tokens = tokens && is_token(part);
  });
  return tokens && parts <= max_id_parts;
}

// "null", a nameless id or tokens joined by '.'. A "_nameless." id that the decoder would
// spell otherwise, such as one whose first group is wider than four digits, is written as
// tokens: the decoder writes those back character for character.
bool is_id(std::string_view text) {
  return text == "null" ||
         (text.starts_with(nameless_prefix) &&
          nameless_value(text.substr(nameless_prefix.size()))) ||
         is_token_id(text);
}

void write_id(BinaryWriter& out, std::string_view id) {
  if (id == "null") {
    out.u8(0);
    return;
  }
  if (id.starts_with(nameless_prefix)) {
    if (const auto value = nameless_value(id.substr(nameless_prefix.size()))) {
      out.nameless(*value);
      return;
    }
  }
  std::size_t parts = 0;
  for_each_part(id, [&](std::string_view) { ++parts; });
  out.u8(static_cast<std::uint8_t>(parts));
  for_each_part(id, [&](std::string_view part) { out.token(part); });
}

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The elements of "(a, b)" or "(a, b, c)"; answers how many there are, 0 for anything else.
std::size_t tuple_elements(std::string_view value, std::array<std::string_view, 3>& elements) {
  if (value.size() < 2 || value.front() != '(' || value.back() != ')') return 0;
  std::size_t count = 0;
  bool numbers = true;
  for (std::size_t start = 1;;) {
    const std::size_t comma = std::min(value.find(',', start), value.size() - 1);
    const std::string_view element = trim(value.substr(start, comma - start));
    if (count == elements.size() || !float_value(element)) {
      numbers = false;
      break;
    }
    elements[count++] = element;
    if (comma == value.size() - 1) break;
    start = comma + 1;
  }
  return numbers && count >= 2 ? count : 0;
}

// What a value is written as, by the type id of a single value; the decoder spells each back
// as the text spelt it.
enum class Inferred : std::uint32_t {
  string = 0x01,
  token = 0x03,
  float1 = 0x05,
  float2 = 0x07,
  float3 = 0x09,
  s32 = 0x25,
  u32 = 0x27,
  s64 = 0x31,
  u64 = 0x33,
  boolean = 0x35,
  id = 0x39,
};

// An array's type id follows its single value's.
std::uint32_t type_id(Inferred type, bool array) {
  return static_cast<std::uint32_t>(type) + (array ? 1 : 0);
}

// A quoted string comes back the same when it needs no escapes: no '"', '\' or byte outside
// 0x20-0x7E inside.
bool is_plain_quoted(std::string_view value) {
  return value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
         std::ranges::none_of(value.substr(1, value.size() - 2),
                              [](char c) { return c < 0x20 || c > 0x7E || c == '"' || c == '\\'; });
}

std::optional<Inferred> infer_integer(std::string_view value) {
  if (value.starts_with('-')) {
    std::int64_t number = 0;
    if (std::from_chars(value.data(), value.data() + value.size(), number).ec != std::errc{}) {
      return std::nullopt;
    }
    return number >= std::numeric_limits<std::int32_t>::min() ? Inferred::s32 : Inferred::s64;
  }
  std::uint64_t number = 0;
  if (std::from_chars(value.data(), value.data() + value.size(), number).ec != std::errc{}) {
    return std::nullopt;
  }
  // The all-ones value of either width is written back as "nil".
  if (number < std::numeric_limits<std::uint32_t>::max()) return Inferred::u32;
  if (number < std::numeric_limits<std::uint64_t>::max()) return Inferred::u64;
  return std::nullopt;
}

Inferred infer(std::string_view value, std::size_t line) {
  if (value.starts_with('"')) {
    if (!is_plain_quoted(value)) fail(line, "a quoted string the decoder would escape");
    return Inferred::string;
  }
  if (value.starts_with('(')) {
    std::array<std::string_view, 3> elements;
    const std::size_t count = tuple_elements(value, elements);
    if (count == 0) fail(line, "not a tuple of two or three numbers");
    return count == 2 ? Inferred::float2 : Inferred::float3;
  }
  if (value == "true" || value == "false") return Inferred::boolean;
  switch (decimal_kind(value)) {
    case Decimal::integer:
      if (const auto integer = infer_integer(value)) return *integer;
      fail(line, "an integer out of range");
    case Decimal::fraction:
      if (!float_value(value)) fail(line, "a fraction out of the range of a float");
      return Inferred::float1;
    case Decimal::none:
      if (is_float_bits(value)) return Inferred::float1;
      break;
  }
  if (value == "null" || value.find('.') != std::string_view::npos) {
    if (!is_id(value)) fail(line, "a dotted name that is not an id of tokens");
    return Inferred::id;
  }
  if (is_token(value)) return Inferred::token;
  if (is_bare(value)) return Inferred::string;
  fail(line, "a value of no known spelling");
}

bool is_integer(Inferred type) {
  return type == Inferred::s32 || type == Inferred::u32 || type == Inferred::s64 ||
         type == Inferred::u64;
}

// The one type that spells both `a` and `b` as they are spelt, for the elements of an array.
std::optional<Inferred> merge(Inferred a, Inferred b) {
  if (a == b) return a;
  const auto either = [&](Inferred x, Inferred y) {
    return (a == x && b == y) || (a == y && b == x);
  };
  if (either(Inferred::token, Inferred::string)) return Inferred::string;
  if (either(Inferred::token, Inferred::id)) return Inferred::id;
  if (is_integer(a) && is_integer(b)) {
    if (either(Inferred::u32, Inferred::u64)) return Inferred::u64;
    // s64 holds every s32, u32 and s64 value, but not every u64.
    if (a == Inferred::u64 || b == Inferred::u64) return std::nullopt;
    return Inferred::s64;
  }
  if ((is_integer(a) && b == Inferred::float1) || (a == Inferred::float1 && is_integer(b))) {
    return Inferred::float1;
  }
  return std::nullopt;
}

template <typename Integer>
Integer parse_integer(std::string_view value) {
  Integer number = 0;
  std::from_chars(value.data(), value.data() + value.size(), number);
  return number;
}

// Writes a value that `infer` (or `merge`) found to be of `type`.
void write_value(BinaryWriter& out, Inferred type, std::string_view value) {
  switch (type) {
    case Inferred::string:
      out.string(value.starts_with('"') ? value.substr(1, value.size() - 2) : value);
      return;
    case Inferred::token:
      out.token(value);
      return;
    case Inferred::float1:
      out.f32(*float_value(value));
      return;
    case Inferred::float2:
    case Inferred::float3: {
      std::array<std::string_view, 3> elements;
      const std::size_t count = tuple_elements(value, elements);
      for (std::size_t i = 0; i < count; ++i) out.f32(*float_value(elements[i]));
      return;
    }
    case Inferred::s32:
    case Inferred::u32:  // a negative one as its two's complement
      out.u32(static_cast<std::uint32_t>(parse_integer<std::int64_t>(value)));
      return;
    case Inferred::s64:
      out.u64(static_cast<std::uint64_t>(parse_integer<std::int64_t>(value)));
      return;
    case Inferred::u64:
      out.u64(parse_integer<std::uint64_t>(value));
      return;
    case Inferred::boolean:
      out.u8(value == "true" ? 1 : 0);
      return;
    case Inferred::id:
      write_id(out, value);
      return;
  }
}

// The lines of a text, numbered from 1, each without its line end.
class Lines {
 public:
  explicit Lines(std::string_view text) : m_text(text) {}

  std::optional<std::string_view> next() {
    if (m_at > m_text.size()) return std::nullopt;
    ++m_number;
    const std::size_t end = std::min(m_text.find('\n', m_at), m_text.size());
    std::string_view line = m_text.substr(m_at, end - m_at);
    m_at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }
  // The line `next` answers next, without moving on.
  std::optional<std::string_view> peek() const {
    Lines copy = *this;
    return copy.next();
  }
  [[nodiscard]] std::size_t number() const { return m_number; }

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
  std::size_t m_number = 0;
};

struct FieldLine {
  std::string_view key;
  std::string_view value;
};

// " key: value"
FieldLine split_field(std::string_view line, std::size_t number) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || !line.starts_with(' ')) fail(number, "not a field line");
  FieldLine field{trim(line.substr(0, colon)), trim(line.substr(colon + 1))};
  if (field.value.empty()) fail(number, "a field without a value");
  return field;
}

// "name[index]"
bool is_element_key(std::string_view key, std::string_view name, std::size_t index) {
  if (!key.starts_with(name) || key.size() < name.size() + 3 || key[name.size()] != '[' ||
      !key.ends_with(']')) {
    return false;
  }
  const std::string_view digits = key.substr(name.size() + 1, key.size() - name.size() - 2);
  return is_digits(digits) && parse_integer<std::size_t>(digits) == index;
}

class Converter {
 public:
  // `size_hint`: about how large the file will be; the text's size is a little more than
  // a save's binary needs.
  Converter(Lines& lines, std::size_t size_hint)
      : m_lines(lines), m_file(m_chunk.bytes()), m_header_bytes(m_file.size()) {
    m_file.reserve(size_hint);
  }

  // The unit whose header line is `header`, up to its closing brace.
  void unit(std::string_view header) {
    const std::size_t header_number = m_lines.number();
    const std::size_t separator = header.find(" : ");
    if (separator == std::string_view::npos || !header.ends_with(" {")) {
      fail(header_number, "not a unit header \"class : id {\"");
    }
    const std::string_view class_name = header.substr(0, separator);
    const std::string_view id = header.substr(separator + 3, header.size() - separator - 5);
    if (!is_bare(class_name) || class_name.size() > max_name_bytes) {
      fail(header_number, "a class name the decoder cannot carry");
    }
    if (!is_id(id)) fail(header_number, "a unit id that is not an id");

    read_fields();
    const std::uint32_t structure = structure_of(class_name);
    m_chunk.u32(structure);
    write_id(m_chunk, id);
    for (const Field& field : m_fields) {
      if (field.array) m_chunk.u32(static_cast<std::uint32_t>(field.value_count));
      for (std::size_t i = 0; i < field.value_count; ++i) {
        write_value(m_chunk, field.type, m_values[field.first_value + i]);
      }
    }
    if (m_chunk.bytes().size() >= chunk_bytes) flush_chunk();
  }

  [[nodiscard]] Bytes finish() {
    m_chunk.end();
    flush_chunk();
    return std::move(m_file);
  }

 private:
  struct Field {
    std::string_view name;
    bool array = false;
    std::size_t first_value = 0;
    std::size_t value_count = 0;
    Inferred type = Inferred::string;
  };

  // The unit's fields and the types of their values, up to its closing brace.
  void read_fields() {
    m_fields.clear();
    m_values.clear();
    while (true) {
      const auto line = m_lines.next();
      if (!line) fail(m_lines.number(), "the text ends inside a unit");
      if (*line == "}") return;
      const FieldLine field = split_field(*line, m_lines.number());
      if (!is_bare(field.key) || field.key.size() > max_name_bytes) {
        fail(m_lines.number(), "a field name the decoder cannot carry, or an extra element");
      }
      Field& added =
          m_fields.emplace_back(Field{.name = field.key, .first_value = m_values.size()});
      added.type = infer(field.value, m_lines.number());
      m_values.push_back(field.value);
      if (is_digits(field.value) && starts_array(field.key)) read_elements(added, field.value);
      added.value_count = m_values.size() - added.first_value;
    }
  }

  // Whether the next line is element 0 of an array called `name`, so that the line just read
  // is the array's count. An empty array spells the same as the integer 0 and is read as that.
  bool starts_array(std::string_view name) const {
    const auto next = m_lines.peek();
    if (!next || !next->starts_with(' ')) return false;
    const std::size_t colon = next->find(':');
    return colon != std::string_view::npos && is_element_key(trim(next->substr(0, colon)), name, 0);
  }

  void read_elements(Field& field, std::string_view count_text) {
    const auto count = parse_integer<std::size_t>(count_text);
    m_values.pop_back();  // the count
    field.array = true;
    for (std::size_t i = 0; i < count; ++i) {
      const auto line = m_lines.next();
      if (!line) fail(m_lines.number(), "the text ends inside an array");
      const FieldLine element = split_field(*line, m_lines.number());
      if (!is_element_key(element.key, field.name, i)) {
        fail(m_lines.number(), "an array with fewer elements than its count");
      }
      const Inferred type = infer(element.value, m_lines.number());
      const auto merged = i == 0 ? std::optional(type) : merge(field.type, type);
      if (!merged) fail(m_lines.number(), "an array element of a type unlike the others");
      field.type = *merged;
      m_values.push_back(element.value);
    }
  }

  // The structure of `class_name` with the fields just read, defined before its first unit.
  std::uint32_t structure_of(std::string_view class_name) {
    m_key.assign(class_name);
    for (const Field& field : m_fields) {
      // The type before the name: a type id can be a digit, which could end a name.
      m_key.append(1, '\n').append(1, static_cast<char>(type_id(field.type, field.array)));
      m_key.append(field.name);
    }
    const auto [found, added] =
        m_structures.try_emplace(m_key, static_cast<std::uint32_t>(m_structures.size() + 1));
    if (added) {
      std::vector<FieldSpec> specs;
      for (const Field& field : m_fields) {
        specs.push_back({type_id(field.type, field.array), std::string(field.name)});
      }
      m_chunk.define(found->second, class_name, specs);
    }
    return found->second;
  }

  // The blocks go through a writer a chunk at a time and on into the file, reserved up front:
  // a writer cannot reserve, and growing one to the size of a save took longer than the
  // conversion itself. Every writer opens with the file's header, which the file holds once.
  void flush_chunk() {
    const Bytes& blocks = m_chunk.bytes();
    m_file.insert(m_file.end(), blocks.begin() + static_cast<std::ptrdiff_t>(m_header_bytes),
                  blocks.end());
    m_chunk = BinaryWriter(version);
  }

  static constexpr std::uint32_t version = 2;
  static constexpr std::size_t chunk_bytes = std::size_t{256} << 10;
  Lines& m_lines;
  BinaryWriter m_chunk{version};
  Bytes m_file;
  std::size_t m_header_bytes;
  std::unordered_map<std::string, std::uint32_t> m_structures;
  std::string m_key;
  std::vector<Field> m_fields;
  std::vector<std::string_view> m_values;
};

}  // namespace

Bytes binary_from_text(std::string_view text) {
  Lines lines(text);
  if (lines.next() != "SiiNunit" || lines.next() != "{") {
    fail(lines.number(), "not an SII text opened by \"SiiNunit\" and \"{\"");
  }
  Converter converter(lines, text.size());
  while (true) {
    const auto line = lines.next();
    if (!line) fail(lines.number(), "the text ends before its closing brace");
    if (*line == "}") break;
    if (!line->empty()) converter.unit(*line);
  }
  while (const auto line = lines.next()) {
    if (!line->empty()) fail(lines.number(), "text after the closing brace");
  }
  return converter.finish();
}

}  // namespace sii_test
