// The exports on text, encrypted and 3nK input, bad arguments and the size-query cache.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "decode_calls.hpp"

namespace sii_test {
namespace {

// Status codes the tests expect from the exports; 0 means success, which decode_with and every
// passing case in these tests assume.
constexpr std::int32_t wrong_form = 1;
constexpr std::int32_t truncated = 2;
constexpr std::int32_t corrupt = 3;
constexpr std::int32_t too_large = 4;
constexpr std::int32_t decryption_failed = 5;
constexpr std::int32_t inflate_failed = 6;
constexpr std::int32_t output_too_small = 7;
constexpr std::int32_t bad_arguments = 8;
constexpr std::int32_t out_of_memory = 10;

// A minimal text save: the header line, one unit with a single value, and the closing braces.
// Several tests encrypt it, and its length sets the buffer sizes in the small-buffer and kept-text
// tests.
const std::string small_text = "SiiNunit\n{\nsave_container : _nameless.1 {\n name: x\n}\n\n}\n";

// Bytes this process has mapped, from /proc/self/statm.
std::size_t mapped_bytes() {
  // The first field of statm is the total program size in pages, so multiplying by the page size
  // gives bytes: for example, 25,000 pages of 4096 bytes are 102,400,000 bytes. If the read fails,
  // pages stays 0 and the result is 0.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Memory that runs out says nothing of the input: the call answers its own status, which a
// process with room enough for the text does not see.
TEST(DecodingCalls, AnswerOutOfMemoryApartFromBadInput) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own mappings leave no room for an address-space limit";
#endif
  // A binary payload is inflated whole by the size query: the first large allocation.
  BinaryWriter binary(2);
  // Class 1 is "job", with one field of type 0x01 named "cargo". Each unit is then a class id, a
  // nameless id and one string. The loop stops once the writer holds 48 MiB (48 << 20 = 50,331,648
  // bytes). The repeated "apples" compresses well, so the encrypted file stays small while its
  // payload is large.
  binary.define(1, "job", {{0x01, "cargo"}});
  for (std::uint64_t unit = 0; binary.bytes().size() < (std::size_t{48} << 20); ++unit) {
    binary.u32(1).nameless(unit + 1).string("apples");
  }
  binary.end();
  const Bytes encrypted = encrypt(binary.bytes());
  // Without room, the child gets 16 MiB above what it already maps, which is less than the 48 MiB
  // payload, so the size query must fail with out_of_memory. With room, it gets 512 MiB and must
  // succeed with 0.
  for (const bool room : {false, true}) {
    SCOPED_TRACE(room);
    // The limit and the failing allocation stay in a child process, and the export's status comes
    // back as the child's exit code.
    qh::ChildProcess decoder([&] {
      // The limit is measured inside the child, so it adds headroom above whatever the child
      // already maps at that moment.
      const std::size_t limit = mapped_bytes() + (room ? std::size_t{512} << 20 : 16 << 20);
      const rlimit address_space{limit, limit};
      // Exit code 100 is not a decoder status, so a failed setrlimit shows up as a mismatch rather
      // than as a pass.
      if (::setrlimit(RLIMIT_AS, &address_space) != 0) ::_exit(100);
      // A null output buffer makes this a size query only, which the earlier comment says inflates
      // the whole binary payload.
      std::uint32_t size = 0;
      ::_exit(DecryptAndDecodeMemory(encrypted.data(), static_cast<std::uint32_t>(encrypted.size()),
                                     nullptr, &size));
    });
    const int status = decoder.wait();
    // A child killed by a signal, rather than returning out_of_memory, fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), room ? 0 : out_of_memory);
  }
}

// Judging by the cases, the form codes are 1 for text, 2 for encrypted, 4 for binary or 3nK, and
// 10 for anything else. Text may follow a UTF-8 byte-order mark and whitespace, but the magic is
// case-sensitive. The "BSII" literal stops at its first NUL when it becomes a std::string, so that
// case is the 5 bytes "BSII\x02". The 3nK case uses the length constructor to keep its zero byte,
// while "3nK\x02" with version byte 2 gives 10.
TEST(GetMemoryFormat, TellsTheFormsApart) {
  const struct {
    std::string input;
    std::int32_t code;
  } cases[] = {
      {"SiiNunit\n{\n}\n", 1},
      {"\xEF\xBB\xBF \r\n\tSiiNunit", 1},
      {"  \nSiiNunit", 1},
      {"ScsC", 2},
      {"ScsC and more", 2},
      {"BSII\x02\0\0\0", 4},
      {std::string("3nK\x01\0\x05", 6), 4},
      {"3nK\x02", 10},
      {"SiiN", 10},
      {"siinunit", 10},
      {"Sc", 10},
      {"BSI", 10},
      {"", 10},
      {"\xEF\xBB\xBF", 10},
      {"hello world", 10},
  };
  for (const auto& c : cases) {
    const Bytes bytes = to_bytes(c.input);
    EXPECT_EQ(GetMemoryFormat(bytes.data(), static_cast<std::uint32_t>(bytes.size())), c.code)
        << c.input;
  }
  // A null pointer gives 10 whatever the size; this export has no bad_arguments answer.
  EXPECT_EQ(GetMemoryFormat(nullptr, 0), 10);
  EXPECT_EQ(GetMemoryFormat(nullptr, 100), 10);
}

// A text payload is decrypted and inflated, then returned byte for byte, with no re-formatting.
TEST(DecryptAndDecodeMemory, EncryptedTextComesOutAsItStands) {
  const DecodeResult result = decode_with(DecryptAndDecodeMemory, encrypt(to_bytes(small_text)));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.text, small_text);
}

// Real info.sii files are encrypted (form 2) yet hold text. The NUL check shows the reported size
// covers the text alone, with no terminator.
TEST(DecryptAndDecodeMemory, RealInfoFilesDecodeToText) {
  const struct {
    const char* file;
    const char* expected_line;
  } cases[] = {
      {"ets2-2018-v2/info.sii", " name: Mastodonte\r\n"},  // the game wrote CR LF here
      {"ats-2018-v2/info.sii", "save_container : "},
  };
  for (const auto& c : cases) {
    const Bytes file = read_fixture(c.file);
    ASSERT_FALSE(file.empty()) << c.file;
    EXPECT_EQ(GetMemoryFormat(file.data(), static_cast<std::uint32_t>(file.size())), 2);
    const DecodeResult result = decode_with(DecryptAndDecodeMemory, file);
    ASSERT_EQ(result.status, 0) << c.file;
    EXPECT_TRUE(result.text.starts_with("SiiNunit")) << result.text;
    EXPECT_NE(result.text.find(c.expected_line), std::string::npos) << result.text;
    EXPECT_EQ(result.text.find('\0'), std::string::npos);
  }
}

TEST(DecryptAndDecodeMemory, RefusesBrokenEncryptedFiles) {
  const Bytes text = to_bytes(small_text);
  const Bytes good = encrypt(text);
  Bytes odd_length = good;
  odd_length.pop_back();
  // The header is 56 bytes: 4 magic, 32 filler, 16 IV and 4 size bytes. So 56 bytes means no
  // ciphertext (corrupt), while 40 bytes stops inside the IV (truncated).
  Bytes header_only(good.begin(), good.begin() + 56);
  Bytes cut_in_header(good.begin(), good.begin() + 40);
  Bytes garbled = good;
  garbled[60] ^= 0x55;  // the first plaintext block, with the zlib header, turns to noise
  // Builds a file from the same text with one option changed by the given lambda.
  const auto with = [&](auto change) {
    EncryptOptions options;
    change(options);
    return encrypt(text, options);
  };
  // The size field must equal the inflated length exactly: one short or one long fails in inflate.
  // A value far beyond what the ciphertext could inflate to is refused as too_large instead.
  const auto length = static_cast<std::int64_t>(text.size());

  const struct {
    const char* name;
    Bytes input;
    std::int32_t status;
  } cases[] = {
      {"size field one short", with([&](EncryptOptions& o) { o.size_field = length - 1; }),
       inflate_failed},
      {"size field one long", with([&](EncryptOptions& o) { o.size_field = length + 1; }),
       inflate_failed},
      {"size field beyond any deflate ratio",
       with([](EncryptOptions& o) { o.size_field = 0x7fffffff; }), too_large},
      {"bad padding", with([](EncryptOptions& o) { o.break_padding = true; }), decryption_failed},
      {"bytes after the zlib stream", with([](EncryptOptions& o) {
         // Extra bytes after a complete zlib stream, still inside valid padding, fail: the stream
         // must end exactly where the plaintext ends.
         o.trailing_after_stream = {1, 2, 3};
       }),
       inflate_failed},
      {"ciphertext not whole blocks", odd_length, corrupt},
      {"no ciphertext", header_only, corrupt},
      {"cut inside the header", cut_in_header, truncated},
      {"garbled ciphertext", garbled, inflate_failed},
      {"payload neither text nor binary", encrypt(to_bytes("just some words")), wrong_form},
      {"not encrypted at all", text, wrong_form},
  };
  // "payload neither text nor binary" decrypts and inflates cleanly but is still refused by its
  // content. Plain text, not wrapped in ScsC, is wrong_form for this export rather than passed
  // through.
  for (const auto& c : cases) {
    EXPECT_EQ(decode_with(DecryptAndDecodeMemory, c.input).status, c.status) << c.name;
  }
}

// Text that barely compresses: a file of several megabytes of ciphertext, which is decrypted
// in parts.
std::string incompressible_text(std::size_t size) {
  // A fixed-seed xorshift (shifts 13, 17, 5) makes the text the same on every run. Each character
  // is '!' plus a value from 0 to 89, so it is printable from 33 to 122. The result has exactly
  // `size` bytes and need not be well-formed, since encrypted text comes out as it stands.
  std::string text = "SiiNunit\n{\n";
  std::uint32_t state = 2463534242u;
  while (text.size() < size) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    text.push_back(static_cast<char>('!' + state % 90));
  }
  return text;
}

