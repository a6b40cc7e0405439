// Decodes a large synthetic save (encrypted binary, about 50 MB of text) and prints its
// figures, then the goals they are held to (decode_goals), exiting non-zero when one is
// missed:
// - the library alone (size query plus decode, as the program calls it) and the program's
//   whole load path (load_save_text: read, decode, check, hand over), each as a ratio to the
//   time AES-256-CBC decryption plus inflate alone take on the same file, with zlib's
//   inflate (the goals) and with libdeflate's;
// - the peak memory the decode adds, as a ratio to the text it produces;
// - the peak memory the decode adds on saves made of structure definitions, which produce
//   no text, as a ratio to their binary data;
// - the library's time per payload byte on a plain binary save whose definitions are mostly
//   small ordinal tables, as a ratio to its time per payload byte on the large save.

#include <libdeflate.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_folder.hpp"
#include "commands/save_loading/load_save_text.hpp"
#include "goal_report.hpp"
#include "sii_decrypt.h"
#include "sii_encoder.hpp"
#include "utils/files.hpp"

namespace {

namespace fs = std::filesystem;
using sii_test::BinaryWriter;
using sii_test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr std::size_t target_text_bytes = 50u << 20;
constexpr int timing_rounds = 11;

// 400 structures of 100 ordinal fields: about 2 MiB of binary data, half the definitions
// budget.
constexpr std::uint32_t ordinal_structures = 400;
constexpr std::uint32_t ordinal_fields = 100;
// The ordinal-heavy save is timed in rounds until this many seconds are spent: a decode that
// slow misses its goal however its rounds fall.
constexpr double ordinal_timing_seconds = 2.0;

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

// A save that is one structure definition of `bytes` bytes: fields of empty names, 8 bytes
// each, which make no text.
Bytes make_definitions_save(std::size_t bytes) {
  BinaryWriter writer(2);
  writer.u32(0).u8(1).u32(1).string("thing");
  for (std::size_t field = 0; field < bytes / 8; ++field) writer.u32(0x35).string("");
  writer.u32(0).end();
  return writer.bytes();
}

// The inflates a floor is measured with.
enum class Inflater { zlib, libdeflate };

// What decoding costs at the least: AES-256-CBC decryption and inflate into fresh buffers
// (as any decoder must allocate them), nothing more.
std::size_t decrypt_and_inflate(const Bytes& file, std::size_t payload_size, Inflater inflater) {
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
  const auto compressed_size = static_cast<std::size_t>(written + final_written);
  if (inflater == Inflater::libdeflate) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::size_t length = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(
        decompressor, compressed.get(), compressed_size, payload.get(), payload_size, &length);
    libdeflate_free_decompressor(decompressor);
    return result == LIBDEFLATE_SUCCESS ? length : 0;
  }
  uLongf length = static_cast<uLongf>(payload_size);
  uncompress(payload.get(), &length, compressed.get(), static_cast<uLong>(compressed_size));
  return length;
}

using DecodeExport = decltype(DecodeMemory);

// The two calls of the program: the size query, then the decode into a buffer of that
// size. `seconds` gets the time spent inside the library; the buffer's pages are faulted in
// before, so that this is the library's own work (the load path pays for them too).
std::string decode_like_the_program(DecodeExport* decode, const Bytes& file,
                                    double* seconds = nullptr) {
  std::uint32_t size = 0;
  const auto input_size = static_cast<std::uint32_t>(file.size());
  const auto query_start = Clock::now();
  if (decode(file.data(), input_size, nullptr, &size) != 0) return {};
  const auto query_end = Clock::now();
  std::string text(size, '\0');
  const auto decode_start = Clock::now();
  decode(file.data(), input_size, reinterpret_cast<std::uint8_t*>(text.data()), &size);
  const auto decode_end = Clock::now();
  if (seconds != nullptr) {
    *seconds = std::chrono::duration<double>(query_end - query_start).count() +
               std::chrono::duration<double>(decode_end - decode_start).count();
  }
  return text;
}

