#include "utils/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "utils/c_handle.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

using CodePtr = CHandle<pcre2_code, pcre2_code_free>;
using MatchDataPtr = CHandle<pcre2_match_data, pcre2_match_data_free>;
using CompileContextPtr = CHandle<pcre2_compile_context, pcre2_compile_context_free>;

PCRE2_SPTR as_pcre2(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

bool is_ascii_punctuation(unsigned char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

// The program's class escapes spelled as Unicode properties. Those of one property read the
// same inside brackets and out.
struct PropertyClass {
  char letter;
  std::string_view spelling;
};
constexpr PropertyClass property_classes[] = {
    {'s', R"(\p{White_Space})"},
    {'S', R"(\P{White_Space})"},
    {'d', R"(\p{Nd})"},
    {'D', R"(\P{Nd})"},
};
constexpr std::string_view word_members = R"(\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control})";

// Appends the spelling of the class escape "\<letter>"; false when the letter names no such
// class. Not for "\W" inside brackets, which has no spelling.
bool append_class_spelling(std::string& out, char letter, bool in_brackets) {
  for (const auto& [class_letter, spelling] : property_classes) {
    if (letter != class_letter) continue;
    out.append(spelling);
    return true;
  }
  if (letter == 'w') {
    if (!in_brackets) out.push_back('[');
    out.append(word_members);
    if (!in_brackets) out.push_back(']');
    return true;
  }
  if (letter == 'W') {
    out.append("[^").append(word_members).push_back(']');
    return true;
  }
  return false;
}

// The pattern with its class escapes spelled as properties; nothing for "\W" inside brackets.
// Quoted text ("\Q...\E") and POSIX names inside brackets are copied as they stand.
std::optional<std::string> with_unicode_classes(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 64);
  bool in_brackets = false;
  std::size_t i = 0;
  const auto copy_to = [&](std::size_t end) {
    out.append(pattern.substr(i, end - i));
    i = end;
  };
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char letter = pattern[i + 1];
      if (letter == 'Q') {
        const std::size_t quote_end = pattern.find("\\E", i + 2);
        copy_to(quote_end == std::string_view::npos ? pattern.size() : quote_end + 2);
      } else if (in_brackets && letter == 'W') {
        return std::nullopt;
      } else if (append_class_spelling(out, letter, in_brackets)) {
        i += 2;
      } else {
        copy_to(i + 2);
      }
    } else if (c == '[' && !in_brackets) {
      in_brackets = true;
      // A "]" right after "[" or "[^" is a member, not the end.
      std::size_t members = i + 1;
      if (members < pattern.size() && pattern[members] == '^') ++members;
      if (members < pattern.size() && pattern[members] == ']') ++members;
      copy_to(members);
    } else if (c == '[' && pattern.substr(i, 2) == "[:") {
      const std::size_t name_end = pattern.find(":]", i + 2);
      copy_to(name_end == std::string_view::npos ? i + 1 : name_end + 2);
    } else {
      if (c == ']') in_brackets = false;
      copy_to(i + 1);
    }
  }
  return out;
}

}  // namespace

struct Regex::Compiled {
  // Matching only reads the compiled pattern, so copies and threads share it.
  std::shared_ptr<const pcre2_code> code;
  // The match block every search with it reuses: one per compiled Regex, and one per thread
  // for a fixed pattern. Each search writes it (see `Regex::find`), hence mutable.
  mutable MatchDataPtr match_data;
};

std::optional<Regex> Regex::with_code(std::shared_ptr<const pcre2_code> code) {
  MatchDataPtr match_data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!match_data) return std::nullopt;
  auto compiled = std::make_shared<Compiled>();
  compiled->code = std::move(code);
  compiled->match_data = std::move(match_data);
  return Regex(std::move(compiled));
}

Regex::Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::shared_ptr<const pcre2_code> Regex::compiled_code(std::string_view pattern,
                                                       RegexOptions options) {
  const auto spelled = with_unicode_classes(pattern);
  if (!spelled) return nullptr;
  // "^" and "$" in multi-line mode follow "\n" alone, whatever the library's build default.
  CompileContextPtr context(pcre2_compile_context_create(nullptr));
  if (!context) return nullptr;
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  CodePtr code(pcre2_compile(as_pcre2(*spelled), spelled->size(),
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error_code,
                             &error_offset, context.get()));
  if (!code) return nullptr;
  if (options.jit) {
    // Without JIT support the interpreter serves the same searches.
    (void)pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  }
  return std::shared_ptr<const pcre2_code>(code.release(), pcre2_code_free);
}

