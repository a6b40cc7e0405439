#include <gtest/gtest.h>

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
      {3 * mib + 5, true, 4 * mib},            // blocks are whole 2 MiB pages
      {3 * mib + 5, false, 4 * mib},           // the same save again
      {2 * mib, false, 4 * mib},               // a smaller save takes the larger block
      {7 * mib + 1, true, 4 * mib + 8 * mib},  // a larger one needs a block of its own
      {4 * mib, false, 12 * mib},              // the smallest block that holds it
      {64 * 1024, true, 12 * mib},             // a small file comes from the heap
      {0, true, 12 * mib},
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

}  // namespace

}  // namespace qh
