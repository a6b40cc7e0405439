#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace qh {

// Pattern searches on PCRE2, for the save scans and the opener's link rule: patterns compiled
// with Unicode's meanings of the classes (`Regex`), literal text escaped for a pattern
// (`escape_pattern_text`), and the patterns the program writes itself, compiled once for every
// thread (`fixed_regex`).

// How `Regex::compile` compiles a pattern.
struct RegexOptions {
  // Machine-code compilation: worth it only for searches over a whole save.
  bool jit = false;
};

// A compiled PCRE2 pattern in UTF + UCP mode: "^" in "(?m)" mode matches after every "\n",
// offsets are byte offsets. Subjects that are not valid UTF-8 are searched as well; invalid
// sequences simply match nothing.
//
// "\s", "\S", "\d", "\D", "\w" and "\W" have their Unicode meanings, inside brackets too
// (except "\W", which no bracket can hold): "\s" is White_Space, "\d" is Nd, "\w" is
// Alphabetic, M, Nd, Pc and Join_Control. The pattern is compiled with them spelled as those
// properties, because PCRE2's own UCP classes differ: its "\s" takes U+180E, its "\w" misses
// combining marks, connector punctuation other than "_" and the joiners, and takes "²".
class Regex {
 public:
  // One match: the byte ranges of the whole match (group 0) and of each capture group.
  class Match {
   public:
    [[nodiscard]] std::size_t start() const { return first_ranges_[0].first; }
    [[nodiscard]] std::size_t end() const { return first_ranges_[0].second; }
    // The group's text, or nothing when the group did not take part in the match.
    [[nodiscard]] std::optional<std::string_view> group(std::size_t index) const;
    // The group's text, empty when the group did not take part.
    [[nodiscard]] std::string_view text(std::size_t index) const {
      return group(index).value_or(std::string_view{});
    }

   private:
    friend class Regex;
    using Range = std::pair<std::size_t, std::size_t>;
    // Patterns have a group or two: their ranges stand in the match itself, so that a search
    // allocates nothing; the ranges of further groups stand in `more_ranges_`.
    static constexpr std::size_t inline_ranges = 4;
    [[nodiscard]] const Range& range(std::size_t index) const {
      return index < inline_ranges ? first_ranges_[index] : more_ranges_[index - inline_ranges];
    }
    void add_range(Range range);

    std::string_view subject_;
    std::array<Range, inline_ranges> first_ranges_{};
    std::vector<Range> more_ranges_;
    std::size_t range_count_ = 0;
  };

  // Nothing when the pattern does not compile.
  [[nodiscard]] static std::optional<Regex> compile(std::string_view pattern,
                                                    RegexOptions options = {});

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  // The first match that starts at or after `start` (a byte offset on a character boundary).
  // "^" still sees the whole subject, so a line start is a line start of the subject.
  // Const, though PCRE2 writes the search into the match block, which a fixed pattern's Regex
  // objects on one thread share: the result is copied out before it returns, so the next
  // search on that thread may reuse the block. A Regex is searched from one thread at a time.
  [[nodiscard]] std::optional<Match> find(std::string_view subject, std::size_t start = 0) const;

  // Calls `visit(match)` for every match in text order until it returns false.
  template <class Visit>
  void for_each_match(std::string_view subject, Visit&& visit, std::size_t start = 0) const {
    while (start <= subject.size()) {
      auto match = find(subject, start);
      if (!match) return;
      if (!visit(*match)) return;
      start = match->end() > match->start() ? match->end()
                                            : next_start_after_empty(subject, match->end());
    }
  }

  // The subject with every match replaced by `replacement` (taken literally).
  [[nodiscard]] std::string replace_all(std::string_view subject,
                                        std::string_view replacement) const;

 private:
  friend Regex fixed_regex(std::string_view pattern);
  struct Compiled;
  explicit Regex(std::shared_ptr<const Compiled> compiled);
  // The pattern compiled, or nothing when it does not compile.
  static std::shared_ptr<const pcre2_real_code_8> compiled_code(std::string_view pattern,
                                                                RegexOptions options);
  // A fixed pattern's machine code, compiled once for the whole program.
  static std::shared_ptr<const pcre2_real_code_8> shared_fixed_code(std::string_view pattern);
  // A Regex of its own (its own match block) over compiled code.
  static std::optional<Regex> with_code(std::shared_ptr<const pcre2_real_code_8> code);
  static std::size_t next_start_after_empty(std::string_view subject, std::size_t offset);

  // Shared with the thread's other Regex objects of the same fixed pattern.
  std::shared_ptr<const Compiled> compiled_;
};

// The text with a backslash before every ASCII punctuation character, so that it matches
// only itself when it is put into a pattern.
[[nodiscard]] std::string escape_pattern_text(std::string_view text);

// A pattern the program writes itself, compiled once, with machine code, for every thread.
// The Regex objects made from it on one thread share a match block, so a search with one of
// them is done on the thread that made it. Such patterns always compile; a failure is a
// programming error and aborts.
[[nodiscard]] Regex fixed_regex(std::string_view pattern);

}  // namespace qh