TEST(DecryptAndDecodeMemory, LargeFilesDecryptAsSmallOnes) {
  const std::string text = incompressible_text(std::size_t{6} << 20);
  const Bytes good = encrypt(to_bytes(text));
  ASSERT_GT(good.size(), std::size_t{4} << 20);
  const auto garbled_at = [&](std::size_t offset) {
    Bytes file = good;
    file[offset] ^= 0x55;
    return file;
  };
  EncryptOptions broken_padding;
  broken_padding.break_padding = true;
  const std::size_t ciphertext_start = 56;
  // A quarter of the ciphertext, rounded down to whole 16-byte blocks. For example, 6,291,600
  // bytes of ciphertext are 393,225 blocks; a quarter is 98,306 blocks, or 1,572,896 bytes. The
  // two garbled offsets below sit on either side of that block boundary, which the case names
  // treat as the start of a part.
  const std::size_t quarter = (good.size() - ciphertext_start) / 16 / 4 * 16;
  const struct {
    const char* name;
    Bytes input;
    std::int32_t status;
  } cases[] = {
      {"intact", good, 0},
      {"bad padding", encrypt(to_bytes(text), broken_padding), decryption_failed},
      {"garbled in the middle", garbled_at(good.size() / 2), inflate_failed},
      {"garbled in the block before a part", garbled_at(ciphertext_start + quarter - 1),
       inflate_failed},
      {"garbled in the first block of a part", garbled_at(ciphertext_start + quarter),
       inflate_failed},
  };
  for (const auto& c : cases) {
    const DecodeResult result = decode_with(DecryptAndDecodeMemory, c.input);
    EXPECT_EQ(result.status, c.status) << c.name;
    if (c.status == 0) {
      // EXPECT_TRUE on == avoids printing megabytes of text when the check fails.
      EXPECT_TRUE(result.text == text) << c.name;
    }
  }
}