std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options) {
  auto code = compiled_code(pattern, options);
  if (!code) return std::nullopt;
  return with_code(std::move(code));
}

std::optional<std::string_view> Regex::Match::group(std::size_t index) const {
  if (index >= range_count_ || range(index).first == PCRE2_UNSET) return std::nullopt;
  const auto [start, end] = range(index);
  return subject_.substr(start, end - start);
}

void Regex::Match::add_range(Range range) {
  if (range_count_ < inline_ranges) {
    first_ranges_[range_count_] = range;
  } else {
    more_ranges_.push_back(range);
  }
  ++range_count_;
}

std::optional<Regex::Match> Regex::find(std::string_view subject, std::size_t start) const {
  if (start > subject.size()) return std::nullopt;
  pcre2_match_data* data = compiled_->match_data.get();
  const int result = pcre2_match(compiled_->code.get(), as_pcre2(subject), subject.size(), start, 0,
                                 data, nullptr);
  if (result <= 0) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  const std::uint32_t pairs = pcre2_get_ovector_count(data);
  Match match;
  match.subject_ = subject;
  for (std::uint32_t i = 0; i < pairs; ++i) {
    // Groups past the highest one that matched are unset as well.
    if (static_cast<int>(i) < result) {
      match.add_range({ovector[2 * i], ovector[2 * i + 1]});
    } else {
      match.add_range({PCRE2_UNSET, PCRE2_UNSET});
    }
  }
  return match;
}

std::size_t Regex::next_start_after_empty(std::string_view subject, std::size_t offset) {
  // Step over one whole UTF-8 character so the next search starts on a boundary.
  std::size_t next = offset + 1;
  while (next < subject.size() && is_utf8_continuation_byte(subject[next])) ++next;
  return next;
}

std::string Regex::replace_all(std::string_view subject, std::string_view replacement) const {
  std::string out;
  out.reserve(subject.size());
  std::size_t copied = 0;
  for_each_match(subject, [&](const Match& match) {
    out.append(subject.substr(copied, match.start() - copied));
    out.append(replacement);
    copied = match.end();
    return true;
  });
  out.append(subject.substr(copied));
  return out;
}

std::string escape_pattern_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    if (is_ascii_punctuation(static_cast<unsigned char>(c))) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

namespace {

struct PatternHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view pattern) const {
    return std::hash<std::string_view>{}(pattern);
  }
};

}  // namespace

// Matching only reads the code, so every thread shares it.
std::shared_ptr<const pcre2_code> Regex::shared_fixed_code(std::string_view pattern) {
  static std::mutex guard;
  static std::unordered_map<std::string, std::shared_ptr<const pcre2_code>, PatternHash,
                            std::equal_to<>>
      codes;
  const std::scoped_lock lock(guard);
  auto known = codes.find(pattern);
  if (known == codes.end()) {
    auto code = Regex::compiled_code(pattern, {.jit = true});
    if (!code) std::abort();
    known = codes.emplace(std::string(pattern), std::move(code)).first;
  }
  return known->second;
}

Regex fixed_regex(std::string_view pattern) {
  // Each thread keeps the fixed patterns it uses, with a match block each: the scans use the
  // same few patterns for every vehicle, and a search copies its result out of the block.
  // Compiled once, machine code always pays, and it spares the interpreter's look over the
  // rest of the subject at every search.
  using ThreadPatterns = std::unordered_map<std::string, std::shared_ptr<const Regex::Compiled>,
                                            PatternHash, std::equal_to<>>;
  thread_local ThreadPatterns patterns;
  auto known = patterns.find(pattern);
  if (known == patterns.end()) {
    auto regex = Regex::with_code(Regex::shared_fixed_code(pattern));
    if (!regex) std::abort();
    known = patterns.emplace(std::string(pattern), std::move(regex->compiled_)).first;
  }
  return Regex(known->second);
}

}  // namespace qh
