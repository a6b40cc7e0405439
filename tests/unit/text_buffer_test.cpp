#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "temp_home.hpp"
#include "utils/files.hpp"
#include "utils/text_buffer.hpp"

namespace qh {

namespace {

constexpr std::size_t mib = std::size_t{1} << 20;

// A text of that size whose bytes depend on `seed`, so that a buffer still holding an earlier
// text shows.
std::string text_of_size(std::size_t size, std::uint32_t seed) {
  std::string text(size, '\0');
  for (char& c : text) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>('a' + (seed >> 24) % 26);
  }
  return text;
}

TEST(TextBuffer, SavesReadInTurnReuseTheKeptMemory) {
  release_kept_text_memory();
  const TempDir dir;
  struct Case {
    std::size_t size;
    bool fresh;              // whether the read needs memory it never used
    std::size_t kept_after;  // the free blocks' bytes once the text is dropped
  };
  const std::vector<Case> reads = {
      {3 * mib + 5, true, 4 * mib},   // blocks are whole 2 MiB pages
      {3 * mib + 5, false, 4 * mib},  // the same save again
      {2 * mib, false, 4 * mib},      // a smaller save takes the larger block
      // A larger one needs a block of its own, and the smaller block is not kept beside it.
      {7 * mib + 1, true, 8 * mib},
      {4 * mib, false, 8 * mib},
      {64 * 1024, true, 8 * mib},  // a small file comes from the heap
      {0, true, 8 * mib},
  };
  std::uint32_t seed = 1;
  for (const auto& [size, fresh, kept_after] : reads) {
    SCOPED_TRACE(size);
    const std::string content = text_of_size(size, ++seed);
    write_text_file(dir.path() / "game.sii", content);
    {
      const auto read = read_whole_file(dir.path() / "game.sii");
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->fresh_memory(), fresh);
      EXPECT_TRUE(*read == content);
    }
    EXPECT_EQ(kept_text_memory_bytes(), kept_after);
  }
}

TEST(TextBuffer, KeepsAtMostTwoBlocksAndDropsTheSmallest) {
  release_kept_text_memory();
  {
    std::vector<TextBuffer> held;
    for (const std::size_t size : {2 * mib, 6 * mib, 4 * mib}) held.emplace_back(size);
  }
  static_assert(kept_block_count == 2);
  EXPECT_EQ(kept_text_memory_bytes(), 6 * mib + 4 * mib);
  {
    const TextBuffer smaller(3 * mib);  // the smallest block that holds it
    EXPECT_EQ(kept_text_memory_bytes(), 6 * mib);
  }

  // Moving a text hands over its memory, which goes back once, when the last owner drops it.
  TextBuffer first(6 * mib);
  EXPECT_FALSE(first.fresh_memory());
  TextBuffer second = std::move(first);
  EXPECT_EQ(first.size(), 0u);
  EXPECT_EQ(kept_text_memory_bytes(), 4 * mib);
  first = std::move(second);
  second = TextBuffer();
  EXPECT_EQ(kept_text_memory_bytes(), 4 * mib);
  first = TextBuffer();
  EXPECT_EQ(kept_text_memory_bytes(), 6 * mib + 4 * mib);
  release_kept_text_memory();
  EXPECT_EQ(kept_text_memory_bytes(), 0u);
}

TEST(TextBuffer, RemembersOneTextUntilAnotherIsRemembered) {
  release_kept_text_memory();
  const std::string content = text_of_size(3 * mib, 7);
  std::uint64_t token = 0;
  const char* address = nullptr;
  {
    TextBuffer text(content.size());
    std::memcpy(text.data(), content.data(), content.size());
    text.shrink_to(content.size() - 1);
    token = text.remember().value();
    address = text.data();
    // In use: nothing to reclaim yet.
    EXPECT_FALSE(TextBuffer::reclaim(token).has_value());
  }
  {
    // Another text that its block would hold never takes it.
    const TextBuffer other(2 * mib);
    EXPECT_NE(other.data(), address);
    EXPECT_TRUE(other.fresh_memory());
  }
  {
    auto again = TextBuffer::reclaim(token);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->data(), address);  // the text itself, not a copy
    EXPECT_FALSE(again->fresh_memory());
    EXPECT_EQ(again->view(), std::string_view(content).substr(0, content.size() - 1));
    EXPECT_FALSE(TextBuffer::reclaim(token).has_value());
  }
  ASSERT_TRUE(TextBuffer::reclaim(token).has_value());  // dropped again, still remembered

  // A text too small for a kept block is never remembered.
  TextBuffer small(64 * 1024);
  EXPECT_FALSE(small.remember().has_value());

  // A newer remembered text, or none, and the old one's block serves any text.
  for (const bool newer : {true, false}) {
    SCOPED_TRACE(newer);
    ASSERT_TRUE(TextBuffer::reclaim(token).has_value());
    const std::uint64_t older = token;
    if (newer) {
      TextBuffer next(mib);
      token = next.remember().value();
    } else {
      TextBuffer::forget_remembered();
    }
    EXPECT_FALSE(TextBuffer::reclaim(older).has_value());
    const TextBuffer reused(3 * mib);
    EXPECT_EQ(reused.data(), address);
  }
  release_kept_text_memory();
}

}  // namespace

}  // namespace qh