// The zlib wrapper around the payload (header, checksum, end) is read by the library itself.
// It must accept exactly the streams zlib's own uncompress2 takes whole, to the payload's
// length: for a small payload inflated in one go and for a large one whose checksum is
// computed beside a sliced inflate.
TEST(DecryptAndDecodeMemory, ZlibStreamsAreTakenAsZlibTakesThem) {
  using Edit = std::function<void(Bytes&)>;
  // A header of this method and window byte and these flags, with its check bits set right.
  const auto header = [](std::uint8_t method_and_window, std::uint8_t flags) -> Edit {
    return [=](Bytes& stream) {
      // A zlib header needs (first byte × 256 + second byte) to be a multiple of 31, and the check
      // bits fill that gap. For example, 0x78 and 0x80 give 30848, remainder 3, so the flags
      // become 0x80 + 28 = 0x9C, and 0x789C = 31 × 996.
      const unsigned remainder = (method_and_window * 256u + flags) % 31;
      stream[0] = method_and_window;
      stream[1] = static_cast<std::uint8_t>(flags + (remainder == 0 ? 0 : 31 - remainder));
    };
  };
  const auto flip_from_end = [](std::size_t distance) -> Edit {
    // Distance 1 is the Adler-32 checksum's last byte, 4 is its first, and 5 is the last byte of
    // the deflate data.
    return [=](Bytes& stream) { stream[stream.size() - distance] ^= 0x01; };
  };
  const auto cut = [](std::size_t bytes) -> Edit {
    // Clamped to the stream's size, so cutting more bytes than the stream holds leaves it empty
    // instead of wrapping.
    return [=](Bytes& stream) { stream.resize(stream.size() - std::min(bytes, stream.size())); };
  };
  // Streams of a few bytes are tried on the small payload only: for the large one the size
  // field alone already gives them away.
  const struct {
    const char* name;
    Edit edit;
    bool few_bytes = false;
  } edits[] = {
      {"as made", [](Bytes&) {}},
      {"smallest window", header(0x08, 0x80)},
      {"4 KiB window", header(0x48, 0x80)},
      {"64 KiB window", header(0x88, 0x80)},
      {"method 7", header(0x77, 0x80)},
      {"method 15", header(0x7F, 0x80)},
      {"preset dictionary", header(0x78, 0xA0)},
      {"header check off by one", [](Bytes& stream) { stream[1] ^= 0x01; }},
      {"checksum's last byte", flip_from_end(1)},
      {"checksum's first byte", flip_from_end(4)},
      {"last byte of the deflate data", flip_from_end(5)},
      {"checksum cut by one byte", cut(1)},
      {"checksum cut by three bytes", cut(3)},
      {"no checksum", cut(4)},
      {"one byte after the checksum", [](Bytes& stream) { stream.push_back(0); }},
      {"header only", [](Bytes& stream) { stream.resize(2); }, true},
      {"half a header", [](Bytes& stream) { stream.resize(1); }, true},
      {"nothing", [](Bytes& stream) { stream.clear(); }, true},
  };
  // The small payload inflates in one go. The 1 MiB payload takes the sliced path whose checksum
  // is computed beside the inflate.
  const std::string payloads[] = {small_text, incompressible_text(std::size_t{1} << 20)};
  for (const std::string& payload : payloads) {
    for (const auto& e : edits) {
      if (e.few_bytes && payload.size() > small_text.size()) continue;
      Bytes stream;
      EncryptOptions options;
      // `stream` receives the edited bytes, so zlib judges exactly what the file carries.
      options.edit_stream = [&](Bytes& made) {
        e.edit(made);
        stream = made;
      };
      const Bytes file = encrypt(to_bytes(payload), options);
      std::string inflated(payload.size(), '\0');
      uLongf inflated_size = inflated.size();
      uLong stream_size = stream.size();
      // zlib accepts the stream only if it returns Z_OK, fills exactly the payload's length, and
      // consumes every byte. uncompress2 rewrites stream_size to the bytes it read, which catches
      // "one byte after the checksum". The output buffer is exactly the payload's size, so a
      // stream inflating to more fails.
      const bool zlib_takes_it = uncompress2(reinterpret_cast<Bytef*>(inflated.data()),
                                             &inflated_size, stream.data(), &stream_size) == Z_OK &&
                                 inflated_size == payload.size() && stream_size == stream.size();
      const DecodeResult result = decode_with(DecryptAndDecodeMemory, file);
      EXPECT_EQ(result.status, zlib_takes_it ? 0 : inflate_failed)
          << e.name << ", payload of " << payload.size() << " bytes";
      if (zlib_takes_it) {
        EXPECT_TRUE(result.text == payload) << e.name;
      }
    }
  }
}

