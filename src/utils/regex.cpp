#include "utils/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdlib>

namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;
using CompileContextPtr = std::unique_ptr<pcre2_compile_context, CompileContextDeleter>;

PCRE2_SPTR as_pcre2(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

bool is_ascii_punctuation(unsigned char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

}  // namespace

struct Regex::Compiled {
  CodePtr code;
  // One match block per pattern, reused by every search with it.
  MatchDataPtr match_data;
};

Regex::Regex(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options) {
  // "^" and "$" in multi-line mode follow "\n" alone, whatever the library's build default.
  CompileContextPtr context(pcre2_compile_context_create(nullptr));
  if (!context) return std::nullopt;
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  CodePtr code(pcre2_compile(as_pcre2(pattern), pattern.size(),
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error_code,
                             &error_offset, context.get()));
  if (!code) return std::nullopt;
  if (options.jit) {
    // Without JIT support the interpreter serves the same searches.
    (void)pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  }
  MatchDataPtr match_data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!match_data) return std::nullopt;
  auto compiled = std::make_unique<Compiled>();
  compiled->code = std::move(code);
  compiled->match_data = std::move(match_data);
  return Regex(std::move(compiled));
}

std::optional<std::string_view> Regex::Match::group(std::size_t index) const {
  if (index >= ranges_.size() || ranges_[index].first == PCRE2_UNSET) return std::nullopt;
  return subject_.substr(ranges_[index].first, ranges_[index].second - ranges_[index].first);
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
  match.ranges_.reserve(pairs);
  for (std::uint32_t i = 0; i < pairs; ++i) {
    // Groups past the highest one that matched are unset as well.
    if (static_cast<int>(i) < result) {
      match.ranges_.emplace_back(ovector[2 * i], ovector[2 * i + 1]);
    } else {
      match.ranges_.emplace_back(PCRE2_UNSET, PCRE2_UNSET);
    }
  }
  return match;
}

std::size_t Regex::next_start_after_empty(std::string_view subject, std::size_t offset) {
  // Step over one whole UTF-8 character so the next search starts on a boundary.
  std::size_t next = offset + 1;
  while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) {
    ++next;
  }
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

Regex fixed_regex(std::string_view pattern, RegexOptions options) {
  auto regex = Regex::compile(pattern, options);
  if (!regex) std::abort();
  return std::move(*regex);
}
