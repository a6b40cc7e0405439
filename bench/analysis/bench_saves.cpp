/*
 * Generates synthetic saves, writes each into a slot of its own in the bench folder, and builds
 * the JSON arguments the benchmark's commands take for that slot. Every writer generates a save
 * from a shape and writes one stored form of its text. It then derives the fleet arguments and
 * three variants of them: a truck preview, a trailer preview, and a pack that extends the truck
 * preview. Target sizes are reached by generating the shape once without filler and filling the
 * remainder. Each save kind has its own fixed slot id, "1" through "8".
 */
#include "bench_saves.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

#include "stored_forms.hpp"

namespace qh {

namespace {

// One seed shared by every shape below, so the saves differ only in the fields each shape sets.
constexpr std::uint64_t seed = 20250601;
// The filler-heavy and fleet-doubled saves are padded with filler to about this many bytes of
// text.
constexpr std::size_t target_size = 60'000'000;
// A long run's profile: a 50-truck fleet among 15,000 vehicles with 16 accessories each.
constexpr std::size_t dense_target_size = 51'000'000;

// Writes `stored` as the save of `save_id`: the generated save `save` in one of its stored
// forms, whose text has `text_size` bytes.
BenchSave write_bench_save_as(const BenchFolder& folder, std::string name, std::string save_id,
                              const SyntheticSaveShape& shape, const SyntheticSave& save,
                              std::string_view stored, std::size_t text_size) {
  // The stored form is written as given, but `size` records `text_size`, so an encrypted slot
  // reports its text's size rather than the bytes it stores.
  folder.write_save(save_id, stored);
  BenchSave written{.name = std::move(name),
                    .save_id = save_id,
                    .shape = shape,
                    .size = text_size,
                    .fleet = slot_arguments(folder, save_id),
                    .truck_preview = {},
                    .trailer_preview = {},
                    .pack = {}};
  // The save must hold at least one truck and one trailer, since `back()` and `front()` are taken.
  // Each preview starts as a copy of the fleet arguments and adds its own keys.
  written.truck_preview = written.fleet;
  written.truck_preview["truckId"] = save.truck_ids.back();
  written.truck_preview["engineVersion"] = 2;
  written.trailer_preview = written.fleet;
  written.trailer_preview["trailerId"] = save.trailer_ids.front();
  // The archive goes to the mod folder of the bench's game folder; each pack replaces it.
  written.pack = written.truck_preview;
  // Built on the truck preview, so the pack carries the same truckId and engineVersion as well as
  // the mod fields.
  written.pack["modName"] = "Bench Truck";
  written.pack["author"] = "bench";
  written.pack["language"] = "es";
  return written;
}

BenchSave write_bench_save(const BenchFolder& folder, std::string name, std::string save_id,
                           const SyntheticSaveShape& shape) {
  // Generated once, with its plain text written and its own length as the size.
  const SyntheticSave save = generate_save(shape);
  return write_bench_save_as(folder, std::move(name), std::move(save_id), shape, save, save.text,
                             save.text.size());
}

// The shape with the filler that brings it to about `total` bytes.
SyntheticSaveShape with_filler_for(std::size_t total, SyntheticSaveShape shape) {
  // Filler is zeroed first, so the measurement is of the unfilled save whatever filler the
  // caller's shape held. For example, a total of 60,000,000 and an unfilled size of 2,000,000 give
  // 58,000,000 filler bytes. When the unfilled save already exceeds `total`, the filler is 0 and
  // the save stays larger.
  shape.filler_bytes = 0;
  const std::size_t unfilled = generate_save(shape).text.size();
  shape.filler_bytes = total > unfilled ? total - unfilled : 0;
  return shape;
}

}  // namespace

// The base and fleet-doubled shapes are both filled to `target_size`, so they differ in fleet and
// not in size. The unit-dense shape is filled to `dense_target_size`.
TextBenchSaves write_text_bench_saves(const BenchFolder& folder) {
  const SyntheticSaveShape base_shape =
      with_filler_for(target_size, {.seed = seed, .trucks = 300, .trailers = 300});
  SyntheticSaveShape double_filler_shape = base_shape;
  // Only the filler changes, with the fleet and seed kept, so this save is the base plus roughly
  // its filler again.
  double_filler_shape.filler_bytes *= 2;
  return {
      .base = write_bench_save(folder, "filler-heavy", "1", base_shape),
      .double_filler = write_bench_save(folder, "filler x2", "2", double_filler_shape),
      .double_fleet = write_bench_save(
          folder, "fleet x2", "3",
          with_filler_for(target_size, {.seed = seed, .trucks = 600, .trailers = 600})),
      .dense = write_bench_save(
          folder, "unit-dense", "4",
          with_filler_for(dense_target_size,
                          {.seed = seed, .trucks = 50, .trailers = 50, .other_vehicles = 14'950})),
  };
}

// No filler here: its size comes from the 300-unit fleet and the 200,000 unit-less listed ids.
BenchSave write_long_list_save(const BenchFolder& folder) {
  return write_bench_save(folder, "long lists", "5",
                          {.seed = seed,
                           .filler_bytes = 0,
                           .trucks = 300,
                           .trailers = 300,
                           .unit_less_listed_ids = 200'000});
}

EncryptedBenchSaves write_encrypted_bench_saves(const BenchFolder& folder,
                                                const SyntheticSaveShape& shape) {
  // Generated once and stored in three forms. All three slots report the same text size, so their
  // peak-per-text ratios share one denominator.
  const SyntheticSave save = generate_save(shape);
  const StoredForms forms = stored_forms_of(save.text);
  // The size is taken from `decoded_text`, which is also what the as-text slot writes.
  const std::size_t text_size = forms.decoded_text.size();
  return {
      .as_text =
          write_bench_save_as(folder, "as text", "6", shape, save, forms.decoded_text, text_size),
      .encrypted_binary = write_bench_save_as(folder, "encrypted", "7", shape, save,
                                              forms.encrypted_binary, text_size),
      .encrypted_text = write_bench_save_as(folder, "enc. text", "8", shape, save,
                                            forms.encrypted_text, text_size),
  };
}

Json slot_arguments(const BenchFolder& folder, const std::string& save_id) {
  // customPath points the commands at the bench's game folder. The same four keys are the base of
  // every command's arguments.
  return Json{{"game", "ETS2"},
              {"profileId", "bench"},
              {"saveId", save_id},
              {"customPath", folder.game_dir().string()}};
}

std::vector<std::string> fleet_command(const Json& slot) {
  // The slot goes to the program as a single argument, its JSON dumped to one string.
  return {QH_CALL_PATH, "get_fleet", slot.dump()};
}

}  // namespace qh
