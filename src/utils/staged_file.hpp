#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/types.h>

#include "utils/file_descriptor.hpp"

namespace qh {

// How a replacing write keeps its content beside the target until the rename. Every writer
// stages under a name of its own, ".qh-{16 hex digits of the target's name}.{16 random hex
// digits}.tmp" (short, whatever the target's name), and holds an exclusive lock (flock) on that
// file from before it has a name until its rename is done. A file of that form whose lock can be
// taken therefore belongs to no live writer: it is what a killed write left, and any later write of
// the target removes it. Nothing of another name is touched.

// The start that every staged name of this target shares.
[[nodiscard]] std::string staging_prefix(std::string_view target_name);

// A complete, durable file under a staging name in the target's folder, locked by this
// process while the value lives.
struct StagedFile {
  FileDescriptor file;
  std::string name;
};

// Writes the content into a new staged file of the target in `folder`, with the permission
// bits `mode` when given (else 0644 less the umask, as any file the program creates).
[[nodiscard]] std::expected<StagedFile, std::error_code> stage_content(int folder,
                                                                       std::string_view target_name,
                                                                       std::string_view content,
                                                                       std::optional<mode_t> mode);

// Removes the staged files of the target in `folder` that no live writer holds.
void remove_abandoned_staged_files(int folder, std::string_view target_name);

}  // namespace qh