TEST(DecodeMemory, ThreeNkTestVector) {
  // A fixed file with a known text checks the decoder against bytes not made by encode_three_nk.
  const Bytes file = {0x33, 0x6E, 0x4B, 0x01, 0x00, 0x48, 0xC7, 0xEB,
                      0x95, 0xAB, 0x7C, 0x0A, 0x7F, 0x5C, 0x41, 0x28};
  const DecodeResult result = decode_with(DecodeMemory, file);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.text, "727 (wysi)");
}

TEST(DecodeMemory, ThreeNkRoundTripsEverySeed) {
  std::string text = small_text;
  // Casting i to char covers all 256 byte values, NUL and bytes above 0x7F included. Seed 0xFF
  // makes the key index (seed + i, taken as 8 bits) wrap on the second byte.
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i);  // longer than the key table
  for (const std::uint8_t seed : {0, 1, 0x48, 0xFF}) {
    const DecodeResult result = decode_with(DecodeMemory, encode_three_nk(text, seed));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.text, text) << int(seed);
  }
  // A 3nK file wrapped in ScsC also decodes through the encrypted export.
  const DecodeResult inside =
      decode_with(DecryptAndDecodeMemory, encrypt(encode_three_nk(text, 7)));
  EXPECT_EQ(inside.status, 0);
  EXPECT_EQ(inside.text, text);
}

