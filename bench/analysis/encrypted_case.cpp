/*
 * Measures the encrypted case: it writes the save in three forms, then times the window and the
 * get_fleet processes on the text and encrypted-binary slots. It counts the threads of one pinned
 * encrypted run and measures each form's peak memory per byte of text.
 */
#include "encrypted_case.hpp"

#include <cstdio>

#include "bench_saves.hpp"
#include "cpu_pinning.hpp"
#include "process_probes.hpp"

namespace qh {

EncryptedCaseFigures measure_encrypted_case(const BenchFolder& folder,
                                            const SyntheticSaveShape& shape) {
  const EncryptedBenchSaves saves = write_encrypted_bench_saves(folder, shape);
  EncryptedCaseFigures figures;
  // Like the other two forms, the encrypted slot reports the decoded text's size.
  figures.text_size = saves.encrypted_binary.size;
  std::printf(
      "The unit-dense save encrypted (binary inside, %.1f MB of text) beside the same save as "
      "text, the window's case (median / worst of %d rounds):\n",
      static_cast<double>(saves.as_text.size) / 1e6, repeats);
  // The order matters: the goals read index 0 as text and index 1 as encrypted.
  figures.window = measure_window(folder, {&saves.as_text, &saves.encrypted_binary});
  std::printf("get_fleet as a process (median / worst of %d rounds, in turn):\n", process_repeats);
  figures.processes = measure_processes(folder, {&saves.as_text, &saves.encrypted_binary});
  {
    // The scope confines pinning to the thread count; the destructor restores affinity before the
    // peak measurements.
    const PinnedToTwoCpus pinning;
    figures.pinned_threads = threads_started_by(fleet_command(saves.encrypted_binary.fleet));
  }
  // Divides by the text size, not the stored bytes. For example, a 90 MB peak on a 60 MB text
  // gives 1.50.
  const auto peak_to_text = [&](const BenchSave& save) {
    return static_cast<double>(peak_memory_of(fleet_command(save.fleet))) /
           static_cast<double>(save.size);
  };
  // The as-text peak is only printed; the figures keep the two encrypted ones.
  const double text_peak = peak_to_text(saves.as_text);
  figures.binary_inside_peak = peak_to_text(saves.encrypted_binary);
  figures.text_inside_peak = peak_to_text(saves.encrypted_text);
  std::printf("  get_fleet peak / text: as text %.2f, binary inside %.2f, text inside %.2f\n",
              text_peak, figures.binary_inside_peak, figures.text_inside_peak);
  return figures;
}

}  // namespace qh
