// Decodes a large synthetic save (encrypted binary, about 50 MB of text) and prints:
// - the decode time (size query plus decode, as the program calls it) as a ratio to the
//   time AES-256-CBC decryption plus inflate alone take on the same file;
// - the peak memory the decode adds, as a ratio to the size of the text produced.

#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sii_decrypt.h"
#include "sii_encoder.hpp"

namespace {

using sii_test::BinaryWriter;
using sii_test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr std::size_t target_text_bytes = 50u << 20;
constexpr int timing_rounds = 5;

// Deterministic pseudo-random numbers, so the save compresses roughly like a real one.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 16);
  }
  float any_float() { return static_cast<float>(next() % 1000000) / 7919.0f; }
};

const char* const cities[] = {"berlin", "calais", "praha", "wroclaw", "london", "roma", "lyon"};
const char* const cargos[] = {"cargo.apples", "cargo.steel", "cargo.wood", "cargo.chemicals"};

Bytes make_binary_save(std::size_t units) {
  BinaryWriter writer(2);
  writer.define(1, "job_offer_data",
                {{0x01, "target"},
                 {0x27, "expiration_time"},
                 {0x27, "urgency"},
                 {0x25, "shortest_distance_km"},
                 {0x05, "fill_ratio"},
                 {0x39, "cargo"},
                 {0x03, "company_truck"},
                 {0x1A, "trailer_place"},
                 {0x35, "visible"}});
  writer.define(2, "economy_event", {{0x27, "time"}, {0x39, "unit_link"}, {0x25, "param"}});
  writer.define(3, "vehicle_accessory",
                {{0x01, "data_path"}, {0x09, "color"}, {0x3A, "refs"}, {0x06, "wear"}});
  Random random;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint64_t name = 0x22300000000ull + i * 0x30;
    const char* city = cities[random.next() % std::size(cities)];
    switch (i % 3) {
      case 0: {
        writer.u32(1).nameless(name);
        writer.string(std::string("company.volatile.") + city)
            .u32(random.next() % 200000)
            .u32(random.next() % 4 == 0 ? 0xFFFFFFFF : random.next() % 3)
            .u32(random.next() % 3000)
            .f32(random.next() % 2 ? 1.0f : random.any_float())
            .id(cargos[random.next() % std::size(cargos)])
            .token(city);
        const std::uint32_t places = 1 + random.next() % 3;
        writer.u32(places);
        for (std::uint32_t p = 0; p < places; ++p) {
          writer.floats({random.any_float(), random.any_float(), random.any_float(),
                         static_cast<float>(0x800800 + random.next() % 64), 1, 0,
                         random.any_float() / 200, 0});
        }
        writer.u8(random.next() % 2);
        break;
      }
      case 1:
        writer.u32(2).nameless(name);
        writer.u32(random.next()).nameless(name - 0x30).u32(random.next() % 100);
        break;
      default: {
        writer.u32(3).nameless(name);
        writer
            .string(std::string("/def/vehicle/truck/") + city + "/accessory_" +
                    std::to_string(random.next() % 50) + ".sii")
            .floats({random.any_float(), 0, 1});
        const std::uint32_t refs = random.next() % 4;
        writer.u32(refs);
        for (std::uint32_t r = 0; r < refs; ++r) writer.nameless(name + 8 * r);
        writer.u32(2).floats({0, random.any_float()});
        break;
      }
    }
  }
  writer.end();
  return writer.bytes();
}

