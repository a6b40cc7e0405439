#include "utils/utf8_check.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

#include "parallel/parallel_parts.hpp"
#include "utils/unicode.hpp"

namespace qh {

namespace {

// Below this a thread costs more than it saves.
constexpr std::size_t part_bytes = std::size_t{4} << 20;
constexpr unsigned max_threads = 8;

}  // namespace

bool is_valid_utf8_text(std::string_view text) {
  const unsigned threads = parallel_part_count(text.size(), part_bytes, max_threads);
  if (threads <= 1) return is_valid_utf8(text);
  // Every part starts where a character must start (a byte that continues none), so the text
  // is valid exactly when every part is: a valid sequence never spans a cut, and valid parts
  // join into valid text.
  std::vector<std::size_t> cuts = {0};
  for (unsigned part = 1; part < threads; ++part) {
    std::size_t cut = std::max(cuts.back(), part_range(text.size(), threads, part).begin);
    while (cut < text.size() && is_utf8_continuation_byte(text[cut])) ++cut;
    cuts.push_back(cut);
  }
  cuts.push_back(text.size());
  std::atomic<bool> valid = true;
  run_in_parallel_parts(threads, [&](unsigned part) {
    if (!is_valid_utf8(text.substr(cuts[part], cuts[part + 1] - cuts[part]))) valid = false;
  });
  return valid;
}

}  // namespace qh
