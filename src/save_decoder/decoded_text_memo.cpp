#include "save_decoder/decoded_text_memo.hpp"

#include <cstdint>
#include <mutex>
#include <utility>

namespace qh {

namespace {

struct DecodedTextMemo {
  std::mutex mutex;
  TextBuffer stored;  // the bytes the remembered text was decoded from
  std::uint64_t token = 0;
};

DecodedTextMemo& memo() {
  // Never destroyed: texts may still be dropped while the program ends.
  static auto* const instance = new DecodedTextMemo();
  return *instance;
}

// Lets the remembered text and its stored bytes go; the caller holds the lock.
void forget(DecodedTextMemo& kept) {
  kept.token = 0;
  kept.stored = TextBuffer();
  TextBuffer::forget_remembered();
}

}  // namespace

std::optional<TextBuffer> reuse_decoded_text(std::string_view stored) {
  DecodedTextMemo& kept = memo();
  const std::lock_guard lock(kept.mutex);
  if (kept.token == 0) return std::nullopt;
  if (kept.stored != stored) {
    if (stored.size() >= smallest_kept_text) forget(kept);
    return std::nullopt;
  }
  // Nothing when it is not kept any more (a larger text took its place) or is in use by
  // another command.
  return TextBuffer::reclaim(kept.token);
}

void remember_decoded_text(TextBuffer stored, TextBuffer& text) {
  DecodedTextMemo& kept = memo();
  const std::lock_guard lock(kept.mutex);
  const auto token = text.remember();
  if (!token) return;
  kept.token = *token;
  kept.stored = std::move(stored);
}

}  // namespace qh