// What decoding costs at the least: AES-256-CBC decryption and inflate into fresh buffers
// (as any decoder must allocate them), nothing more.
std::size_t decrypt_and_inflate(const Bytes& file, std::size_t payload_size) {
  static const unsigned char key[32] = {0x2a, 0x5f, 0xcb, 0x17, 0x91, 0xd2, 0x2f, 0xb6,
                                        0x02, 0x45, 0xb3, 0xd8, 0x36, 0x9e, 0xd0, 0xb2,
                                        0xc2, 0x73, 0x71, 0x56, 0x3f, 0xbf, 0x1f, 0x3c,
                                        0x9e, 0xdf, 0x6b, 0x11, 0x82, 0x5a, 0x5d, 0x0a};
  const auto compressed = std::make_unique_for_overwrite<unsigned char[]>(file.size());
  const auto payload = std::make_unique_for_overwrite<unsigned char[]>(payload_size);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int written = 0;
  int final_written = 0;
  EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, file.data() + 36);
  EVP_DecryptUpdate(context, compressed.get(), &written, file.data() + 56,
                    static_cast<int>(file.size() - 56));
  EVP_DecryptFinal_ex(context, compressed.get() + written, &final_written);
  EVP_CIPHER_CTX_free(context);
  uLongf length = static_cast<uLongf>(payload_size);
  uncompress(payload.get(), &length, compressed.get(), static_cast<uLong>(written + final_written));
  return length;
}

// The two calls of the program: the size query, then the decode into a zeroed buffer of
// that size. `seconds` gets the time spent inside the library.
std::string decode_like_the_program(const Bytes& file, double* seconds = nullptr) {
  std::uint32_t size = 0;
  const auto input_size = static_cast<std::uint32_t>(file.size());
  const auto query_start = Clock::now();
  if (DecryptAndDecodeMemory(file.data(), input_size, nullptr, &size) != 0) return {};
  const auto query_end = Clock::now();
  std::string text(size, '\0');
  const auto decode_start = Clock::now();
  DecryptAndDecodeMemory(file.data(), input_size, reinterpret_cast<std::uint8_t*>(text.data()),
                         &size);
  const auto decode_end = Clock::now();
  if (seconds != nullptr) {
    *seconds = std::chrono::duration<double>(query_end - query_start).count() +
               std::chrono::duration<double>(decode_end - decode_start).count();
  }
  return text;
}

template <typename Work>
double best_seconds(Work work) {
  double best = 1e30;
  for (int round = 0; round < timing_rounds; ++round) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

// In a child process, so that memory freed earlier in this process does not hide the peak:
// resets the peak counter, decodes once and answers the growth of the peak in bytes.
long measure_peak_growth(const Bytes& file) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM := VmRSS
    const long before = status_kib("VmHWM:");
    const std::string text = decode_like_the_program(file);
    const long growth = (status_kib("VmHWM:") - before) * 1024;
    [[maybe_unused]] const auto ignored = write(pipe_ends[1], &growth, sizeof growth);
    _exit(text.empty() ? 1 : 0);
  }
  close(pipe_ends[1]);
  long growth = -1;
  if (read(pipe_ends[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

}  // namespace

int main() {
  // About 240 bytes of text per unit.
  Bytes binary = make_binary_save(target_text_bytes / 240);
  const std::size_t payload_size = binary.size();
  const Bytes file = sii_test::encrypt(binary);
  Bytes().swap(binary);

  const long peak_growth = measure_peak_growth(file);

  std::size_t text_size = 0;
  double decode = 1e30;
  for (int round = 0; round < timing_rounds; ++round) {
    double seconds = 0;
    text_size = decode_like_the_program(file, &seconds).size();
    decode = std::min(decode, seconds);
  }
  if (text_size == 0) {
    std::printf("decode failed\n");
    return 1;
  }
  std::size_t inflated = 0;
  const double baseline = best_seconds([&] { inflated = decrypt_and_inflate(file, payload_size); });
  if (inflated != payload_size) {
    std::printf("baseline decryption failed\n");
    return 1;
  }

  const double mib = 1024.0 * 1024.0;
  std::printf("input %.1f MiB encrypted, %.1f MiB binary, %.1f MiB text\n", file.size() / mib,
              payload_size / mib, text_size / mib);
  std::printf(
      "AES + inflate alone: %.1f ms; decode (both calls): %.1f ms; ratio %.2f (target <= 2)\n",
      baseline * 1e3, decode * 1e3, decode / baseline);
  std::printf("peak memory added by the decode: %.1f MiB; ratio to text %.2f (target <= 3)\n",
              peak_growth / mib, static_cast<double>(peak_growth) / text_size);
  return 0;
}