// The best time of the library (both calls) on the ordinal-heavy save, or a negative time
// when a decode gives another text than the save holds.
double time_ordinal_heavy_decode(const sii_test::OrdinalTablesFile& save) {
  double best = 1e30;
  double spent = 0;
  for (int round = 0; round < timing_rounds && spent < ordinal_timing_seconds; ++round) {
    double seconds = 0;
    if (decode_like_the_program(DecodeMemory, save.binary, &seconds) != save.text) return -1;
    best = std::min(best, seconds);
    spent += seconds;
  }
  return best;
}

// The bytes as the text that the file writers take.
std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What every command that reads a save does first; the length of the text it hands over.
std::size_t load_like_the_program(const fs::path& game_dir, const char* save_id = "1") {
  const auto loaded =
      qh::load_save_text(qh::AppHandle{}, "ETS2", "bench", save_id, game_dir.string());
  return loaded ? loaded->text.size() : 0;
}

double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a child process measures: `work` on the file at `path`.
enum class PeakWork { library, load_path, refused_encrypted, refused_plain };

// Runs in a fresh process (this program started again), so that no memory of the benchmark
// itself, in use or freed, hides the peak: reads the input, resets the peak counter, runs the
// work once and prints the growth of the peak in bytes. Exits non-zero when the work fails.
int run_peak_child(PeakWork work, const fs::path& path) {
  const Bytes file = work == PeakWork::load_path ? Bytes() : read_bytes(path);
  const auto size = static_cast<std::uint32_t>(file.size());
  std::ofstream("/proc/self/clear_refs") << "5";  // VmHWM := VmRSS
  const long before = status_kib("VmHWM:");
  std::uint32_t needed = 0;
  bool done = false;
  switch (work) {
    case PeakWork::library:
      done = !decode_like_the_program(DecryptAndDecodeMemory, file).empty();
      break;
    case PeakWork::load_path:
      done = load_like_the_program(path) != 0;
      break;
    case PeakWork::refused_encrypted:
      done = DecryptAndDecodeMemory(file.data(), size, nullptr, &needed) != 0;
      break;
    case PeakWork::refused_plain:
      done = DecodeMemory(file.data(), size, nullptr, &needed) != 0;
      break;
  }
  std::printf("%ld\n", (status_kib("VmHWM:") - before) * 1024);
  return done ? 0 : 1;
}

struct PeakGrowth {
  long bytes = -1;  // -1: not measured
  bool work_done = false;
};

// The growth of the peak memory that `work` on `path` causes in a fresh process.
PeakGrowth measure_peak_growth(PeakWork work, const fs::path& path) {
  const std::string command = '\'' + fs::read_symlink("/proc/self/exe").string() + "' --peak " +
                              std::to_string(static_cast<int>(work)) + " '" + path.string() + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return {};
  PeakGrowth growth;
  if (std::fscanf(child, "%ld", &growth.bytes) != 1) growth.bytes = -1;
  growth.work_done = pclose(child) == 0;
  return growth;
}

constexpr double mib = 1024.0 * 1024.0;

// The peak memory the decode adds on a save of definitions alone, which it must refuse;
// printed.
PeakGrowth measure_definitions_peak(const char* what, PeakWork work, const fs::path& path,
                                    std::size_t binary_size) {
  const PeakGrowth growth = measure_peak_growth(work, path);
  std::printf("  %s: %.1f MiB file, %.1f MiB binary, peak added %.1f MiB%s\n", what,
              fs::file_size(path) / mib, binary_size / mib, growth.bytes / mib,
              growth.work_done ? "" : ", NOT REFUSED");
  return growth;
}