// DecodeMemory refuses text and encrypted files by form. Only 4 bytes of a 3nK header count as
// truncated, and empty input is wrong_form, not bad_arguments.
TEST(DecodeMemory, RefusesFormsItDoesNotDecode) {
  EXPECT_EQ(decode_with(DecodeMemory, to_bytes(small_text)).status, wrong_form);
  EXPECT_EQ(decode_with(DecodeMemory, encrypt(to_bytes(small_text))).status, wrong_form);
  EXPECT_EQ(decode_with(DecodeMemory, to_bytes("3nK\x01")).status, truncated);
  EXPECT_EQ(decode_with(DecodeMemory, Bytes{}).status, wrong_form);
}

TEST(Exports, BadArgumentsAndSmallBuffers) {
  const Bytes file = encrypt(to_bytes(small_text));
  const auto size = static_cast<std::uint32_t>(file.size());
  // A null size pointer, or a null input with a nonzero length, gives bad_arguments before any
  // decoding.
  EXPECT_EQ(DecryptAndDecodeMemory(file.data(), size, nullptr, nullptr), bad_arguments);
  std::uint32_t needed = 0;
  EXPECT_EQ(DecryptAndDecodeMemory(nullptr, size, nullptr, &needed), bad_arguments);
  EXPECT_EQ(DecodeMemory(nullptr, 4, nullptr, &needed), bad_arguments);

  // A buffer one byte short gives output_too_small; the size is rewritten to the needed length and
  // the buffer is left untouched.
  std::vector<std::uint8_t> buffer(small_text.size() - 1, 0);
  std::uint32_t buffer_size = static_cast<std::uint32_t>(buffer.size());
  EXPECT_EQ(DecryptAndDecodeMemory(file.data(), size, buffer.data(), &buffer_size),
            output_too_small);
  EXPECT_EQ(buffer_size, small_text.size());
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(buffer.size(), 0));  // nothing half-written
}

// The size query keeps its text for the next call; these orders must still be right.
TEST(Exports, KeptTextNeverAnswersAnotherInput) {
  std::string other_text = small_text;
  // Offset 6 into "name: x" is the 'x', so only one byte of content differs between the two texts.
  other_text[other_text.find("name: x") + 6] = 'y';
  Bytes file = encrypt(to_bytes(small_text));
  const Bytes other = encrypt(to_bytes(other_text));
  ASSERT_EQ(file.size(), other.size());  // same length, so only the content tells them apart
  const auto size = static_cast<std::uint32_t>(file.size());

  // A buffer without a size query first.
  std::string text(small_text.size(), '\0');
  std::uint32_t text_size = static_cast<std::uint32_t>(text.size());
  // A decode straight into a buffer, with no prior query, must work on its own.
  EXPECT_EQ(DecryptAndDecodeMemory(file.data(), size, reinterpret_cast<std::uint8_t*>(text.data()),
                                   &text_size),
            0);
  EXPECT_EQ(text, small_text);

  // Size query on one content, then the same buffer holds another content.
  std::uint32_t needed = 0;
  ASSERT_EQ(DecryptAndDecodeMemory(file.data(), size, nullptr, &needed), 0);
  EXPECT_EQ(needed, small_text.size());
  file = other;  // same length: the vector keeps its storage, so the address is the same
  std::string second(other_text.size(), '\0');
  needed = static_cast<std::uint32_t>(second.size());
  // Same address and same length as the queried file, so only the content shows that the kept text
  // no longer applies.
  EXPECT_EQ(DecryptAndDecodeMemory(file.data(), size,
                                   reinterpret_cast<std::uint8_t*>(second.data()), &needed),
            0);
  EXPECT_EQ(second, other_text);

  // Size query through one export, decoding through the other.
  const Bytes three_nk = encode_three_nk(small_text, 3);
  needed = 0;
  ASSERT_EQ(
      DecodeMemory(three_nk.data(), static_cast<std::uint32_t>(three_nk.size()), nullptr, &needed),
      0);
  // A query kept by DecodeMemory must not let the encrypted export accept 3nK bytes; it still
  // answers wrong_form.
  EXPECT_EQ(DecryptAndDecodeMemory(three_nk.data(), static_cast<std::uint32_t>(three_nk.size()),
                                   nullptr, &needed),
            wrong_form);

  // Two size queries in a row, then both decodes.
  const DecodeResult a = decode_with(DecryptAndDecodeMemory, other);
  const DecodeResult b = decode_with(DecodeMemory, three_nk);
  // Each decode returns its own input's text, even after the other export kept a result.
  EXPECT_EQ(a.text, other_text);
  EXPECT_EQ(b.text, small_text);
}

}  // namespace
}  // namespace sii_test
