#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parallel/byte_blocks.hpp"
#include "sii_decrypt/sii_text_writer.hpp"
#include "utils/text_byte_classes.hpp"

namespace qh {

namespace {

// Every class of bytes that a scan of the tree looks for sixteen bytes at a time.
using ScannedClasses = testing::Types<JsonEscapedByte, UnitBrace, UnitTypeEnd, HeaderLineOrColon,
                                      sii::text_detail::NotBareByte, sii::text_detail::EscapedByte>;

template <class Class>
class ByteBlocks : public testing::Test {};
TYPED_TEST_SUITE(ByteBlocks, ScannedClasses);

// The byte form alone at one position; a pair's position needs the byte after it.
template <class Class>
bool byte_form_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if constexpr (BytePairClass<Class>) {
    return at + 1 < text.size() && Class::byte(byte(at), byte(at + 1));
  } else {
    return Class::byte(byte(at));
  }
}

// The positions of the class in [from, to), one byte at a time.
template <class Class>
std::vector<std::size_t> positions_by_byte(std::string_view text, std::size_t from,
                                           std::size_t to) {
  std::vector<std::size_t> positions;
  for (std::size_t at = from; at < to; ++at) {
    if (byte_form_at<Class>(text, at)) positions.push_back(at);
  }
  return positions;
}

template <class Class>
std::vector<std::size_t> positions_in_blocks(std::string_view text, std::size_t from,
                                             std::size_t to) {
  std::vector<std::size_t> positions;
  for_each_in_blocks<Class>(text, from, to, [&](std::size_t at) { positions.push_back(at); });
  return positions;
}

TYPED_TEST(ByteBlocks, BlockAndByteFormsAgreeInEveryLane) {
  // Every ordered pair of byte values stands at every offset of a block: `a` at the even
  // offsets and `b` at the odd ones, and the other way round once the loop comes to (b, a).
  // Two blocks and the two bytes after them, which the byte form takes.
  std::string text(2 * sizeof(ByteBlock) + 2, '\0');
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i % 2 == 0 ? a : b);
      const auto expected = positions_by_byte<TypeParam>(text, 0, text.size());
      ASSERT_EQ(positions_in_blocks<TypeParam>(text, 0, text.size()), expected)
          << "bytes " << a << " and " << b;
      if constexpr (ByteClass<TypeParam>) {
        ASSERT_EQ(find_in_blocks<TypeParam>(text, 0), expected.empty() ? text.size() : expected[0])
            << "bytes " << a << " and " << b;
      }
    }
  }
}

TYPED_TEST(ByteBlocks, ScansKeepToTheirRangeAndTheTextsEnd) {
  // Three blocks with a member of every class here and there.
  const std::string text = std::string(
                               "info : _nameless.1 {\n\tname: \"\xC3\x87"
                               "a\\x\"\n}\n") +
                           "`x :\x01\x7F Z9_ }\n{\t";
  ASSERT_GT(text.size(), 2 * sizeof(ByteBlock));
  for (std::size_t size = 0; size <= text.size(); ++size) {
    const std::string_view shorter = std::string_view(text).substr(0, size);
    for (std::size_t from = 0; from <= size; ++from) {
      for (std::size_t to = from; to <= size; ++to) {
        ASSERT_EQ(positions_in_blocks<TypeParam>(shorter, from, to),
                  positions_by_byte<TypeParam>(shorter, from, to))
            << "size " << size << ", from " << from << " to " << to;
      }
      if constexpr (ByteClass<TypeParam>) {
        const auto expected = positions_by_byte<TypeParam>(shorter, from, size);
        ASSERT_EQ(find_in_blocks<TypeParam>(shorter, from), expected.empty() ? size : expected[0])
            << "size " << size << ", from " << from;
      }
    }
  }
}

template <class Class>
void expect_count_by_byte(std::string_view text) {
  EXPECT_EQ(count_in_blocks<Class>(text), positions_by_byte<Class>(text, 0, text.size()).size())
      << "a text of " << text.size() << " bytes";
}

// A lane's count is a byte: it is added up before 256 blocks have gone by.
TEST(ByteBlocksCount, CountsAsTheByteFormOverLongTexts) {
  std::string text(255 * sizeof(ByteBlock) * 2 + 9, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + i / 97);
  for (const std::size_t size : {std::size_t{0}, std::size_t{15}, std::size_t{16}, text.size()}) {
    const std::string_view shorter = std::string_view(text).substr(0, size);
    expect_count_by_byte<JsonEscapedByte>(shorter);
    expect_count_by_byte<UnitBrace>(shorter);
    expect_count_by_byte<UnitTypeEnd>(shorter);
    expect_count_by_byte<sii::text_detail::NotBareByte>(shorter);
    expect_count_by_byte<sii::text_detail::EscapedByte>(shorter);
  }
  // Every byte of the class: the most a lane can count.
  const std::string braces(255 * sizeof(ByteBlock) * 3, '{');
  EXPECT_EQ(count_in_blocks<UnitBrace>(braces), braces.size());
}

}  // namespace

}  // namespace qh