// What the goals are held to; times in seconds, sizes in bytes.
struct DecodeFigures {
  double zlib_floor = 0;  // AES + zlib's inflate alone
  double library = 0;     // both calls
  double load_path = 0;   // load_save_text
  std::size_t text_size = 0;
  PeakGrowth library_peak;
  PeakGrowth load_peak;
  PeakGrowth encrypted_definitions_peak;
  std::size_t encrypted_definitions_size = 0;  // of their binary data
  PeakGrowth plain_definitions_peak;
  std::size_t plain_definitions_size = 0;
  double ordinal_per_byte = 0;     // the library's time per payload byte, ordinal-heavy save
  double text_heavy_per_byte = 0;  // the same on the text-heavy save
};

double ratio(long part, std::size_t whole) {
  return static_cast<double>(part) / static_cast<double>(whole);
}

std::vector<qh::GoalGroup> decode_goals(const DecodeFigures& f) {
  using qh::at_most;
  // Definitions make no text: the decode may hold their binary data and little more.
  constexpr double definitions_peak = 1.25;
  return {{
      .heading = "Ratios:",
      .goals =
          {
              at_most("library (both calls) / AES + zlib's inflate", 1.2, f.library / f.zlib_floor),
              at_most("load path (load_save_text) / AES + zlib's inflate", 1.4,
                      f.load_path / f.zlib_floor),
              at_most("library peak added / text", 1.9, ratio(f.library_peak.bytes, f.text_size)),
              at_most("load path peak added / text", 1.9, ratio(f.load_peak.bytes, f.text_size)),
              at_most("peak added / binary data, definitions encrypted", definitions_peak,
                      ratio(f.encrypted_definitions_peak.bytes, f.encrypted_definitions_size)),
              at_most("peak added / binary data, definitions in plain binary", definitions_peak,
                      ratio(f.plain_definitions_peak.bytes, f.plain_definitions_size)),
              // The ordinal-heavy save takes about two thirds of the large save's time per
              // payload byte; moving every earlier table again at each new one took over
              // seventy times it at this size, and more the larger the save.
              at_most("ordinal-heavy / text-heavy, per payload byte", 3.0,
                      f.ordinal_per_byte / f.text_heavy_per_byte),
          },
  }};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--peak") {
    return run_peak_child(static_cast<PeakWork>(std::atoi(argv[2])), argv[3]);
  }
  const qh::BenchFolder folder;
  // About 240 bytes of text per unit.
  Bytes binary = make_binary_save(target_text_bytes / 240);
  const std::size_t payload_size = binary.size();
  const Bytes file = sii_test::encrypt(binary);
  Bytes().swap(binary);
  folder.write_save("1", as_text(file));
  // Another save of about the same size, loaded between two timed loads: the program keeps
  // the text of the last stored bytes it decoded, and a load of the same bytes again only
  // reads and compares them.
  folder.write_save("2", as_text(sii_test::encrypt(make_binary_save(target_text_bytes / 240 + 1))));
  const fs::path file_path = folder.write_file("text-heavy", as_text(file));

  DecodeFigures f;
  f.library_peak = measure_peak_growth(PeakWork::library, file_path);
  f.load_peak = measure_peak_growth(PeakWork::load_path, folder.game_dir());

  // Alternating rounds, so that the machine's other load falls on all three alike; the best
  // of each, as that load only ever adds time.
  f.text_size = load_like_the_program(folder.game_dir());
  f.zlib_floor = 1e30;
  double floor = 1e30;  // with libdeflate
  f.library = 1e30;
  f.load_path = 1e30;
  double load_again = 1e30;
  for (int round = 0; round < timing_rounds; ++round) {
    std::size_t inflated = 0;
    std::size_t zlib_inflated = 0;
    f.zlib_floor = std::min(f.zlib_floor, seconds_of([&] {
                              zlib_inflated =
                                  decrypt_and_inflate(file, payload_size, Inflater::zlib);
                            }));
    floor = std::min(floor, seconds_of([&] {
                       inflated = decrypt_and_inflate(file, payload_size, Inflater::libdeflate);
                     }));
    double seconds = 0;
    const std::size_t decoded =
        decode_like_the_program(DecryptAndDecodeMemory, file, &seconds).size();
    f.library = std::min(f.library, seconds);
    std::size_t loaded = 0;
    const bool other_loaded = load_like_the_program(folder.game_dir(), "2") != 0;
    f.load_path = std::min(f.load_path,
                           seconds_of([&] { loaded = load_like_the_program(folder.game_dir()); }));
    std::size_t loaded_again = 0;
    load_again = std::min(
        load_again, seconds_of([&] { loaded_again = load_like_the_program(folder.game_dir()); }));
    if (inflated != payload_size || zlib_inflated != payload_size || decoded == 0 ||
        decoded != f.text_size || loaded != f.text_size || !other_loaded ||
        loaded_again != f.text_size) {
      std::printf("a decode failed\n");
      return 1;
    }
  }
  if (!f.library_peak.work_done || !f.load_peak.work_done) {
    std::printf("a decode failed in a child process\n");
    return 1;
  }

  std::printf("text-heavy save: %.1f MiB encrypted, %.1f MiB binary, %.1f MiB text\n",
              file.size() / mib, payload_size / mib, f.text_size / mib);
  std::printf(
      "  AES + zlib's inflate alone %.1f ms, library %.1f ms, load path %.1f ms (the same stored "
      "bytes again: %.1f ms)\n",
      f.zlib_floor * 1e3, f.library * 1e3, f.load_path * 1e3, load_again * 1e3);
  std::printf("  (AES + libdeflate alone %.1f ms: library %.2fx, load path %.2fx)\n", floor * 1e3,
              f.library / floor, f.load_path / floor);
  std::printf("  peak added: library %.1f MiB, load path %.1f MiB\n", f.library_peak.bytes / mib,
              f.load_peak.bytes / mib);

  std::printf("definitions-heavy saves (refused):\n");
  {
    // One structure of millions of empty fields: a small file with a large payload.
    const Bytes definitions = make_definitions_save(std::size_t{128} << 20);
    f.encrypted_definitions_size = definitions.size();
    f.encrypted_definitions_peak = measure_definitions_peak(
        "encrypted", PeakWork::refused_encrypted,
        folder.write_file("definitions-encrypted", as_text(sii_test::encrypt(definitions))),
        definitions.size());
  }
  {
    const Bytes definitions = make_definitions_save(std::size_t{50} << 20);
    f.plain_definitions_size = definitions.size();
    f.plain_definitions_peak = measure_definitions_peak(
        "plain binary", PeakWork::refused_plain,
        folder.write_file("definitions-plain", as_text(definitions)), definitions.size());
  }
  std::printf("definitions-heavy save (decoded):\n");
  {
    const sii_test::OrdinalTablesFile ordinals =
        sii_test::ordinal_tables_file(ordinal_structures, ordinal_fields);
    const double seconds = time_ordinal_heavy_decode(ordinals);
    if (seconds < 0) {
      std::printf("the ordinal-heavy decode failed\n");
      return 1;
    }
    f.ordinal_per_byte = seconds / static_cast<double>(ordinals.binary.size());
    f.text_heavy_per_byte = f.library / static_cast<double>(payload_size);
    std::printf(
        "  ordinal tables, plain binary: %.1f MiB binary, %.1f MiB text, library %.1f ms\n"
        "  library per payload byte: ordinal-heavy %.2f ns, text-heavy %.2f ns\n",
        ordinals.binary.size() / mib, ordinals.text.size() / mib, seconds * 1e3,
        f.ordinal_per_byte * 1e9, f.text_heavy_per_byte * 1e9);
  }
  for (const PeakGrowth* refused : {&f.encrypted_definitions_peak, &f.plain_definitions_peak}) {
    if (!refused->work_done || refused->bytes < 0) {
      std::printf("a definitions-heavy save was not refused, or its peak not measured\n");
      return 1;
    }
  }
  return qh::report_goals(decode_goals(f)) ? 0 : 1;
}
