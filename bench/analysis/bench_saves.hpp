#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench_folder.hpp"
#include "save_generator.hpp"
#include "utils/json_read.hpp"

namespace qh {

// A generated save in a slot of its own, with the arguments of the commands run on it.
struct BenchSave {
  std::string name;
  std::string save_id;
  SyntheticSaveShape shape;
  std::size_t size = 0;  // of its text
  Json fleet;
  Json truck_preview;
  Json trailer_preview;
  Json pack;
};

// The text saves the benchmark measures, each in a slot of its own.
struct TextBenchSaves {
  BenchSave base;           // filler-heavy: a large save of a 300-truck fleet
  BenchSave double_filler;  // the base save with twice its filler
  BenchSave double_fleet;   // the base save's size, twice its fleet
  BenchSave dense;          // unit-dense: small units close together, few of them the player's
};

// One generated save as text and in the two encrypted forms, all three holding the same text.
struct EncryptedBenchSaves {
  BenchSave as_text;
  BenchSave encrypted_binary;
  BenchSave encrypted_text;
};

[[nodiscard]] TextBenchSaves write_text_bench_saves(const BenchFolder& folder);

// A save whose player lists hold many more ids that name no unit: every listed id is checked
// against the ids taken before it.
[[nodiscard]] BenchSave write_long_list_save(const BenchFolder& folder);

// The unit-dense save of `shape` in slots of its own, as text and encrypted.
[[nodiscard]] EncryptedBenchSaves write_encrypted_bench_saves(const BenchFolder& folder,
                                                              const SyntheticSaveShape& shape);

// The arguments that name the save of `save_id` in the bench's profile.
[[nodiscard]] Json slot_arguments(const BenchFolder& folder, const std::string& save_id);

// get_fleet on the slot of these arguments as a qh-call process.
[[nodiscard]] std::vector<std::string> fleet_command(const Json& slot);

}  // namespace qh
