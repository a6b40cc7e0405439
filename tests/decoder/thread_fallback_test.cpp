// Decodes that would run on several threads, in forked children where no thread can start or
// where the process may run on one CPU only: each gives the same text as with threads.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "decode_calls.hpp"
#include "thread_refusal.hpp"

namespace sii_test {
namespace {

// Units with a random name each: the file barely compresses, so that its encrypted form is
// decrypted in parts and copied beside its preparation, and its text of megabytes is written
// in many parts.
Bytes random_names_file(std::uint32_t units) {
  BinaryWriter writer(2);
  writer.define(1, "thing", {{0x01, "name"}, {0x27, "count"}});
  std::uint32_t state = 2463534242u;
  std::string name(24, ' ');
  for (std::uint32_t i = 0; i < units; ++i) {
    for (char& c : name) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      c = "0123456789abcdefghijklmnopqrstuvwxyz"[state % 36];
    }
    writer.unit(1, "null").string(name).u32(i);
  }
  writer.end();
  return writer.bytes();
}

bool thread_starts() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

TEST(ThreadFallback, DecodesAsWithThreadsWhereNoneStartsOrOneCpuIsAllowed) {
  const Bytes binary = random_names_file(200'000);
  const struct {
    const char* name;
    DecodeExport decode;
    Bytes input;
  } cases[] = {
      {"binary", DecodeMemory, binary},
      {"encrypted binary", DecryptAndDecodeMemory, encrypt(binary)},
  };
  ASSERT_GT(cases[1].input.size(), std::size_t{2} << 20) << "decrypted in one part only";
  std::vector<std::string> texts;
  for (const auto& c : cases) {
    DecodeResult result = decode_with(c.decode, c.input);
    ASSERT_EQ(result.status, 0) << c.name;
    ASSERT_GT(result.text.size(), std::size_t{8} << 20) << c.name;
    texts.push_back(std::move(result.text));
  }
  const auto decodes_alike = [&] {
    bool alike = true;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const DecodeResult result = decode_with(cases[i].decode, cases[i].input);
      if (result.status != 0 || result.text != texts[i]) {
        std::fprintf(stderr, "%s: status %d, %s text\n", cases[i].name, result.status,
                     result.text == texts[i] ? "the same" : "another");
        alike = false;
      }
    }
    return alike;
  };
  const auto outcome = qh::run_without_threads(qh::ThreadStart::fails, [&] {
    if (thread_starts()) return false;
    return decodes_alike();
  });
  if (outcome == qh::ChildOutcome::unsupported) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(outcome, qh::ChildOutcome::passed) << "where no thread can start";
  // On one CPU no thread is even asked for: one would kill the child.
  EXPECT_EQ(qh::run_without_threads(qh::ThreadStart::kills, decodes_alike, 1),
            qh::ChildOutcome::passed)
      << "on one CPU";
}

}  // namespace
}  // namespace sii_test
